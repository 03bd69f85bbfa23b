// Scene files are outside input. Broken files fail the whole read with one
// log line naming the file and the byte offset, and free what was built;
// broken embedded files leave their placeholder; runaway nesting and files
// that embed themselves are refused. Every truncation and every single-byte
// change of a few small files gives a tree or null, never a crash or a leak.
#include "reader_fixtures.h"

using namespace reader_test;
using engine::Size;
using engine::scenefile::CCBFile;
using PT = scenewriter::PropertyType;
using TT = scenewriter::TargetType;

namespace {

// These tests write small scene files with the scenewriter helpers, spoil or overgrow them, and
// read them back either from memory or by name from disk. Each test judges a read by what comes
// back (null, a tree, or a tree that keeps placeholders) and usually by the lines a LogCapture
// gathered meanwhile. Damage in the outermost file gives null, while an embedded file that is
// missing, damaged or nested too far costs only its own part of the tree. The budgets for bytes,
// embedded files and nodes cover one whole read, so an embedded file that exceeds one brings down
// the outer read too. Leak checks need the release pool cleared before BoundNode::alive is
// compared with zero.
class ReaderHostileTest : public ReaderFixture {};

// Packs many record kinds into few bytes: a timeline with a callback and a sound, three animated
// property types, a bound member, a menu callback, a negative integer and an extra property. The
// mutation test reads this file several times for each of its bytes, so whatever is added here
// lengthens that test.
std::vector<std::uint8_t> smallDocument() {
    sw::Sequence sequence;
    sequence.name = "go";
    sequence.duration = 0.5f;
    sequence.callbacks = {{0.25f, "onTimeline", TT::DocumentRoot}};
    sequence.sounds = {{0.0f, "a.wav", 1, 0, 1}};
    sw::NodeAnimation animation;
    animation.sequenceId = 0;
    animation.properties = {
        {"position",
         PT::Position,
         {{0, sw::Easing::CubicOut, 2, sw::Vec2{1, 2}}, {0.5f, sw::Easing::Linear, 0, sw::Vec2{3, 4}}}},
        {"visible", PT::Bool, {{0, sw::Easing::Instant, 0, true}}},
        {"color", PT::Color, {{0, sw::Easing::Linear, 0, sw::Color3{1, 2, 3}}}},
    };
    sw::Node child =
        member(node("CallbackNode", {prop(PT::Position, "position", sw::TypedVec2{5, 6, 1}),
                                     prop(PT::MenuCallback, "block", sw::Callback{"onMenu", TT::DocumentRoot, 0}),
                                     prop(PT::Integer, "tag", -300)}),
               TT::DocumentRoot, "mChild");
    child.animations = {animation};
    sw::Node root =
        node("BoundNode", {prop(PT::Size, "contentSize", sw::TypedVec2{100, 50, 1}), prop(PT::Float, "speed", 1234.5f)},
             {child});
    root.extraProperties = {prop(PT::String, "label", std::string("xyz"))};
    sw::Document doc = document(root);
    doc.sequences = {sequence};
    doc.autoPlaySequenceId = 0;
    return sw::serialise(doc);
}

// The file name and the offset must stand in the same line; two lines holding one each do not
// count.
bool loggedFailure(const LogCapture& log, const std::string& file) {
    for (const auto& line : log.lines) {
        if (line.find(file) != std::string::npos && line.find("at byte") != std::string::npos) return true;
    }
    return false;
}

TEST_F(ReaderHostileTest, CorruptFilesFailWithOneLine) {
    const auto good = smallDocument();
    // Shows that the unspoiled bytes read well, so the failures below come from the damage and not
    // from the fixture.
    ASSERT_NE(readBytes(good), nullptr);

    // Header "69 62 63 63 0C 00", then the string count.
    auto withTail = [&](std::size_t keep, std::vector<std::uint8_t> tail) {
        // Keeps the first bytes of the good file and puts the tail after them. With keep at 6 the
        // whole header survives and the tail starts at the string count; with 5 the header itself
        // is cut short.
        std::vector<std::uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(keep));
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"cut inside the magic", {0x69, 0x62}},
        {"cut after the version", withTail(5, {})},
        {"64 zero bits", withTail(6, {0, 0, 0, 0, 0, 0, 0, 0, 0xFF})},
        {"string count past the end", withTail(6, {0x80, 0x49})},
        {"string longer than the file", withTail(6, {0x02, 0xFF, 0xFF, 'a'})},
        {"string index past the table", withTail(6, {0x02, 0x00, 0x01, 'X', 0x01, 0x02, 0x06})},
        {"sequence count past the end", withTail(6, {0x02, 0x00, 0x01, 'X', 0x80, 0x49})},
        {"cut inside a float", withTail(6, {0x02, 0x00, 0x01, 'X', 0x02, 0x05, 0x00})},
    };
    for (const Case& c : cases) {
        // A fresh capture for each case, so that the count of one line covers this read alone.
        // Bytes read from memory have no file name and are logged as "(data)".
        LogCapture log;
        EXPECT_EQ(readBytes(c.bytes), nullptr) << c.what;
        EXPECT_EQ(log.lines.size(), 1u) << c.what;
        EXPECT_TRUE(loggedFailure(log, "(data)")) << c.what;
    }

    // The file name from disk is the one logged.
    writeFile("Broken/cut.ccbi", withTail(good.size() - 3, {}));
    LogCapture log;
    EXPECT_EQ(read("Broken/cut"), nullptr);
    EXPECT_TRUE(loggedFailure(log, "Broken/cut.ccbi"));
}

