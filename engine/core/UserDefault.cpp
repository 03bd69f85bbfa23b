#include "engine/core/UserDefault.h"

#include <tinyxml2.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/Data.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

UserDefault* s_instance = nullptr;
UserDefault::StoreFactory s_storeFactory = nullptr;
bool s_everythingSaved = true;
double s_writeMs = 0.0;

std::string& legacyFilePath() {
    static std::string path;
    return path;
}

const char* const kLegacyFileName = "UserDefault.xml";

// --------------------------------------------------------------- legacy --

// The legacy XML file as read once for one get or set: a root element with
// one child element per key, the value as the child's text.
class LegacyFile {
public:
    LegacyFile() : _document(true, tinyxml2::PRESERVE_WHITESPACE) {}

    // Reads and parses the file. False when it holds nothing usable; a file
    // whose root has no entries left is deleted. A file that does not parse
    // is left exactly as it is: pruning a partly read document would throw
    // away the entries after the damage.
    bool load(const std::string& path) {
        _path = path;
        Data data = FileUtils::getInstance()->getDataFromFile(path);
        if (data.isNull()) {
            log("can not read xml file");
            return false;
        }
        const char* bytes = reinterpret_cast<const char*>(data.getBytes());
        const std::size_t size = static_cast<std::size_t>(data.getSize());
        // The parser would stop at a NUL and take what came before it for
        // the whole file.
        if (std::memchr(bytes, '\0', size) != nullptr || _document.Parse(bytes, size) != tinyxml2::XML_SUCCESS ||
            _document.RootElement() == nullptr) {
            log("read root node error");
            return false;
        }
        if (_document.RootElement()->FirstChildElement() == nullptr) {
            std::remove(path.c_str());
            return false;
        }
        return true;
    }

    // Every entry named key, in document order: a key written twice must
    // not come back from its second copy once the first is gone.
    std::vector<tinyxml2::XMLElement*> entries(const std::string& key) {
        std::vector<tinyxml2::XMLElement*> found;
        for (tinyxml2::XMLElement* element = _document.RootElement()->FirstChildElement(); element != nullptr;
             element = element->NextSiblingElement()) {
            if (key == element->Name()) found.push_back(element);
        }
        return found;
    }

    // Takes the entries out and replaces the file durably.
    void remove(const std::vector<tinyxml2::XMLElement*>& found, UserDefaultStore* store) {
        if (found.empty()) return;
        tinyxml2::XMLElement* root = _document.RootElement();
        for (tinyxml2::XMLElement* element : found) root->DeleteChild(element);
        tinyxml2::XMLPrinter printer(nullptr, false);
        _document.Print(&printer);
        const std::string bytes(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1));
        if (!store->writeFileDurably(_path, bytes)) log("legacy user defaults %s not rewritten", _path.c_str());
    }

private:
    tinyxml2::XMLDocument _document;
    std::string _path;
};

// The legacy texts: exactly "true" is true; integers as atoi reads them;
// texts as they stand.
Value legacyValue(const char* text, UserDefault::LegacyKind kind) {
    if (kind == UserDefault::LegacyKind::TEXT) return Value(std::string(text));
    if (kind == UserDefault::LegacyKind::BOOLEAN) return Value(std::strcmp(text, "true") == 0);
    // atoi is (int)strtol without its undefined overflow.
    return Value(static_cast<int>(std::strtol(text, nullptr, 10)));
}

// --------------------------------------------------- reading stored values --

