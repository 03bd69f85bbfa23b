/*
 * Reads a scene file and keeps what the tests want to ask about it. readGameFile puts a recording
 * loader behind the custom class names, runs a reader, and hands back the root and its player with
 * a reference held on each. The queries then search the player's sequences or walk the node tree,
 * answering from whatever the read left there. The fixture's SetUp must come first, since reading
 * uses the director's window size and the resource root, and queries belong before release.
 */
#include "GameFiles.h"

#include "engine/core/AutoreleasePool.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scenefile/CCBKeyframe.h"
#include "engine/scenefile/CCBSequence.h"
#include "engine/scenefile/CCBSequenceProperty.h"
#include "support/GLCallLog.h"

namespace gamefiles {

using engine::scenefile::CCBReader;

// A root whose init fails was not yet autoreleased, so it is deleted directly. A successful one
// belongs to the current pool, and a caller that needs it past the next clear must retain it.
RecordingRoot* RecordingRoot::create() {
    auto* root = new RecordingRoot();
    if (!root->init()) {
        delete root;
        return nullptr;
    }
    root->autorelease();
    return root;
}

bool RecordingRoot::onAssignCCBMemberVariable(engine::Ref* target, const std::string& name, engine::Node* node) {
    members.insert(name);
    return true;
}

engine::scenefile::MenuHandler RecordingRoot::resolveMenuItemSelector(engine::Ref* target, const std::string& name) {
    selectors.insert(name);
    // An empty but real handler is returned, so a name counts as resolved whatever it is; a test
    // compares the recorded names afterwards.
    return engine::scenefile::menuHandler(&RecordingRoot::onMenu);
}

engine::scenefile::CallFuncHandler RecordingRoot::resolveCallFuncSelector(engine::Ref* target,
                                                                          const std::string& name) {
    selectors.insert(name);
    return engine::scenefile::callFuncHandler(&RecordingRoot::onCallFunc);
}

engine::scenefile::ControlHandler RecordingRoot::resolveControlSelector(engine::Ref* target, const std::string& name) {
    selectors.insert(name);
    return engine::scenefile::controlHandler(&RecordingRoot::onControl);
}

namespace {

// Registered under a class name, this makes a RecordingRoot in place of the game's own class.
class RecordingLoader : public engine::scenefile::NodeLoader {
public:
    static RecordingLoader* create() {
        auto* loader = new RecordingLoader();
        loader->autorelease();
        return loader;
    }

protected:
    engine::Node* newNode(engine::Node*, CCBReader*) override { return RecordingRoot::create(); }
};

// Takes the first sequence of that name. Null covers both a missing player and an unknown name, so
// callers check just the result.
engine::scenefile::CCBSequence* sequenceNamed(engine::scenefile::CCBAnimationManager* player, const std::string& name) {
    if (player == nullptr) return nullptr;
    for (auto* sequence : player->getSequences()) {
        if (sequence->getName() == name) return sequence;
    }
    return nullptr;
}

}  // namespace

std::vector<std::string> customClassNames() {
    std::vector<std::string> names = {"stageLayer", "mainLayer", "mainLayerBack", "itemNode", "gimmickLayer"};
    for (int i = 0; i <= 10; ++i) {
        char name[16];
        // Two digits with a leading zero: charaNode00 to charaNode10, 11 characters and the
        // terminator, within the 16 bytes.
        std::snprintf(name, sizeof name, "charaNode%02d", i);
        names.emplace_back(name);
    }
    return names;
}

GameFile readGameFile(const std::string& file, const std::vector<std::string>& only) {
    auto* library = engine::scenefile::NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
    // The conditional yields a vector by value, which the loop keeps alive until it ends.
    for (const std::string& name : only.empty() ? customClassNames() : only) {
        library->registerNodeLoader(name, RecordingLoader::create());
    }
    auto* reader = new CCBReader(library);
    reader->autorelease();
    GameFile out;
    out.root = reader->readNodeGraphFromFile(file, nullptr, engine::Director::getInstance()->getWinSize());
    if (out.root != nullptr) {
        // The pool may drop the reader and the nodes at its next clear, so root and player each
        // get a reference that release gives back. recording is the same object as root and holds
        // none of its own.
        out.root->retain();
        out.recording = dynamic_cast<RecordingRoot*>(out.root);
        out.player = reader->getAnimationManager();
        if (out.player) out.player->retain();
    }
    return out;
}

std::set<std::string> GameFile::timelines() const {
    std::set<std::string> names;
    if (player == nullptr) return names;
    for (auto* sequence : player->getSequences()) names.insert(sequence->getName());
    return names;
}

std::vector<std::pair<float, std::string>> GameFile::callbacks(const std::string& timeline) const {
    std::vector<std::pair<float, std::string>> out;
    auto* sequence = sequenceNamed(player, timeline);
    if (sequence == nullptr || sequence->getCallbackChannel() == nullptr) return out;
    for (auto* keyframe : sequence->getCallbackChannel()->getKeyframes()) {
        // The callback name is the first item of the keyframe's value; a keyframe with an empty
        // list is skipped.
        const auto& value = keyframe->getValue().asValueVector();
        if (!value.empty()) out.emplace_back(keyframe->getTime(), value[0].asString());
    }
    return out;
}

float GameFile::duration(const std::string& timeline) const {
    auto* sequence = sequenceNamed(player, timeline);
    // -1 marks an unknown timeline, which keeps it apart from one of zero length.
    return sequence ? sequence->getDuration() : -1.0f;
}

std::set<int> GameFile::tags() const {
    std::set<int> out;
    if (root == nullptr) return out;
    visit(root, [&out](engine::Node* node) {
        if (node->getTag() != -1) out.insert(node->getTag());
    });
    return out;
}

void GameFile::release() {
    if (root) {
        // cleanup runs while the reference is still held. Both pointers are nulled, so a second
        // call does nothing.
        root->cleanup();
        root->release();
        root = nullptr;
    }
    if (player) {
        player->release();
        player = nullptr;
    }
}

// Recurses depth first. The callback must not add or remove children of a node whose list is being
// walked.
void visit(engine::Node* node, const std::function<void(engine::Node*)>& f) {
    f(node);
    for (engine::Node* child : node->getChildren()) visit(child, f);
}

void GameDirectorTest::SetUp() {
    testing_support::GLCallLog::stop();
    // Set before the assertion, because gtest still runs TearDown after a fatal failure in SetUp,
    // and TearDown uses this pointer.
    director = engine::Director::getInstance();
    engine::GLView* view = engine::GLView::createHeadless(640, 1136);
    ASSERT_NE(view, nullptr);
    director->setOpenGLView(view);
    static_cast<engine::FileUtilsLinux*>(engine::FileUtils::getInstance())
        ->setResourceRoot(std::string(GAME_RESOURCES) + "/");
}

void GameDirectorTest::TearDown() {
    // Autoreleased objects go while the director is still up. The tick after end gives it a turn
    // to shut down, and the second clear takes what that turn autoreleased.
    engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
    director->end();
    stepper.tickWithoutTime();
    engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

}  // namespace gamefiles