TEST_F(ReaderHostileTest, UnknownClassesAndPropertyTypesFailTheDocument) {
    {
        // The unknown class has a child of its own and a sibling after it, and still nothing of
        // the document is returned.
        writeDocument("noloader.ccbi",
                      document(node("CCNode", {}, {node("CCMystery", {}, {node("CCNode")}), node("CCNode")})));
        LogCapture log;
        CCBReader* reader = newReader();
        EXPECT_EQ(reader->readNodeGraphFromFile("noloader", nullptr, Size(1, 1)), nullptr);
        EXPECT_TRUE(log.contains("no corresponding node loader for CCMystery"));
        EXPECT_TRUE(loggedFailure(log, "noloader.ccbi"));
        // What the failed read recorded is gone with it.
        EXPECT_EQ(reader->getAnimationManager()->getRootNode(), nullptr);
    }
    {
        // Property type 28 in place of the Integer type (6, byte 0x1C).
        auto bytes = sw::serialise(document(node("CCNode", {prop(PT::Integer, "tag", 1)})));
        // The search starts after the six header bytes, so it can't hit the magic or the version.
        // The assertion below stops the test if no such byte is found, before anything is erased.
        auto it = std::find(bytes.begin() + 6, bytes.end(), 0x1C);
        ASSERT_NE(it, bytes.end());
        sw::BitWriter type28;
        type28.writeUInt(28);
        bytes.erase(it);
        bytes.insert(it, type28.bytes().begin(), type28.bytes().end());
        LogCapture log;
        EXPECT_EQ(readBytes(bytes), nullptr);
        EXPECT_TRUE(log.contains("Unexpected property type: '28'!"));
    }
}

