// File utilities: search paths and resolution folders, the full-path cache,
// the lookup dictionary, whole-file and zip reads, the writable and caches
// folders, and atomic writes.
#include <gtest/gtest.h>

#include "support/BytesRead.h"
#include "support/ScopedEnv.h"

#include <fcntl.h>
#include <minizip/zip.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/Data.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Value.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "support/FrameStepper.h"
#include "support/LogRecorder.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

using Strings = std::vector<std::string>;

// A fresh folder per test, removed afterwards.
class TempFolder {
public:
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and pattern then holds the real name. The slash added at the end is relied on elsewhere:
    // write() and under() append relative names directly, and expected paths are compared as plain
    // strings.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "fileutils-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        _path = pattern + "/";
    }
    // The overload taking an error_code reports failure through it instead of throwing, which
    // matters because an exception leaving a destructor would end the whole test run.
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(_path, ignored);
    }
    const std::string& path() const { return _path; }

    // Writes a file below the folder, creating its folders.
    std::string write(const std::string& relative, const std::string& bytes = "x") const {
        const std::string full = _path + relative;
        fs::create_directories(fs::path(full).parent_path());
        // The stream is a temporary, destroyed at the end of this statement, so the bytes are
        // flushed and the file closed before the caller gets the path. An existing file is
        // truncated, which lets a test rewrite the same name case after case.
        std::ofstream(full, std::ios::binary) << bytes;
        return full;
    }

private:
    std::string _path;
};

// The raw buffers handed out by getFileData and getFileDataFromZip belong to the caller and are
// given back with free, not delete[]. unique_ptr skips the deleter for null, so a failed read can
// be wrapped in a Buffer as well.
struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<unsigned char, FreeDeleter>;

class FileUtilsTest : public ::testing::Test {
protected:
    // Points the shared instance at this test's empty folder, so relative names resolve there and
    // not beside the test program. The folder is a member, so it exists before SetUp runs and is
    // removed after TearDown has finished.
    void SetUp() override {
        utils = static_cast<FileUtilsLinux*>(FileUtils::getInstance());
        ASSERT_NE(utils, nullptr);
        utils->setResourceRoot(root.path());
    }
    // Search lists, the path cache and the lookup dictionary live in the shared instance.
    // Destroying it keeps one test's settings out of the next, which gets a new instance from
    // getInstance().
    void TearDown() override { FileUtils::destroyInstance(); }

    // A full path as the root would give it.
    std::string under(const std::string& relative) const { return root.path() + relative; }

    TempFolder root;
    FileUtilsLinux* utils = nullptr;
};

// ------------------------------------------------------------ search lists

struct ListCase {
    const char* name;
    Strings given;
    Strings expected;
};

// GoogleTest finds this overload through the argument's namespace and uses it to describe a
// parameter. Without it, the parameter would be shown as a dump of the struct's bytes.
void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class SearchPathsTable : public FileUtilsTest, public ::testing::WithParamInterface<ListCase> {};

