// Scene-file loading speed. One mixed file (colour layers, sprites with
// timelines, bitmap-font and system-font labels, menus with items, embedded
// files) and single menus of growing size are written with the test-only
// scene writer into a temporary folder, then read again and again by the
// engine's reader with the default loaders, on a headless GL context as the
// game reads them. Times are the reading thread's processor time. Prints
// one line per file, for bench/sceneload.sh.

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/FileUtils.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/NodeLoaderLibrary.h"
#include "tools/scenewriter/SceneWriter.h"
#include "tools/screenshot/PngFile.h"

namespace {

namespace sw = scenewriter;
using PT = sw::PropertyType;

// --- the files ------------------------------------------------------------

sw::Property property(PT type, const std::string& name, sw::Value value) {
    sw::Property result;
    result.type = type;
    result.name = name;
    result.value = std::move(value);
    return result;
}

// The last member of TypedVec2 is 0 in each vector built in this program, as it is for ScaledFloat
// below.
sw::Property at(float x, float y) { return property(PT::Position, "position", sw::TypedVec2{x, y, 0}); }
sw::Property image(const char* name, const char* file) {
    return property(PT::SpriteFrame, name, sw::SpriteFrameRef{"", file});
}

// Node records read, the placeholders of embedded files and the records of
// the files they embed included.
int countRecords(const sw::Node& node, int embeddedRecords) {
    // Starts at 1 for the node itself, so a leaf counts as one record.
    int count = 1;
    // A placeholder keeps its own 1 and adds the embedded file's records: with a badge of 3
    // records it counts as 4. One number serves for each placeholder in the tree, so files
    // embedded in one scene must all have the same number of records.
    if (node.className == "CCBFile") count += embeddedRecords;
    for (const sw::Node& child : node.children) count += countRecords(child, embeddedRecords);
    return count;
}

sw::Node sprite(int i, bool animated) {
    // The number only spreads the sprites out: i = 700 lands at (100, 700), because x wraps at 600
    // and y at 1100. All sprites name the same image.
    sw::Node node = sw::makeNode(
        "CCSprite",
        {at(static_cast<float>(i % 600), static_cast<float>(i % 1100)), image("displayFrame", "bench/sprite.png"),
         property(PT::Scale, "scale", sw::TypedVec2{1.5f, 1.5f, 0}),
         property(PT::Color, "color", sw::Color3{255, 200, 100}), property(PT::Byte, "opacity", std::uint8_t{230})});
    // Both timelines end at 0.5, the length of the "intro" sequence that mixedDocument adds;
    // change the two together.
    if (animated) {
        sw::AnimatedProperty position{"position", PT::Position, {}};
        position.keyframes.push_back({0.0f, sw::Easing::Linear, 0.0f, sw::Vec2{0, 0}});
        position.keyframes.push_back({0.5f, sw::Easing::CubicOut, 2.0f, sw::Vec2{40, 0}});
        sw::AnimatedProperty opacity{"opacity", PT::Byte, {}};
        // The type is spelled out so that the value is a byte like the PT::Byte property it
        // animates; a plain 0 would be an int.
        opacity.keyframes.push_back({0.0f, sw::Easing::Linear, 0.0f, std::uint8_t{0}});
        opacity.keyframes.push_back({0.5f, sw::Easing::Linear, 0.0f, std::uint8_t{230}});
        // This 0 is the same number as the id of the "intro" sequence in mixedDocument.
        node.animations.push_back({0, {position, opacity}});
    }
    return node;
}

sw::Node menu(int items) {
    // The result has items + 1 records, the menu node included, and main passes that sum to
    // measure. Adding nodes here means changing it there as well.
    sw::Node node = sw::makeNode("CCMenu", {at(0, 0)});
    for (int i = 0; i < items; ++i) {
        // Positions begin at 20 and wrap like those of the sprites: item 650 lands at (70, 670).
        node.children.push_back(sw::makeNode(
            "CCMenuItemImage",
            {at(static_cast<float>(20 + i % 600), static_cast<float>(20 + i % 1100)),
             image("normalSpriteFrame", "bench/sprite.png"), image("selectedSpriteFrame", "bench/sprite.png"),
             property(PT::MenuCallback, "block", sw::Callback{"onItem", sw::TargetType::DocumentRoot}),
             property(PT::Bool, "isEnabled", true)}));
    }
    return node;
}

// 250 records: a colour layer holding 96 sprites (a quarter animated), 20
// bitmap-font and 20 system-font labels, a menu of 90 items, a layer of 9
// sprites and 3 embedded files of 3 nodes each.
sw::Node panel(int index) {
    sw::Node layer = sw::makeNode("CCLayerColor", {property(PT::Size, "contentSize", sw::TypedVec2{640, 1136, 0}),
                                                   property(PT::Color, "color", sw::Color3{20, 20, 60}),
                                                   property(PT::Byte, "opacity", std::uint8_t{255})});
    // index * 96 gives each panel its own run of sprite numbers, so panel 2 starts at 192. Every
    // fourth sprite is animated, 24 in a panel.
    for (int i = 0; i < 96; ++i) layer.children.push_back(sprite(index * 96 + i, i % 4 == 0));
    for (int i = 0; i < 20; ++i) {
        // The text is a number because the font written by writeDigitFont holds nothing but
        // digits. Panel 3 shows 300 to 319, so no two panels share a text.
        layer.children.push_back(sw::makeNode(
            "CCLabelBMFont",
            {at(100, static_cast<float>(40 * i)), property(PT::FontFile, "fntFile", std::string("bench/digits.fnt")),
             property(PT::Text, "string", std::to_string(index * 100 + i)),
             property(PT::Color, "color", sw::Color3{255, 255, 0})}));
        layer.children.push_back(sw::makeNode(
            "CCLabelTTF", {at(300, static_cast<float>(40 * i)), property(PT::FontName, "fontName", std::string("Sans")),
                           property(PT::ScaledFloat, "fontSize", sw::ScaledFloat{16, 0}),
                           property(PT::Text, "string", "Label " + std::to_string(i)),
                           property(PT::Choice, "horizontalAlignment", std::int32_t{1})}));
    }
    // Adds 91 records: the menu node and its 90 items.
    layer.children.push_back(menu(90));
    // The inner layer adds 10 records. Its sprites take plain i, so they are the same in each
    // panel.
    sw::Node inner = sw::makeNode("CCLayer", {at(10, 10)});
    for (int i = 0; i < 9; ++i) inner.children.push_back(sprite(i, false));
    layer.children.push_back(std::move(inner));
    // Each placeholder stands for 1 + 3 records, 12 in all. The sum is 1 + 96 + 40 + 91 + 10 + 12
    // = 250.
    for (int i = 0; i < 3; ++i) {
        layer.children.push_back(sw::makeNode(
            "CCBFile",
            {property(PT::SubFile, "ccbFile", std::string("bench/badge.ccbi")), at(static_cast<float>(50 * i), 500)}));
    }
    return layer;
}

sw::Document document(sw::Node root) {
    // No sequence is set here; a caller that wants one adds it to the result, as mixedDocument
    // does.
    sw::Document doc;
    doc.root = std::move(root);
    return doc;
}

sw::Document mixedDocument(int panels) {
    // The root adds one record above the panels: 40 panels give 40 * 250 + 1 = 10001 records.
    sw::Node root = sw::makeNode("CCNode", {property(PT::Size, "contentSize", sw::TypedVec2{640, 1136, 0})});
    for (int i = 0; i < panels; ++i) root.children.push_back(panel(i));
    sw::Document doc = document(std::move(root));
    sw::Sequence intro;
    intro.duration = 0.5f;
    intro.name = "intro";
    intro.id = 0;
    doc.sequences.push_back(intro);
    return doc;
}

sw::Document badgeDocument() {
    // Three records, a root and two still sprites, with no embedded files of its own. The total of
    // 250 in panel relies on this size.
    return document(sw::makeNode("CCNode", {at(0, 0)}, {sprite(1, false), sprite(2, false)}));
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // An ofstream does not create missing folders, so the parent folder has to exist before the
    // file is opened.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so one test at the end covers
    // both.
    return static_cast<bool>(out);
}

bool writeSolidPng(const std::string& path, int width, int height) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // 0xFF in all four channels is opaque white; a 32 x 32 image takes 4096 bytes.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width * height * 4), 0xFF);
    std::string error;
    if (screenshot::writePng(path, width, height, rgba, &error)) return true;
    std::fprintf(stderr, "sceneload: %s\n", error.c_str());
    return false;
}

