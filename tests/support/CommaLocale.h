#pragma once

// A locale whose decimal separator is ',' (and thousands separator '.'), for
// tests that prove number parsing and printing ignore the process locale.
//
// An installed one (de_DE, fr_FR, ...) is used when present; otherwise one is
// compiled with localedef from the glibc "C" locale source, with only its
// numeric category changed, into a temporary folder that LOCPATH then names.
// When neither works, commaLocale() reports null and the caller skips.

#include <langinfo.h>
#include <locale.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

struct CommaLocale {
    std::string name;                            // usable with setlocale and std::locale
    locale_t handle = static_cast<locale_t>(0);  // all categories
};

namespace detail {

inline bool hasDecimalComma(locale_t loc) {
    const char* radix = nl_langinfo_l(RADIXCHAR, loc);
    return radix && std::strcmp(radix, ",") == 0;
}

inline locale_t openIfComma(const char* name) {
    locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return loc;
    if (!hasDecimalComma(loc)) {
        freelocale(loc);
        return static_cast<locale_t>(0);
    }
    return loc;
}

// Removes the compiled locale's folder at exit.
struct TempFolder {
    std::filesystem::path path;
    ~TempFolder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

inline CommaLocale findOrBuild() {
    CommaLocale result;
    static const char* const kInstalled[] = {"de_DE.UTF-8", "de_DE.utf8",  "fr_FR.UTF-8", "fr_FR.utf8",
                                             "de_DE",       "fr_FR",       "es_ES.UTF-8", "it_IT.UTF-8",
                                             "nl_NL.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8"};
    for (const char* name : kInstalled) {
        locale_t loc = openIfComma(name);
        if (loc != static_cast<locale_t>(0)) {
            result.name = name;
            result.handle = loc;
            return result;
        }
    }

    // Compile one from the "C" source shipped with glibc's locale data.
    const char* source = "/usr/share/i18n/locales/C";
    std::ifstream in(source);
    if (!in) return result;
    std::stringstream text;
    text << in.rdbuf();
    std::string src = text.str();
    const auto replaceLine = [&src](const std::string& key, const std::string& value) {
        const std::size_t at = src.find("\n" + key);
        if (at == std::string::npos) return false;
        const std::size_t end = src.find('\n', at + 1);
        src.replace(at + 1, end - (at + 1), key + " " + value);
        return true;
    };
    if (!replaceLine("decimal_point", "\"<U002C>\"") || !replaceLine("thousands_sep", "\"<U002E>\"") ||
        !replaceLine("grouping", "3;3")) {
        return result;
    }

    static TempFolder folder;
    char pattern[] = "/tmp/engine-comma-locale-XXXXXX";
    if (!mkdtemp(pattern)) return result;
    folder.path = pattern;
    const std::filesystem::path sourceFile = folder.path / "comma.src";
    {
        std::ofstream out(sourceFile);
        out << src;
        if (!out) return result;
    }
    const std::string command = "localedef -i '" + sourceFile.string() + "' -f UTF-8 '" +
                                (folder.path / "xx_XX.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return result;
    setenv("LOCPATH", folder.path.c_str(), 1);
    locale_t loc = openIfComma("xx_XX.UTF-8");
    if (loc == static_cast<locale_t>(0)) return result;
    result.name = "xx_XX.UTF-8";
    result.handle = loc;
    return result;
}

}  // namespace detail

// The process-wide comma locale, found or built once; null handle when none
// can be had. The handle lives until the process exits.
inline const CommaLocale& commaLocale() {
    static const CommaLocale locale = detail::findOrBuild();
    return locale;
}

}  // namespace testsupport