// Each entry gets a closing slash unless it has one or is empty, and the empty string, which
// stands for the resource root, is appended only when the list lacks it. So {"a", "/b"} becomes
// {"a/", "/b/", ""}, while {"a/", "", "c"} keeps its root in second place.
TEST_P(SearchPathsTable, NormalisesAndKeepsTheDefaultRoot) {
    utils->setSearchPaths(GetParam().given);
    EXPECT_EQ(utils->getSearchPaths(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(FileUtils, SearchPathsTable,
                         ::testing::Values(ListCase{"relative_and_absolute", {"a", "/b"}, {"a/", "/b/", ""}},
                                           ListCase{"only_the_root", {""}, {""}}, ListCase{"empty_list", {}, {""}},
                                           ListCase{"root_in_the_middle", {"a/", "", "c"}, {"a/", "", "c/"}}),
                         [](const auto& info) { return std::string(info.param.name); });

class ResolutionsTable : public FileUtilsTest, public ::testing::WithParamInterface<ListCase> {};

// The empty folder means the plain file without a resolution folder. It is appended when absent,
// so {"hd"} becomes {"hd/", ""}, but a list that already has it keeps the given order: {"", "hd/"}
// tries the plain file first.
TEST_P(ResolutionsTable, NormalisesAndEndsWithTheEmptyFolder) {
    utils->setSearchResolutionsOrder(GetParam().given);
    EXPECT_EQ(utils->getSearchResolutionsOrder(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(FileUtils, ResolutionsTable,
                         ::testing::Values(ListCase{"one_folder", {"hd"}, {"hd/", ""}},
                                           ListCase{"folder_and_empty", {"hd", ""}, {"hd/", ""}},
                                           ListCase{"empty_first", {"", "hd/"}, {"", "hd/"}},
                                           ListCase{"empty_list", {}, {""}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileUtilsTest, InitGivesOneEmptySearchPathAndOneEmptyResolution) {
    EXPECT_EQ(utils->getSearchPaths(), Strings{""});
    EXPECT_EQ(utils->getSearchResolutionsOrder(), Strings{""});
}

// Which candidate wins: search paths outermost, resolution folders within.
struct OrderCase {
    const char* name;
    Strings files;         // present under the root
    std::string request;   // the name asked for
    std::string expected;  // relative to the root; empty: comes back unchanged
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class ResolutionOrderTable : public FileUtilsTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(ResolutionOrderTable, FirstExistingCandidateWins) {
    for (const auto& file : GetParam().files) root.write(file);
    utils->setSearchPaths({"p1", "p2"});
    utils->setSearchResolutionsOrder({"hd"});
    const std::string& expected = GetParam().expected;
    // A name that is not found comes back as it was asked for, not as an empty string, so a caller
    // cannot tell a miss by testing for emptiness. An empty expected value in the table stands for
    // this case.
    EXPECT_EQ(utils->fullPathForFilename(GetParam().request), expected.empty() ? GetParam().request : under(expected));
}

INSTANTIATE_TEST_SUITE_P(
    FileUtils, ResolutionOrderTable,
    ::testing::Values(OrderCase{"resolution_before_plain", {"p1/hd/a.png", "p1/a.png"}, "a.png", "p1/hd/a.png"},
                      OrderCase{
                          "first_path_before_second_path_resolution", {"p1/a.png", "p2/hd/a.png"}, "a.png", "p1/a.png"},
                      OrderCase{"second_path", {"p2/a.png"}, "a.png", "p2/a.png"},
                      OrderCase{"root_last", {"a.png"}, "a.png", "a.png"},
                      OrderCase{"root_resolution", {"hd/a.png"}, "a.png", "hd/a.png"},
                      OrderCase{"resolution_after_the_directory_part",
                                {"p1/img/hd/a.png", "p1/hd/img/a.png"},
                                "img/a.png",
                                "p1/img/hd/a.png"},
                      OrderCase{"directory_part_kept", {"p2/img/a.png", "p1/a.png"}, "img/a.png", "p2/img/a.png"},
                      OrderCase{"missing", {"p1/b.png"}, "a.png", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileUtilsTest, AbsoluteSearchPathIsUsedAsItIs) {
    // This folder lies outside the resource root, so the file can be reached only if the absolute
    // search path is used without the root in front of it.
    TempFolder other;
    const std::string full = other.write("x/a.png");
    utils->setSearchPaths({other.path() + "x"});
    EXPECT_EQ(utils->getSearchPaths(), (Strings{other.path() + "x/", ""}));
    EXPECT_EQ(utils->fullPathForFilename("a.png"), full);
}

TEST_F(FileUtilsTest, EmptyAndAbsoluteNames) {
    EXPECT_EQ(utils->fullPathForFilename(""), "");
    // Absolute names are neither tested nor cached.
    EXPECT_EQ(utils->fullPathForFilename("/x/y.png"), "/x/y.png");
    EXPECT_TRUE(utils->getFullPathCache().empty());
    EXPECT_TRUE(utils->isAbsolutePath("/a"));
    EXPECT_FALSE(utils->isAbsolutePath(""));
    EXPECT_FALSE(utils->isAbsolutePath("a/b"));
}

// ------------------------------------------------------------------ cache

TEST_F(FileUtilsTest, CacheAnswersUntilPurged) {
    const std::string full = root.write("Images/a.png");
    EXPECT_EQ(utils->fullPathForFilename("Images/a.png"), full);
    ASSERT_EQ(utils->getFullPathCache().count("Images/a.png"), 1u);

    // Removing the file behind the cache's back separates the two sources of an answer: from here
    // on, a full path can only come from the cache, since a look at the disk would miss.
    fs::remove(full);
    EXPECT_EQ(utils->fullPathForFilename("Images/a.png"), full) << "answered from the cache";
    // The existence check consults the same cache, so it too says true for a file that is gone. A
    // caller that deletes or moves files has to purge before trusting either answer.
    EXPECT_TRUE(utils->isFileExistInSearchPaths("Images/a.png"));

    utils->purgeCachedEntries();
    EXPECT_EQ(utils->fullPathForFilename("Images/a.png"), "Images/a.png");
    EXPECT_FALSE(utils->isFileExistInSearchPaths("Images/a.png"));
}

TEST_F(FileUtilsTest, MissIsNotCachedSoALaterFileIsFound) {
    // An unknown name returns unchanged and leaves no cache entry. If misses were remembered, a
    // file created or downloaded later would stay invisible until the next purge.
    EXPECT_EQ(utils->fullPathForFilename("late.png"), "late.png");
    EXPECT_TRUE(utils->getFullPathCache().empty());
    const std::string full = root.write("late.png");
    EXPECT_EQ(utils->fullPathForFilename("late.png"), full);
}

TEST_F(FileUtilsTest, ListChangesPurgeButAddingAResolutionDoesNot) {
    const std::string plain = root.write("a.png");
    root.write("sd/a.png");
    EXPECT_EQ(utils->fullPathForFilename("a.png"), plain);

    // The second argument puts the folder at the front, so sd/a.png now ranks above a.png. The
    // cache is left alone, however, so a name resolved earlier keeps its old answer until
    // something else purges it.
    utils->addSearchResolutionsOrder("sd", true);
    EXPECT_EQ(utils->getSearchResolutionsOrder(), (Strings{"sd/", ""}));
    EXPECT_EQ(utils->fullPathForFilename("a.png"), plain) << "still the cached answer";

    // The resulting list is the same single root as before, yet the call still purges, and that is
    // what lets the new resolution folder take effect for a.png.
    utils->setSearchPaths({});
    EXPECT_EQ(utils->fullPathForFilename("a.png"), under("sd/a.png"));

    utils->addSearchResolutionsOrder("ld");
    EXPECT_EQ(utils->getSearchResolutionsOrder(), (Strings{"sd/", "", "ld/"}));
    utils->setSearchResolutionsOrder({});
    // The lookup that gave sd/a.png had refilled the cache, so finding it empty here shows that
    // replacing the resolution list purges, unlike adding to it.
    EXPECT_TRUE(utils->getFullPathCache().empty());
}

TEST_F(FileUtilsTest, IsFileExistInSearchPathsCachesItsHit) {
    root.write("p/a.png");
    utils->setSearchPaths({"p"});
    EXPECT_TRUE(utils->isFileExistInSearchPaths("a.png"));
    EXPECT_EQ(utils->getFullPathCache().at("a.png"), under("p/a.png"));
    EXPECT_FALSE(utils->isFileExistInSearchPaths("b.png"));
    // An absolute name is tested on the disk here, giving true for the file that exists and false
    // for the one that does not. fullPathForFilename differs: it returns absolute names without
    // looking.
    EXPECT_TRUE(utils->isFileExistInSearchPaths(under("p/a.png")));
    EXPECT_FALSE(utils->isFileExistInSearchPaths(under("p/b.png")));
}

// ------------------------------------------------------- lookup dictionary

TEST_F(FileUtilsTest, LookupDictionaryRenamesButCachesUnderTheRequestedName) {
    const std::string full = root.write("fonts/b.png");
    ValueMap lookup;
    lookup["fonts/a.png"] = Value("fonts/b.png");
    lookup["num"] = Value(7);
    utils->setFilenameLookupDictionary(lookup);

    EXPECT_EQ(utils->getNewFilename("fonts/a.png"), "fonts/b.png");
    EXPECT_EQ(utils->getNewFilename("num"), "7") << "the value read as a string";
    EXPECT_EQ(utils->getNewFilename("other"), "other");
    EXPECT_EQ(utils->fullPathForFilename("fonts/a.png"), full);
    // The cache key is the name the caller used, fonts/a.png, not the renamed fonts/b.png. A
    // repeated request therefore hits directly, but the entry holds a result of the dictionary and
    // goes stale once that changes.
    EXPECT_EQ(utils->getFullPathCache().count("fonts/a.png"), 1u);
    EXPECT_EQ(utils->getFullPathCache().count("fonts/b.png"), 0u);

    // Installing a dictionary, even an empty one, purges the cache. Otherwise fonts/a.png would
    // still resolve to the file chosen by the old mapping.
    utils->setFilenameLookupDictionary(ValueMap());
    EXPECT_TRUE(utils->getFullPathCache().empty());
}

// The result is the directory part of the second name, up to its last slash, followed by the first
// name after its dictionary lookup. With no slash there is no directory, so "a.fnt" gives just
// "b.png". None of these files exist: this is joining of text, not a search.
TEST_F(FileUtilsTest, FullPathFromRelativeFile) {
    EXPECT_EQ(utils->fullPathFromRelativeFile("b.png", "fonts/a.fnt"), "fonts/b.png");
    EXPECT_EQ(utils->fullPathFromRelativeFile("b.png", "a.fnt"), "b.png");
    EXPECT_EQ(utils->fullPathFromRelativeFile("b.png", "/abs/x/a.fnt"), "/abs/x/b.png");
    ValueMap lookup;
    lookup["b.png"] = Value("c.png");
    utils->setFilenameLookupDictionary(lookup);
    EXPECT_EQ(utils->fullPathFromRelativeFile("b.png", "fonts/a.fnt"), "fonts/c.png");
}

// A lookup file with the given metadata version (none: no metadata at all).
std::string lookupFile(const char* metadata) {
    std::string text = "<plist version=\"1.0\"><dict>";
    if (metadata != nullptr) text += std::string("<key>metadata</key><dict>") + metadata + "</dict>";
    text += "<key>filenames</key><dict><key>a.png</key><string>b.png</string></dict></dict></plist>";
    return text;
}

TEST_F(FileUtilsTest, LookupFileOnlyVersionOneIsInstalled) {
    struct Case {
        const char* metadata;
        bool installed;
    };
    const Case cases[] = {
        {"<key>version</key><integer>1</integer>", true},
        {"<key>version</key><integer>2</integer>", false},
        {"<key>other</key><integer>1</integer>", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.metadata != nullptr ? c.metadata : "no metadata");
        // Clears the mapping before each case. The first case installs one, and without this a
        // later file that is rejected would appear to have been installed.
        utils->setFilenameLookupDictionary(ValueMap());
        root.write("lookup.plist", lookupFile(c.metadata));
        utils->loadFilenameLookupDictionaryFromFile("lookup.plist");
        EXPECT_EQ(utils->getNewFilename("a.png"), c.installed ? "b.png" : "a.png");
    }
    // Version 1 without "filenames" leaves the dictionary as it was.
    root.write("lookup.plist",
               "<plist><dict><key>metadata</key><dict><key>version</key><integer>1</integer>"
               "</dict></dict></plist>");
    utils->loadFilenameLookupDictionaryFromFile("lookup.plist");
    EXPECT_EQ(utils->getNewFilename("a.png"), "a.png");
    // A file that cannot be found is treated like one with unsuitable contents: the load returns
    // without installing a mapping, and names pass through unchanged.
    utils->loadFilenameLookupDictionaryFromFile("missing.plist");
    EXPECT_EQ(utils->getNewFilename("a.png"), "a.png");
}

// ----------------------------------------------------------- whole files

TEST_F(FileUtilsTest, TextStopsAtTheFirstNulButDataKeepsEveryByte) {
    // The length must be given: built from the literal alone, the string would end at the embedded
    // NUL and the file would hold two bytes instead of five.
    root.write("nul.bin", std::string("ab\0cd", 5));
    EXPECT_EQ(utils->getStringFromFile("nul.bin"), "ab");
    const Data data = utils->getDataFromFile("nul.bin");
    ASSERT_EQ(data.getSize(), 5);
    EXPECT_EQ(std::memcmp(data.getBytes(), "ab\0cd", 5), 0);

    // Starts at -1 so that a size the call failed to set differs from a real 0. The failure cases
    // below depend on this when they expect the size to be zeroed.
    ssize_t size = -1;
    Buffer bytes(utils->getFileData("nul.bin", "rb", &size));
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(utils->getStringFromFile(under("nul.bin")), "ab") << "absolute names read too";
}

// Everything that is not a non-empty regular file reads as nothing, without
// blocking, failing halfway or allocating a meaningless size.
TEST_F(FileUtilsTest, UnreadableThingsGiveEmptyResults) {
    root.write("empty.txt", "");
    fs::create_directories(under("folder"));
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a read
    // that did not guard against this would hang the test rather than fail it.
    ASSERT_EQ(mkfifo(under("pipe").c_str(), 0600), 0);
    {
        // Larger than a Data can hold; sparse, so it costs no disk.
        std::ofstream(under("huge.bin"));
        // 3LL << 30 is 3221225472, above the 2147483647 a signed 32-bit count can reach; the LL
        // keeps the shift itself from overflowing an int. truncate needs an existing file, hence
        // the empty stream just before it.
        ASSERT_EQ(truncate(under("huge.bin").c_str(), 3LL << 30), 0);
    }
    for (const char* name : {"", "missing.txt", "empty.txt", "folder", "pipe", "huge.bin", "/dev/null"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(utils->getDataFromFile(name).isNull());
        EXPECT_EQ(utils->getStringFromFile(name), "");
        ssize_t size = -1;
        Buffer bytes(utils->getFileData(name, "rb", &size));
        EXPECT_EQ(bytes, nullptr);
        EXPECT_EQ(size, 0);
    }
}

using testing_support::bytesReadSoFar;

// Every whole read (pictures, fonts, scene files and property lists read
// through these) refuses a file over the ceiling from its size, with one
// line, before reading any of it.
TEST_F(FileUtilsTest, FilesOverTheCeilingAreRefusedUnread) {
    const std::string path = root.write("huge.plist", "<plist>");
    // One GiB is 1073741824 bytes, four times the 256 MiB ceiling, and this is the number the
    // expected log line carries. The file starts with "<plist>", so the property list readers are
    // not turned away merely for an unfamiliar opening.
    ASSERT_EQ(truncate(path.c_str(), std::int64_t{1} << 30), 0);  // sparse: no room on the disk
    const std::string line = path + ": 1073741824 bytes, over the 256 MiB a file read here may have; not read";
    // The readers are reached by relative name in some cases and by full path in others, and the
    // log line must show the full path in both. The lambdas capture locals by reference, so they
    // may be called only within this test.
    const struct Case {
        const char* name;
        std::function<bool()> readsNothing;
    } cases[] = {
        {"data", [&] { return utils->getDataFromFile("huge.plist").isNull(); }},
        {"text", [&] { return utils->getStringFromFile("huge.plist").empty(); }},
        {"buffer",
         [&] {
             ssize_t size = -1;
             Buffer bytes(utils->getFileData(path, "rb", &size));
             return bytes == nullptr && size == 0;
         }},
        {"dictionary", [&] { return utils->getValueMapFromFile("huge.plist").empty(); }},
        {"array", [&] { return utils->getValueVectorFromFile(path).empty(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made afresh for each reader, so the count of one line below belongs to this read and
        // also catches a refusal that is reported twice on its way up.
        testing_support::LogRecorder log;
        const std::uint64_t before = bytesReadSoFar();
        EXPECT_TRUE(c.readsNothing());
        // The counter only grows, so the difference is what this call read. The bound leaves room
        // for small incidental reads while staying far below the file's size; reading the file
        // first and refusing it afterwards would exceed it many times over.
        EXPECT_LT(bytesReadSoFar() - before, 65536u) << "the file was read before it was refused";
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(line), std::string::npos) << lines[0];
    }
}

TEST_F(FileUtilsTest, GetFileDataNeverOpensForWriting) {
    const std::string full = root.write("keep.txt", "keep");
    ssize_t size = -1;
    // Opening with "w" would cut the file to zero length. Expecting null alone would not reveal
    // that, so the contents are read back afterwards.
    Buffer bytes(utils->getFileData(full, "w", &size));
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(utils->getStringFromFile(full), "keep");
}

// ------------------------------------------------------------------- zip

struct ZipEntry {
    // An ordinary entry needs just a name and bytes, and minizip works out its size and checksum.
    // With raw set, the method is ignored and the claimed values are recorded unchecked, which is
    // how an archive that contradicts itself is made: 10 bytes of data with a claimed size of 15.
    std::string name;
    std::string bytes;
    int method = Z_DEFLATED;
    // Raw entries carry the given bytes as stored data, with whatever size
    // and checksum the central directory should claim.
    bool raw = false;
    uLong claimedSize = 0;
    uLong claimedCrc = 0;
};

// The ASSERT macros return from the function they stand in, which must be void. A failure here
// marks the test as failed but ends only this helper, and the caller carries on with whatever was
// written.
void writeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& e : entries) {
        zip_fileinfo info{};
        ASSERT_EQ(zipOpenNewFileInZip2(zip, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       e.raw ? 0 : e.method, Z_DEFAULT_COMPRESSION, e.raw ? 1 : 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zip, e.bytes.data(), static_cast<unsigned>(e.bytes.size())), ZIP_OK);
        if (e.raw) {
            // Raw closing takes the uncompressed size and checksum from the caller, because
            // minizip passed the bytes through without measuring them. The last argument on
            // opening has to match: an entry opened as raw is closed by this call, others by the
            // plain one.
            ASSERT_EQ(zipCloseFileInZipRaw(zip, e.claimedSize, e.claimedCrc), ZIP_OK);
        } else {
            ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
        }
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

// Rewrites the compression method of the named entry in its local header
// (method at byte 8, name at 30) and its central directory entry (method
// at 10, name at 46).
void setZipMethod(const std::string& path, const std::string& name, std::uint16_t method) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    int patched = 0;
    for (const auto& [signature, methodAt, nameAt] :
         {std::tuple{std::string("PK\x03\x04"), 8, 30}, std::tuple{std::string("PK\x01\x02"), 10, 46}}) {
        // The search moves on by one byte after each match, so a signature that occurs by chance
        // inside compressed data cannot hide a real header behind it. The name comparison rejects
        // such chance matches as well as the headers of other entries.
        for (std::size_t at = bytes.find(signature); at != std::string::npos; at = bytes.find(signature, at + 1)) {
            if (at + nameAt + name.size() > bytes.size() || bytes.compare(at + nameAt, name.size(), name) != 0)
                continue;
            // Zip numbers are stored lowest byte first: method 12 becomes the bytes 0c 00 and 14
            // becomes 0e 00.
            bytes[at + methodAt] = static_cast<char>(method & 0xff);
            bytes[at + methodAt + 1] = static_cast<char>(method >> 8);
            ++patched;
        }
    }
    // One local header and one directory entry must have changed. Patching just one would leave
    // the two disagreeing, and the reader could then fail for that reason instead of for the
    // unsupported method.
    ASSERT_EQ(patched, 2) << name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

constexpr std::uint64_t kAllOnes = 0xFFFFFFFFu;
constexpr std::uint16_t kMethodDeflated = 8;

// Calling crc32 with a null buffer returns the required starting value, and the second call runs
// it over the bytes. An empty string yields that starting value.
uLong crcOf(const std::string& bytes) {
    return crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
}

// Each entry that cannot be read gives null and one line that names the
// archive and the entry and says why.
TEST_F(FileUtilsTest, ZipEntriesReadWholeAndChecked) {
    const std::string text = "hello, zip";
    std::string big(200000, '\0');
    // A fixed pattern that varies from byte to byte, so lost, repeated or shifted blocks show up
    // in the comparison. The first three bytes are 0, 221 and 187: for i = 1, 7919 >> 3 is 989,
    // whose low byte is 221. Zeros alone would hide such mistakes.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 3);
    const std::string longName = std::string(300, 'n') + ".txt";
    const std::string zipPath = under("pack.zip");
    writeZip(zipPath, {
                          {"stored.txt", text, 0},
                          {"dir/deflated.bin", big},
                          {"empty.txt", "", Z_DEFLATED},
                          {"short.txt", text, 0, true, text.size() + 5, crcOf(text)},
                          {"badcrc.txt", text, 0, true, text.size(), crcOf(text) ^ 1},
                          {"huge.txt", text, 0, true, 3000000000UL, crcOf(text)},
                          {"bzip2.txt", text, 0},
                          {"lzma.txt", text, 0},
                          {longName, text, 0},
                      });
    // The writer makes stored and deflated entries only: the others are
    // stored ones that say they are not.
    setZipMethod(zipPath, "bzip2.txt", 12);
    setZipMethod(zipPath, "lzma.txt", 14);

    struct Case {
        std::string entry;
        const std::string* expected;  // null: the read fails
        const char* why;              // what the failure's line says
    };
    // An empty entry is a successful read: it gives a non-null buffer and size 0. The table
    // therefore points at an empty string for it, because a null pointer there means that the read
    // must fail.
    const std::string none;
    const Case cases[] = {
        {"stored.txt", &text, nullptr},
        {"dir/deflated.bin", &big, nullptr},
        {"empty.txt", &none, nullptr},
        {"STORED.TXT", nullptr, "no such entry"},
        {"missing.txt", nullptr, "no such entry"},
        {"short.txt", nullptr, "its data ends after 10 of 15 bytes"},
        {"badcrc.txt", nullptr, "fails its CRC check"},
        {"huge.txt", nullptr, "of 3000000000 bytes"},
        {"bzip2.txt", nullptr, "compressed with bzip2, which is not read"},
        {"lzma.txt", nullptr, "compressed with LZMA, which is not read"},
        {longName, nullptr, "a name of 304 bytes, longer than the zip library looks up"},
    };
    for (const auto& c : cases) {
        // Shortened because one entry's name has 304 characters, which would otherwise fill the
        // trace.
        SCOPED_TRACE(c.entry.substr(0, 20));
        testing_support::LogRecorder log;
        ssize_t size = -1;
        Buffer bytes(utils->getFileDataFromZip(zipPath, c.entry, &size));
        if (c.expected == nullptr) {
            EXPECT_EQ(bytes, nullptr);
            EXPECT_EQ(size, 0);
            const std::vector<std::string> lines = log.lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(zipPath + ": entry " + c.entry + ": "), std::string::npos) << lines[0];
            EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
        } else {
            ASSERT_NE(bytes, nullptr);
            ASSERT_EQ(size, static_cast<ssize_t>(c.expected->size()));
            EXPECT_EQ(std::memcmp(bytes.get(), c.expected->data(), c.expected->size()), 0);
            // Success must be silent, so a warning logged for an entry that did read correctly
            // counts as a failure too.
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

using Fields = std::initializer_list<std::uint64_t>;

// Writes the lowest byte first, as zip headers require, and drops whatever lies above the given
// width. The value 0x04034b50 in 4 bytes comes out as 50 4b 03 04, the "PK" signature that opens a
// local header.
void appendLE(std::string& b, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b += static_cast<char>((value >> (8 * i)) & 0xff);
}

std::string rawDeflate(const std::string& bytes) {
    z_stream stream{};
    // The negative window size makes zlib leave out its own header and checksum, because a zip
    // entry holds a bare deflate stream. With plain 15 the data would begin with bytes that a zip
    // reader cannot interpret.
    EXPECT_EQ(deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(compressBound(static_cast<uLong>(bytes.size())) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // One call with Z_FINISH is enough only because the output buffer was sized from
    // compressBound. Z_STREAM_END confirms that the whole input went in. EXPECT is used since
    // ASSERT cannot return from a function with a result.
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// One entry as streaming writers make zip64 archives: its sizes read
// 0xFFFFFFFF in both headers and live in zip64 extra fields (uncompressed
// first), and a zip64 end record with its locator precede the plain one.
struct Zip64Entry {
    // The defaults describe a valid stored entry, and each later field spoils one thing, so a test
    // case names a single defect. The CRC flip and size slack affect only what is recorded, while
    // the bytes written stay those given.
    std::string name;
    std::string bytes;
    std::uint16_t method = 0;
    std::uint32_t crcFlip = 0;    // xored into the recorded CRC
    std::uint64_t sizeSlack = 0;  // added to the recorded uncompressed size
    bool withExtraField = true;
};

// Builds the archive front to back: local header, name, extra field, data, central directory,
// zip64 end record, its locator, plain end record. Positions are taken from the string's length as
// it grows, so the order of the appends fixes the offsets. For the stored 36-byte entry a.txt the
// directory starts at 30 + 5 + 20 + 36 = 91, is 46 + 5 + 20 = 71 bytes long, and the zip64 end
// record follows at 162.
std::string zip64Archive(const Zip64Entry& e) {
    const std::string data = e.method == kMethodDeflated ? rawDeflate(e.bytes) : e.bytes;
    const std::uint32_t crc = static_cast<std::uint32_t>(crcOf(e.bytes)) ^ e.crcFlip;
    std::string extra;
    if (e.withExtraField) {
        // The field opens with its identifier, 1 for zip64, and the length of what follows: 16
        // bytes for two 8-byte sizes. With these four leading bytes it takes 20 bytes, the length
        // both headers record.
        appendLE(extra, 1, 2);
        appendLE(extra, 16, 2);
        // The slack goes into the uncompressed size alone. For a stored entry the two sizes must
        // be equal, so a slack of 3 on 36 bytes gives the 36 and 39 that the expected message
        // names.
        appendLE(extra, e.bytes.size() + e.sizeSlack, 8);
        appendLE(extra, data.size(), 8);
    }
    std::string zip;
    appendLE(zip, 0x04034b50, 4);
    for (std::uint64_t v : Fields{45, 0, e.method, 0, 0}) appendLE(zip, v, 2);
    for (std::uint64_t v : Fields{crc, kAllOnes, kAllOnes}) appendLE(zip, v, 4);
    appendLE(zip, e.name.size(), 2);
    appendLE(zip, extra.size(), 2);
    zip += e.name + extra + data;
    const std::size_t directoryAt = zip.size();
    appendLE(zip, 0x02014b50, 4);
    for (std::uint64_t v : Fields{45, 45, 0, e.method, 0, 0}) appendLE(zip, v, 2);
    for (std::uint64_t v : Fields{crc, kAllOnes, kAllOnes}) appendLE(zip, v, 4);
    for (std::uint64_t v : Fields{e.name.size(), extra.size(), 0, 0, 0}) appendLE(zip, v, 2);
    appendLE(zip, 0, 4);  // external attributes
    // The single entry starts at the beginning of the archive, so its offset is a true zero. As it
    // is not the all-ones marker, the extra field carries no offset.
    appendLE(zip, 0, 4);  // the local header's offset
    zip += e.name + extra;
    const std::size_t directorySize = zip.size() - directoryAt;
    const std::size_t endRecordAt = zip.size();
    appendLE(zip, 0x06064b50, 4);
    // Counts the record's bytes after its signature and this length field: two 2-byte, two 4-byte
    // and four 8-byte values make 4 + 8 + 32 = 44. Adding a value below means changing this
    // number.
    appendLE(zip, 44, 8);
    for (std::uint64_t v : Fields{45, 45}) appendLE(zip, v, 2);
    for (std::uint64_t v : Fields{0, 0}) appendLE(zip, v, 4);
    for (std::uint64_t v : Fields{1, 1, directorySize, directoryAt}) appendLE(zip, v, 8);
    appendLE(zip, 0x07064b50, 4);
    appendLE(zip, 0, 4);
    appendLE(zip, endRecordAt, 8);
    appendLE(zip, 1, 4);
    appendLE(zip, 0x06054b50, 4);
    // Entry counts of 0xffff, like the all-ones size and offset after them, mark values that do
    // not fit here and send the reader through the locator to the zip64 end record.
    for (std::uint64_t v : Fields{0, 0, 0xffff, 0xffff}) appendLE(zip, v, 2);
    for (std::uint64_t v : Fields{kAllOnes, kAllOnes}) appendLE(zip, v, 4);
    appendLE(zip, 0, 2);
    return zip;
}

// Entries whose sizes live in the zip64 field read whole and checked; a
// field that is missing or a CRC that fails is named.
TEST_F(FileUtilsTest, Zip64EntriesRead) {
    const std::string text = "thirty-six bytes of zip64 entry data";
    std::string big(100000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
    const struct Case {
        const char* name;
        Zip64Entry entry;
        const std::string* expected;  // null: the read fails
        const char* why;
    } cases[] = {
        {"stored", {"a.txt", text}, &text, nullptr},
        {"deflated", {"b.bin", big, kMethodDeflated}, &big, nullptr},
        {"stored, bad CRC", {"a.txt", text, 0, 1}, nullptr, "fails its CRC check"},
        {"deflated, bad CRC", {"b.bin", big, kMethodDeflated, 1}, nullptr, "fails its CRC check"},
        {"stored, sizes differ", {"a.txt", text, 0, 0, 3}, nullptr, "stored, yet its sizes differ (36 and 39 bytes)"},
        {"no zip64 field", {"a.txt", text, 0, 0, 0, false}, nullptr, "without a zip64 field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = root.write("zip64.zip", zip64Archive(c.entry));
        testing_support::LogRecorder log;
        ssize_t size = -1;
        Buffer bytes(utils->getFileDataFromZip(path, c.entry.name, &size));
        if (c.expected == nullptr) {
            EXPECT_EQ(bytes, nullptr);
            // The missing-field case shows why a reason is expected and not just null: without the
            // field the reader has only the 0xFFFFFFFF markers, and must not take them for a size
            // of about 4 GiB.
            const std::vector<std::string> lines = log.lines();
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(c.why), std::string::npos) << lines[0];
        } else {
            ASSERT_NE(bytes, nullptr);
            ASSERT_EQ(size, static_cast<ssize_t>(c.expected->size()));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.get()), c.expected->size()), *c.expected);
            EXPECT_TRUE(log.lines().empty());
        }
    }
}

// A directory that is not where the end record says (its recorded size is
// short) is damage, not a missing entry.
TEST_F(FileUtilsTest, ZipWithAMisplacedDirectorySaysItIsDamaged) {
    const std::string zipPath = under("short-directory.zip");
    writeZip(zipPath, {{"a.txt", "abc"}, {"b.txt", "def"}});
    std::string bytes;
    {
        std::ifstream in(zipPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The end record's directory size, at 12 in its 22 bytes.
    const std::size_t sizeAt = bytes.size() - 22 + 12;
    // zipClose was given no archive comment, so the end record is the file's last 22 bytes and the
    // position above is exact. A shorter directory size makes the computed start of the directory
    // disagree with where it really lies.
    bytes[sizeAt] = static_cast<char>(bytes[sizeAt] - 7);
    std::ofstream(zipPath, std::ios::binary | std::ios::trunc) << bytes;
    testing_support::LogRecorder log;
    ssize_t size = -1;
    Buffer data(utils->getFileDataFromZip(zipPath, "a.txt", &size));
    EXPECT_EQ(data, nullptr);
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("entry a.txt: damaged: its central directory cannot be read"), std::string::npos)
        << lines[0];
}

TEST_F(FileUtilsTest, ZipArchivesThatDoNotOpenGiveNull) {
    const std::string notZip = root.write("not.zip", "PK\x03\x04 and then nothing useful");
    const std::string zipPath = under("good.zip");
    writeZip(zipPath, {{"a.txt", "abc"}});
    std::string bytes;
    {
        std::ifstream in(zipPath, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The end record takes 22 bytes, so cutting 10 leaves its first 12: the signature is still
    // there, but the directory's size and offset are gone.
    const std::string truncated = root.write("truncated.zip", bytes.substr(0, bytes.size() - 10));
    // In turn: no path, no such file, a file with a zip signature but no directory, a cut end
    // record, and a folder. Each must also set the size to 0, which starts at -1 for that reason.
    for (const std::string& path : {std::string(), under("missing.zip"), notZip, truncated, under("")}) {
        SCOPED_TRACE(path);
        ssize_t size = -1;
        Buffer data(utils->getFileDataFromZip(path, "a.txt", &size));
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0);
    }
}

// -------------------------------------------------- folders of the system

using testing_support::ScopedEnv;

// The sources rank as tested: ENGINE_WRITABLE_PATH is used as it stands, XDG_DATA_HOME gets the
// application name added, and otherwise .local/share under HOME is used with that name. HOME
// points at a temporary folder, so the folders made here do not end up in the user's own. The path
// is worked out on each call, since one instance gives all these answers.
TEST_F(FileUtilsTest, WritablePathFollowsTheEnvironmentAndIsCreated) {
    TempFolder home;
    ScopedEnv homeVar("HOME", home.path().c_str());
    {
        ScopedEnv override("ENGINE_WRITABLE_PATH", (home.path() + "saves/here").c_str());
        EXPECT_EQ(utils->getWritablePath(), home.path() + "saves/here/");
        EXPECT_TRUE(fs::is_directory(home.path() + "saves/here"));
    }
    ScopedEnv noOverride("ENGINE_WRITABLE_PATH", nullptr);
    {
        ScopedEnv xdg("XDG_DATA_HOME", (home.path() + "data").c_str());
        EXPECT_EQ(utils->getWritablePath(), home.path() + "data/escape/");
        EXPECT_TRUE(fs::is_directory(home.path() + "data/escape"));
    }
    {
        // Relative XDG folders are to be ignored.
        ScopedEnv xdg("XDG_DATA_HOME", "relative");
        EXPECT_EQ(utils->getWritablePath(), home.path() + ".local/share/escape/");
    }
    ScopedEnv noXdg("XDG_DATA_HOME", nullptr);
    FileUtilsLinux::setApplicationName("other");
    EXPECT_EQ(utils->getWritablePath(), home.path() + ".local/share/other/");
    // The name is set through the class and not on this test's instance, so it is put back for the
    // tests that follow as well as for the cache folder checks below.
    FileUtilsLinux::setApplicationName("escape");

    {
        ScopedEnv xdg("XDG_CACHE_HOME", (home.path() + "cache").c_str());
        EXPECT_EQ(utils->getCachesPath(), home.path() + "cache/escape/");
        EXPECT_TRUE(fs::is_directory(home.path() + "cache/escape"));
    }
    ScopedEnv noCache("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(utils->getCachesPath(), home.path() + ".cache/escape/");
}

// The root is settled when an instance is created, so each step destroys the instance and asks for
// another after changing the surroundings. The current directory is checked before the folder
// beside the executable, because that last fallback applies only while no such folder exists.
TEST(FileUtilsRoot, ResourceRootFromEnvironmentThenBesideTheExecutableThenCurrentDirectory) {
    FileUtils::destroyInstance();
    TempFolder folder;
    {
        ScopedEnv root("ENGINE_RESOURCE_ROOT", folder.path().c_str());
        auto* utils = static_cast<FileUtilsLinux*>(FileUtils::getInstance());
        EXPECT_EQ(utils->getResourceRoot(), folder.path());
        folder.write("r.txt", "r");
        EXPECT_EQ(utils->fullPathForFilename("r.txt"), folder.path() + "r.txt");
        FileUtils::destroyInstance();
    }
    ScopedEnv noRoot("ENGINE_RESOURCE_ROOT", nullptr);
    EXPECT_EQ(static_cast<FileUtilsLinux*>(FileUtils::getInstance())->getResourceRoot(),
              fs::current_path().string() + "/");
    FileUtils::destroyInstance();

    const fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "Resources";
    // The test creates this folder and removes it at the end. Stopping when it already exists
    // keeps the test from taking over a real resource folder, and the current-directory check
    // above would not hold with one present.
    ASSERT_FALSE(fs::exists(beside));
    fs::create_directory(beside);
    EXPECT_EQ(static_cast<FileUtilsLinux*>(FileUtils::getInstance())->getResourceRoot(), beside.string() + "/");
    FileUtils::destroyInstance();
    fs::remove(beside);
}

// ----------------------------------------------------------------- writes

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to allow comparison with a
    // fixed list. Subfolders appear by name and are not entered.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(FileUtilsTest, WriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
    const std::string path = under("saves/state.plist");
    // Writing does not create missing parent folders, as the failure tests below confirm, so the
    // folder has to be made first.
    fs::create_directories(under("saves"));
    ValueMap first;
    first["n"] = Value(1);
    ASSERT_TRUE(utils->writeToFile(first, path));
    // A mode that a newly created file would not usually have. Since the write goes through a
    // temporary file that takes the old one's place, the permissions survive only if they are
    // copied over.
    chmod(path.c_str(), 0640);

    ValueMap second;
    second["n"] = Value(2);
    second["s"] = Value("two");
    ASSERT_TRUE(utils->writeToFile(second, path));
    EXPECT_EQ(utils->getValueMapFromFile(path), second);
    // The listing shows the one final name, so the temporary file was renamed rather than copied
    // and left behind.
    EXPECT_EQ(folderEntries(under("saves")), Strings{"state.plist"});
    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u) << "the replaced file's permissions carry over";
}

TEST_F(FileUtilsTest, FailedWritesSayFalseAndKeepTheOldFile) {
    ValueMap map;
    map["k"] = Value("v");
    EXPECT_FALSE(utils->writeToFile(map, under("no/such/folder/x.plist")));
    EXPECT_FALSE(utils->writeToFile(map, ""));

    // A folder in the way: the rename fails and the temporary file goes.
    root.write("busy/inside.txt");
    // A file cannot be renamed over a directory, so this fails at the last step, after the
    // temporary file has been written. The listing that follows checks that the leftover was
    // removed.
    EXPECT_FALSE(utils->writeToFile(map, under("busy")));
    EXPECT_EQ(folderEntries(root.path()), Strings{"busy"});

    // Too deep to write: nothing replaces the old file.
    const std::string path = root.write("old.plist", "old bytes");
    Value deep{ValueMap()};
    Value* cursor = &deep;
    // Each pass stores an empty map under "d" in the current one and moves the cursor to the
    // stored value, not to the temporary. A hundred passes give a chain of 101 nested maps,
    // counting the outermost. The cursor stays valid because only the innermost map is changed.
    for (int i = 0; i < 100; ++i) cursor = &(cursor->asValueMap()["d"] = Value(ValueMap()));
    EXPECT_FALSE(utils->writeToFile(deep.asValueMap(), path));
    EXPECT_EQ(utils->getStringFromFile(path), "old bytes");
    EXPECT_EQ(folderEntries(root.path()), (Strings{"busy", "old.plist"}));
}

TEST(FileUtilsBase, BaseClassReadsAndWritesNoPropertyLists) {
    // The base behaviour, reached through a minimal platform of its own.
    struct Bare : FileUtils {
        std::string getWritablePath() const override { return "/tmp/"; }
        // Answers from a fixed string instead of the disk, so the lookups below depend on the base
        // class's joining and caching alone.
        bool isFileExist(const std::string& path) const override { return path == "dir/a.png"; }
    } bare;
    ASSERT_TRUE(bare.init());
    EXPECT_TRUE(bare.getValueMapFromFile("x").empty());
    EXPECT_TRUE(bare.getValueVectorFromFile("x").empty());
    EXPECT_FALSE(bare.writeToFile(ValueMap(), "/tmp/never.plist"));
    EXPECT_EQ(bare.getCachesPath(), "");
    // The base joins directory and file with one slash.
    EXPECT_EQ(bare.getFullPathForDirectoryAndFilename("dir", "a.png"), "dir/a.png");
    EXPECT_EQ(bare.getFullPathForDirectoryAndFilename("dir/", "a.png"), "dir/a.png");
    EXPECT_EQ(bare.fullPathForFilename("dir/a.png"), "dir/a.png");
    EXPECT_EQ(bare.fullPathForFilename("dir/b.png"), "dir/b.png");
    // Of the two lookups, only dir/a.png was found. The miss returned its own name unchanged and
    // left no entry, the same rule as on the real platform.
    EXPECT_EQ(bare.getFullPathCache().size(), 1u);
    bare.setNotifyOnFailure(false);
    EXPECT_FALSE(bare.isNotifyOnFailure());
    bare.setNotifyOnFailure(true);
}

TEST(FileUtilsLifetime, DirectorPurgeDestroysTheFileUtils) {
    testing_support::FrameStepper stepper;
    Director* director = Director::getInstance();
    GLView* view = GLView::createHeadless(64, 64);
    ASSERT_NE(view, nullptr);
    director->setOpenGLView(view);
    // Serves as a marker: a list that reads as the default again after the purge can only come
    // from an instance created since.
    FileUtils::getInstance()->setSearchPaths({"changed"});

    director->end();
    // end() does not tear things down at once; the work waits for the next frame, so a tick is
    // needed before the result can be checked.
    stepper.tickWithoutTime();  // the purge
    // A fresh instance: the changed search paths went with the old one.
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), Strings{""});
    // The check above created another instance through getInstance(), so it is destroyed here to
    // give later tests a fresh start. Clearing the pool then releases the objects still waiting in
    // it.
    FileUtils::destroyInstance();
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

}  // namespace