// Digits "0" to "9", each a solid 8 x 12 box.
bool writeDigitFont(const std::string& dir) {
    // The image goes first: writeSolidPng also creates the bench folder that the .fnt file is
    // opened in.
    if (!writeSolidPng(dir + "bench/digits.png", 8, 12)) return false;
    std::ofstream out(dir + "bench/digits.fnt", std::ios::binary);
    // scaleW and scaleH repeat the size of the image written above, and the page line names that
    // image; keep them in step.
    out << "info face=\"Digits\" size=12 padding=0,0,0,0 spacing=0,0\n"
           "common lineHeight=12 base=12 scaleW=8 scaleH=12 pages=1 packed=0\n"
           "page id=0 file=\"digits.png\"\n"
           "chars count=10\n";
    // The ids are character codes, 48 for "0" to 57 for "9". All ten share one rectangle, and an
    // advance of 9 leaves one pixel between boxes 8 wide.
    for (char c = '0'; c <= '9'; ++c) {
        out << "char id=" << static_cast<int>(c)
            << " x=0 y=0 width=8 height=12 xoffset=0 yoffset=0 xadvance=9 page=0 chnl=15\n";
    }
    return static_cast<bool>(out);
}

// --- measuring ----------------------------------------------------------------

struct Reading {
    double seconds = 0;
    long long bytes = 0;  // heap in use while the tree is held, over before
    // Nodes in the tree that was built; 0 means the read gave no root, which measure takes as
    // failure.
    int nodes = 0;
};