// A failed read frees everything it built, even the nodes of an embedded
// document whose auto-play timeline (with a callback that holds its target)
// had already started.
TEST_F(ReaderHostileTest, FailedReadsLeaveNothingBehind) {
    sw::Sequence spin;
    spin.name = "spin";
    spin.duration = 5;
    // The callback is due at one second of a five-second timeline, and the test never steps time,
    // so it is still pending when the outer read fails.
    spin.callbacks = {{1, "onTimeline", TT::DocumentRoot}};
    sw::NodeAnimation animation;
    animation.sequenceId = 0;
    animation.properties = {
        {"rotation", PT::Degrees, {{0, sw::Easing::Linear, 0, 0.0f}, {5, sw::Easing::Linear, 0, 90.0f}}}};
    sw::Node innerChild = node("BoundNode");
    innerChild.animations = {animation};
    sw::Document inner = document(node("BoundNode", {}, {innerChild}));
    inner.sequences = {spin};
    inner.autoPlaySequenceId = 0;
    writeDocument("inner.ccbi", inner);
    // Order matters here: the embedding child comes before CCMystery, so the inner document is
    // built and its timeline running when the unknown class ends the read. Swapped round, the read
    // would fail with little to free.
    writeDocument("outer.ccbi",
                  document(node("BoundNode", {}, {node("BoundNode", {}, {embed("inner")}), node("CCMystery")})));

    auto* pool = engine::ReleasePoolStack::getInstance()->getCurrentPool();
    // Clears out nodes left waiting in the pool, so that the count starts from zero and anything
    // alive at the end belongs to this read.
    pool->clear();
    ASSERT_EQ(BoundNode::alive, 0);
    LogCapture log;
    EXPECT_EQ(read("outer"), nullptr);
    // Objects waiting in the pool count as alive until it is cleared, so this must come before the
    // last check.
    pool->clear();
    EXPECT_EQ(BoundNode::alive, 0);
}

TEST_F(ReaderHostileTest, UnreadableEmbeddedFilesLeaveTheirPlaceholder) {
    const auto whole = smallDocument();
    // Three kinds of damage: this file starts well and breaks off after 40 bytes, the next lacks
    // even the magic, and Parts/missing.ccbi is never written.
    writeFile("Parts/cut.ccbi", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 40));
    writeFile("Parts/junk.ccbi", {1, 2, 3, 4, 5});
    writeDocument("outer.ccbi", document(node("CCNode", {},
                                              {
                                                  embed("Parts/missing.ccbi", {prop(PT::Integer, "tag", 1)}),
                                                  embed("Parts/cut", {prop(PT::Integer, "tag", 2)}),
                                                  embed("Parts/junk", {prop(PT::Integer, "tag", 3)}),
                                              })));
    LogCapture log;
    Node* root = read("outer");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 3u);
    for (int i = 0; i < 3; ++i) {
        auto* placeholder = dynamic_cast<CCBFile*>(root->getChildren().at(i));
        ASSERT_NE(placeholder, nullptr) << i;
        EXPECT_EQ(placeholder->getFileNode(), nullptr);
        // The tags 1 to 3 were set in the outer file, so they show that each placeholder keeps its
        // own properties and its place among the children.
        EXPECT_EQ(placeholder->getTag(), i + 1);
    }
    EXPECT_TRUE(log.contains("Parts/missing.ccbi"));
    EXPECT_TRUE(loggedFailure(log, "Parts/cut.ccbi"));
}

TEST_F(ReaderHostileTest, EmbeddedNamesLoseOnlyTheirFileExtension) {
    writeDocument("Dir.v2/part.ccbi",
                  document(node("CCNode", {prop(PT::Size, "contentSize", sw::TypedVec2{42, 1, 0})})));
    // The directory has a dot of its own. Cutting "Dir.v2/part" at its last dot would leave "Dir"
    // and miss the file; the width of 42 can only come from part.ccbi, since the embedding node
    // sets no size.
    for (const char* name : {"Dir.v2/part", "Dir.v2/part.ccb", "Dir.v2/part.ccbi"}) {
        writeDocument("outer.ccbi", document(node("CCNode", {}, {embed(name)})));
        Node* root = read("outer");
        ASSERT_NE(root, nullptr) << name;
        EXPECT_EQ(root->getChildren().at(0)->getContentSize().width, 42) << name;
    }
}