// Stored text reads as the platform's number-from-text rules do: leading
// white space, a sign, zeros, then a letter Y/T or a digit 1-9 for true.
bool boolFromText(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    if (i == text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

// Leading decimal integer, saturating at the int range.
int intFromText(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

bool isNumber(Value::Type type) {
    switch (type) {
        case Value::Type::BYTE:
        case Value::Type::INTEGER:
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE:
        case Value::Type::BOOLEAN:
        case Value::Type::WIDE_INTEGER: return true;
        default: return false;
    }
}

// Numbers convert both ways (a boolean is 0 or 1, an integer is true when
// non-zero); text converts by the rules above; containers give the default.
bool boolOf(const Value* value, bool defaultValue) {
    if (value == nullptr) return defaultValue;
    if (isNumber(value->getType())) return value->asBool();
    if (value->getType() == Value::Type::STRING) return boolFromText(value->asString());
    return defaultValue;
}

int intOf(const Value* value, int defaultValue) {
    if (value == nullptr) return defaultValue;
    if (isNumber(value->getType())) return value->asInt();
    if (value->getType() == Value::Type::STRING) return intFromText(value->asString());
    return defaultValue;
}

// Integers and booleans read as their decimal digits, as the platform
// describes a stored number; a fraction or a container has no text.
std::string textOf(const Value* value, const std::string& defaultValue) {
    if (value == nullptr) return defaultValue;
    switch (value->getType()) {
        case Value::Type::STRING: return value->asString();
        // As the platform describes a stored number: all its digits.
        case Value::Type::WIDE_INTEGER: return value->asString();
        case Value::Type::BYTE:
        case Value::Type::INTEGER:
        case Value::Type::BOOLEAN: return std::to_string(value->asInt());
        default: return defaultValue;
    }
}

}  // namespace

// ------------------------------------------------------------- lifecycle --

UserDefault::UserDefault(std::unique_ptr<UserDefaultStore> store) : _store(std::move(store)) {}

// The platform writes its user defaults on its own as well; values set
// without a flush must not vanish with the instance.
UserDefault::~UserDefault() { write(true); }

UserDefault* UserDefault::getInstance() {
    if (s_instance == nullptr) {
        initLegacyFilePath();
        s_instance =
            new UserDefault(s_storeFactory != nullptr ? s_storeFactory() : UserDefaultStore::createPlatformStore());
    }
    return s_instance;
}

void UserDefault::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

void UserDefault::setStoreFactory(StoreFactory factory) { s_storeFactory = factory; }

void UserDefault::initLegacyFilePath() {
    if (!legacyFilePath().empty()) return;
    FileUtils* utils = FileUtils::getInstance();
    const std::string caches = utils != nullptr ? utils->getCachesPath() : std::string();
    if (caches.empty()) return;
    legacyFilePath() = caches + (caches.back() == '/' ? "" : "/") + kLegacyFileName;
}

const std::string& UserDefault::getLegacyFilePath() { return legacyFilePath(); }

void UserDefault::setLegacyFilePath(const std::string& path) { legacyFilePath() = path; }

bool UserDefault::isLegacyFileExist() {
    if (legacyFilePath().empty()) return false;
    FILE* file = std::fopen(legacyFilePath().c_str(), "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// ------------------------------------------------------------- migration --

void UserDefault::removeLegacyEntries(const std::string& key) {
    if (!isLegacyFileExist()) return;
    LegacyFile legacy;
    if (!legacy.load(legacyFilePath())) return;
    const auto found = legacy.entries(key);
    // The legacy copy is the only one until the store's copy is on disk.
    if (!found.empty() && _store->flush()) legacy.remove(found, _store.get());
}

const Value* UserDefault::migrate(const char* key, LegacyKind kind) {
    const std::string name(key);
    if (isLegacyFileExist()) {
        LegacyFile legacy;
        if (legacy.load(legacyFilePath())) {
            const auto found = legacy.entries(name);
            if (!found.empty()) {
                const tinyxml2::XMLNode* text = found.front()->FirstChild();
                // A value already in the store is newer than the legacy one.
                if (_store->find(name) == nullptr && text != nullptr)
                    _store->set(name, legacyValue(text->Value(), kind));
                // An entry without text holds nothing to lose; any other is
                // pruned only once its value is on disk.
                if (_store->find(name) == nullptr || _store->flush()) legacy.remove(found, _store.get());
            }
        }
    }
    return _store->find(name);
}

// ---------------------------------------------------------------- access --

bool UserDefault::getBoolForKey(const char* key) { return getBoolForKey(key, false); }

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    if (key == nullptr) return defaultValue;
    return boolOf(migrate(key, LegacyKind::BOOLEAN), defaultValue);
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    if (key == nullptr) return defaultValue;
    return intOf(migrate(key, LegacyKind::INTEGER), defaultValue);
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    if (key == nullptr) return defaultValue;
    return textOf(migrate(key, LegacyKind::TEXT), defaultValue);
}

void UserDefault::store(const char* key, Value value) {
    if (key == nullptr) return;
    _store->set(key, std::move(value));
    removeLegacyEntries(key);
}

void UserDefault::setBoolForKey(const char* key, bool value) { store(key, Value(value)); }

void UserDefault::setIntegerForKey(const char* key, int value) { store(key, Value(value)); }

void UserDefault::setStringForKey(const char* key, const std::string& value) { store(key, Value(value)); }

bool UserDefault::write(bool durable) {
    _saveAsked = false;
    const auto start = std::chrono::steady_clock::now();
    const bool written = durable ? _store->flush() : _store->commit();
    s_writeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    s_everythingSaved = written;
    return written;
}

bool UserDefault::flush() { return write(true); }

bool UserDefault::saveBeforeFrameEnds() {
    _saveAsked = true;
    return _store->isWritable();
}

void UserDefault::writeAskedSaves() {
    if (s_instance != nullptr && s_instance->_saveAsked) s_instance->write(false);
}

bool UserDefault::isEverythingSaved() { return s_everythingSaved; }

double UserDefault::getWriteMs() { return s_writeMs; }

}  // namespace engine