int countTree(const engine::Node* node) {
    // Counts the given node too, which must not be null; readOnce tests the root before calling.
    int count = 1;
    for (const engine::Node* child : node->getChildren()) count += countTree(child);
    return count;
}

// The reading thread's processor time: on a machine shared with other work
// it moves far less than the wall clock, which also counts the time the
// thread waited for a core. Nothing else works for a read (no drawing).
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Joins both parts into seconds: 2 s and 500000000 ns become 2.5.
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

Reading readOnce(engine::scenefile::NodeLoaderLibrary* library, const std::string& file) {
    engine::ReleasePool* pool = engine::ReleasePoolStack::getInstance()->getCurrentPool();
    // Frees what earlier work left in the pool, so that it is not released in the middle of this
    // read and does not distort the heap difference.
    pool->clear();
    // Kept signed so that the later subtraction cannot wrap if the heap should shrink.
    const long long heapBefore = static_cast<long long>(mallinfo2().uordblks);
    // Taken after the heap query, so the cost of that query is not timed.
    const double start = threadSeconds();
    auto* reader = new engine::scenefile::CCBReader(library);
    // The pool owns the reader until the clear below, so whatever the reader still holds at that
    // point counts in the bytes.
    reader->autorelease();
    engine::Node* root = reader->readNodeGraphFromFile(file, nullptr, engine::Size(640, 1136));
    Reading reading;
    // The clock stops before the heap query and the tree walk, which are not part of reading.
    reading.seconds = threadSeconds() - start;
    reading.bytes = static_cast<long long>(mallinfo2().uordblks) - heapBefore;
    // The tree must be counted before the pool is cleared, since nothing here retains the root.
    reading.nodes = root ? countTree(root) : 0;
    pool->clear();
    return reading;
}