TEST_F(ReaderHostileTest, SelfEmbeddingAndDeepNestingAreRefused) {
    // A file that embeds itself, and two that embed each other.
    writeDocument("self.ccbi", document(node("CCNode", {}, {embed("self")})));
    writeDocument("a.ccbi", document(node("CCNode", {}, {embed("b")})));
    writeDocument("b.ccbi", document(node("CCNode", {}, {embed("a")})));
    for (const char* name : {"self", "a"}) {
        LogCapture log;
        Node* root = read(name);
        // Only the embedding that closes the circle is refused; the tree around it is still
        // returned.
        ASSERT_NE(root, nullptr) << name;
        EXPECT_TRUE(log.contains("embeds itself")) << name;
    }
    // A chain of distinct files deeper than the bound.
    for (int i = 0; i < 12; ++i) {
        writeDocument("chain" + std::to_string(i) + ".ccbi",
                      document(node("CCNode", {}, {embed("chain" + std::to_string(i + 1))})));
    }
    writeDocument("chain12.ccbi", document(node("CCNode")));
    {
        LogCapture log;
        EXPECT_NE(read("chain0"), nullptr);
        EXPECT_TRUE(log.contains("nested more than"));
    }
    // Nodes nested deeper than the bound.
    sw::Node deep = node("CCNode");
    // Starts with one node and wraps it kMaxNodeDepth times, which makes kMaxNodeDepth + 1 levels,
    // one too many. Unlike an embedding chain that is too long, this fails the whole read.
    for (int i = 0; i < CCBReader::kMaxNodeDepth; ++i) deep = node("CCNode", {}, {deep});
    writeDocument("deep.ccbi", document(deep));
    LogCapture log;
    EXPECT_EQ(read("deep"), nullptr);
    EXPECT_TRUE(loggedFailure(log, "deep.ccbi"));
}

// Measured before it is read: reading it whole first took minutes and
// gigabytes for a file of a gigabyte.
TEST_F(ReaderHostileTest, FilesOverTheSizeLimitAreRefusedUnread) {
    // Growing an empty file with truncate sets its length without writing the content, so the test
    // stays quick. The assertion inside returns from the lambda only, not from the test.
    auto sparseFile = [&](const std::string& name, std::int64_t size) {
        writeFile(name, {});
        ASSERT_EQ(truncate((dir + name).c_str(), static_cast<off_t>(size)), 0);
    };
    // One byte over the limit: 64 MiB is 67108864 bytes, hence the 67108865 in the expected
    // messages.
    sparseFile("huge.ccbi", CCBReader::kMaxReadBytes + 1);
    {
        LogCapture log;
        EXPECT_EQ(read("huge"), nullptr);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_NE(log.lines[0].find("huge.ccbi: 67108865 bytes, over the 64 MiB"), std::string::npos) << log.lines[0];
    }
    // An embedded file takes from the same budget as the file that embeds it.
    writeDocument("outer.ccbi", document(node("CCNode", {}, {embed("huge")})));
    {
        LogCapture log;
        // Unlike a missing or damaged embedded file, one that is over the budget leaves no
        // placeholder but fails the outer read. The single line names both files: outer.ccbi with
        // the byte offset, and huge.ccbi with its size.
        EXPECT_EQ(read("outer"), nullptr);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(loggedFailure(log, "outer.ccbi"));
        EXPECT_TRUE(log.contains("huge.ccbi of 67108865 bytes is over the")) << log.lines[0];
    }
    // Data handed in directly is held to the same limit.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(CCBReader::kMaxReadBytes) + 1, 0);
    LogCapture log;
    EXPECT_EQ(readBytes(bytes), nullptr);
    // A buffer of zeros has no valid header either, so the null alone would prove little; the
    // message shows that its size was the reason.
    EXPECT_TRUE(log.contains("over the 64 MiB one read may take"));
}