// Takes a copy, so sorting leaves the caller's order alone. There must be at least one value. {3,
// 1, 2} gives 2 and {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One untimed read first: it loads the images and the font into their caches.
bool measure(engine::scenefile::NodeLoaderLibrary* library, const std::string& file, int reads, const char* label,
             int records) {
    // This first read also serves as the check that the file can be read at all. From here on
    // reads must be at least 1, which main ensures, because median and min_element need a value.
    if (readOnce(library, file).nodes == 0) {
        std::fprintf(stderr, "sceneload: %s could not be read\n", file.c_str());
        return false;
    }
    std::vector<double> seconds;
    std::vector<double> bytes;
    int nodes = 0;
    for (int i = 0; i < reads; ++i) {
        const Reading reading = readOnce(library, file);
        seconds.push_back(reading.seconds);
        bytes.push_back(static_cast<double>(reading.bytes));
        nodes = reading.nodes;
    }
    // The median keeps one slow read from shifting the result, as it would shift a mean.
    const double ms = median(seconds) * 1000.0;
    // records comes from the document that was written and tree from the nodes that were read
    // back. The rates divide by records: 10001 records in 0.02 s print as 500050 per second.
    std::printf("%s records=%d tree=%d ms=%.2f min_ms=%.2f records_per_s=%.0f bytes_per_record=%.0f\n", label, records,
                nodes, ms, *std::min_element(seconds.begin(), seconds.end()) * 1000.0, records / median(seconds),
                median(bytes) / records);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments: reads of each file, then the item counts of the menus.
    const int reads = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::vector<int> menuSizes;
    for (int i = 2; i < argc; ++i) menuSizes.push_back(std::max(1, std::atoi(argv[i])));
    if (menuSizes.empty()) menuSizes = {500, 1000, 2000, 4000};

    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/sceneload_XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::perror("sceneload: mkdtemp");
        return 1;
    }
    // The slash at the end lets file names be appended directly, as in dir + "bench/sprite.png".
    const std::string dir = std::string(pattern) + "/";

    engine::GLView* view = engine::GLView::createHeadless(640, 1136);
    if (view == nullptr) {
        std::fprintf(stderr, "sceneload: no headless GL view\n");
        return 1;
    }
    auto* director = engine::Director::getInstance();
    director->setDisplayStats(false);
    director->setOpenGLView(view);
    // The scene files name their images, font and embedded file as "bench/...", relative to this
    // folder.
    engine::FileUtils::getInstance()->setSearchPaths({dir});

    constexpr int kPanels = 40;
    const sw::Document badge = badgeDocument();
    // Counted before the mixed file, whose count needs this number for its placeholders.
    const int badgeRecords = countRecords(badge.root, 0);
    const sw::Document mixed = mixedDocument(kPanels);
    // The && chain stops at the first failure, and the menu files below are then skipped too.
    bool ok = writeSolidPng(dir + "bench/sprite.png", 32, 32) && writeDigitFont(dir) &&
              writeFile(dir + "bench/badge.ccbi", sw::serialise(badge)) &&
              writeFile(dir + "bench/mixed.ccbi", sw::serialise(mixed));
    for (int items : menuSizes) {
        ok =
            ok && writeFile(dir + "bench/menu" + std::to_string(items) + ".ccbi", sw::serialise(document(menu(items))));
    }

    auto* library = engine::scenefile::NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
    // readOnce clears the pool before and after each read; this reference keeps the library alive
    // through all of them, until the release below.
    library->retain();
    if (ok) ok = measure(library, "bench/mixed.ccbi", reads, "mixed", countRecords(mixed.root, badgeRecords));
    // Menus get half the reads, but at least one: 9 becomes 4, and 1 becomes 1. The name built
    // here must match the one used when the files were written.
    for (int items : menuSizes) {
        if (!ok) break;
        const std::string label = "menu" + std::to_string(items);
        ok = measure(library, "bench/" + label + ".ccbi", std::max(1, reads / 2), label.c_str(), items + 1);
    }
    library->release();

    director->end();
    director->mainLoop();
    std::error_code ignored;
    // With an error_code the removal does not throw, and a failed cleanup leaves the exit code as
    // it is.
    std::filesystem::remove_all(dir, ignored);
    return ok ? 0 : 1;
}