// Eight small files, each embedding the next eight times, would make some
// two million embedded reads.
TEST_F(ReaderHostileTest, OneReadHasABudgetOfEmbeddedFilesAndNodes) {
    for (int level = 0; level < 8; ++level) {
        std::vector<sw::Node> children;
        // Levels 0 to 6 embed the next level and fan7 is the leaf. Unchecked, fan0 would lead to 8
        // + 64 + 512 and so on up to 8 to the seventh power, 2396744 embedded reads in all.
        if (level < 7) children.assign(8, embed("fan" + std::to_string(level + 1)));
        writeDocument("fan" + std::to_string(level) + ".ccbi", document(node("BoundNode", {}, children)));
    }
    auto* pool = engine::ReleasePoolStack::getInstance()->getCurrentPool();
    {
        LogCapture log;
        EXPECT_EQ(read("fan0"), nullptr);
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_TRUE(loggedFailure(log, "fan0.ccbi"));
        EXPECT_TRUE(log.contains("more than 1024 embedded files in one read")) << log.lines[0];
        pool->clear();
        EXPECT_EQ(BoundNode::alive, 0);
    }
    // Within the budget: two levels down, 1 + 8 + 64 documents.
    writeDocument("fan2.ccbi", document(node("BoundNode", {}, std::vector<sw::Node>(8, embed("fan7")))));
    Node* root = read("fan1");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 8u);
    EXPECT_EQ(root->getChildren().at(7)->getChildrenCount(), 8u);

    // Nodes: one file with more than the budget.
    writeDocument("wide.ccbi",
                  document(node("CCNode", {}, std::vector<sw::Node>(CCBReader::kMaxNodes, node("CCNode")))));
    LogCapture log;
    EXPECT_EQ(read("wide"), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.contains("more than 65536 nodes in one read")) << log.lines[0];
}

TEST_F(ReaderHostileTest, RootThatIsAnEmbeddedFile) {
    writeDocument("inner.ccbi", document(node("BoundNode", {prop(PT::Integer, "tag", 4)})));
    writeDocument("outer.ccbi", document(embed("inner", {prop(PT::Integer, "tag", 6)})));
    CCBReader* reader = newReader();
    Node* root = keep(reader->readNodeGraphFromFile("outer", nullptr, Size(1, 1)));
    ASSERT_NE(root, nullptr);
    // The inner root takes the place of the embedding node, so no CCBFile is left on top. The
    // outer file's tag 6 wins over the inner file's 4, and the animation manager must know the
    // same node as its root.
    EXPECT_NE(dynamic_cast<BoundNode*>(root), nullptr);
    EXPECT_EQ(root->getTag(), 6);
    EXPECT_EQ(reader->getAnimationManager()->getRootNode(), root);
}

// Every truncation and every single-byte change: a tree or null, under the
// sanitizers, with the pools drained between reads.
TEST_F(ReaderHostileTest, TruncationsAndMutations) {
    // This file stays whole on disk; only the outer bytes are spoiled, so changes that spare the
    // embedded name still lead to a real embedded read.
    writeDocument("Parts/inner.ccbi", document(node("BoundNode", {prop(PT::Integer, "tag", 4)})));
    std::vector<std::vector<std::uint8_t>> fixtures = {
        smallDocument(),
        sw::serialise(document(node("CCNode", {}, {embed("Parts/inner", {prop(PT::Integer, "tag", 2)})}))),
    };
    LogCapture quiet;
    auto* pool = engine::ReleasePoolStack::getInstance()->getCurrentPool();
    int whole = 0;
    for (const auto& fixture : fixtures) {
        // Stops one short of the full size, so each length from zero upwards is a real cut and
        // must give null. Changed bytes below may still read well, so there either result is
        // accepted.
        for (std::size_t length = 0; length < fixture.size(); ++length) {
            std::vector<std::uint8_t> cut(fixture.begin(), fixture.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_EQ(readBytes(cut), nullptr) << length;
            dropTrees();
            pool->clear();
        }
        for (std::size_t at = 0; at < fixture.size(); ++at) {
            // The fixed values can equal the byte already there, but the two flips always differ
            // from it: 0x69 becomes 0x68 and 0x79.
            for (int value : {0x00, 0x01, 0x02, 0x04, 0x7F, 0x80, 0xFF, fixture[at] ^ 0x01, fixture[at] ^ 0x10}) {
                auto bytes = fixture;
                bytes[at] = static_cast<std::uint8_t>(value);
                if (readBytes(bytes)) ++whole;
                dropTrees();
                pool->clear();
            }
        }
        // One capture spans both fixtures, so its lines are thrown away here to keep them from
        // piling up.
        quiet.lines.clear();
    }
    EXPECT_GT(whole, 0);
}

}  // namespace
