/*
 * Turns a scene described in memory into a file, has CCBReader load it and leaves the result in
 * nodes a test can question. The free functions build the description, writeDocument serialises it
 * into the test's own folder, and read loads it through the library in which SetUp registered the
 * two test loaders. BoundNode and CallbackNode then hold whatever the reader offered or handed
 * over. Every tree read through the fixture is retained in trees until dropTrees, which must run
 * while the director still exists. Readers are only autoreleased, so a pointer to one is good
 * until the pool is next cleared.
 */
#pragma once

// Scene files for the reader tests, built with our writer (or by hand where
// the bytes themselves are the point), written into a temporary resource
// folder, plus loaders and a game-like node that records what the reader
// binds to it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/core/FileUtils.h"
#include "engine/core/Log.h"
#include "engine/platform/linux/FileUtilsLinux.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Node.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBFile.h"
#include "engine/scenefile/CCBMemberVariableAssigner.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/CCBSelectorResolver.h"
#include "engine/scenefile/NodeLoader.h"
#include "engine/scenefile/NodeLoaderLibrary.h"
#include "engine/scenefile/NodeLoaderListener.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteFrame.h"
#include "support/FrameStepper.h"
#include "support/LogCapture.h"
#include "tools/scenewriter/SceneWriter.h"

namespace reader_test {

namespace sw = scenewriter;
using engine::Node;
using engine::Ref;
using engine::scenefile::CCBReader;

// The type decides how the value is written, so the value must hold the matching kind: a TypedVec2
// for a position, an std::uint8_t for a byte. Platform 0 is not tied to any platform.
inline sw::Property prop(sw::PropertyType type, const std::string& name, sw::Value value, std::uint8_t platform = 0) {
    sw::Property property;
    property.type = type;
    property.name = name;
    property.value = std::move(value);
    property.platform = platform;
    return property;
}

inline sw::Node node(const std::string& className, std::vector<sw::Property> properties = {},
                     std::vector<sw::Node> children = {}) {
    return sw::makeNode(className, std::move(properties), std::move(children));
}

// Works on its own copy and returns it, so it can wrap a node() call in the middle of a child
// list.
inline sw::Node member(sw::Node target, sw::TargetType type, const std::string& name) {
    target.memberTarget = type;
    target.memberName = name;
    return target;
}

// An embedded-file placeholder naming another scene file.
inline sw::Node embed(const std::string& file, std::vector<sw::Property> properties = {}) {
    // The file name goes in front of the caller's properties, so it comes first in the written
    // placeholder.
    properties.insert(properties.begin(), prop(sw::PropertyType::SubFile, "ccbFile", std::string(file)));
    return node("CCBFile", std::move(properties));
}

inline sw::Document document(sw::Node root) {
    sw::Document doc;
    doc.root = std::move(root);
    return doc;
}

// A game class bound to a scene file: takes members and custom properties by
// name, resolves the callbacks it knows, and records everything it is told.
class BoundNode : public Node,
                  public engine::scenefile::CCBMemberVariableAssigner,
                  public engine::scenefile::CCBSelectorResolver,
                  public engine::scenefile::NodeLoaderListener {
public:
    // The node starts out owned by the pool alone. It lives until the pool is cleared unless a
    // parent or keep() retains it.
    static BoundNode* create() {
        auto* node = new BoundNode();
        node->init();
        node->autorelease();
        return node;
    }
    BoundNode() { ++alive; }
    ~BoundNode() override { --alive; }
    // How many exist: a failed read must leave none behind.
    static inline int alive = 0;

    // Returning false tells the reader that the binding was not taken, and it then tries its own
    // assigner. The name is noted before the decision, so refused offers can be checked too.
    bool onAssignCCBMemberVariable(Ref* target, const std::string& name, Node* node) override {
        offeredMembers.push_back(name);
        // rfind with position 0 is a prefix test: "refusedByRoot" is turned down, "mSprite" is
        // not. An offer for another target is refused as well, which is what happens when this
        // node serves as the reader's fallback.
        if (target != this || name.rfind("refused", 0) == 0) return false;
        members[name] = node;
        return true;
    }
    // Accepts any name for any target; a second value for the same name replaces the first, which
    // is how an override becomes visible.
    bool assignCustomProperty(Ref* target, const std::string& name, const engine::Value& value) override {
        customProperties[name] = value;
        return true;
    }
    // Returns only the method, not the object to call it on. Null means the name or target is not
    // known here, and the reader may then ask its own resolver.
    engine::scenefile::MenuHandler resolveMenuItemSelector(Ref* target, const std::string& name) override {
        if (resolves(target) && name == "onMenu") return engine::scenefile::menuHandler(&BoundNode::onMenu);
        return nullptr;
    }
    engine::scenefile::CallFuncHandler resolveCallFuncSelector(Ref* target, const std::string& name) override {
        if (resolves(target) && name == "onTimeline") return engine::scenefile::callFuncHandler(&BoundNode::onTimeline);
        return nullptr;
    }
    engine::scenefile::ControlHandler resolveControlSelector(Ref* target, const std::string& name) override {
        if (resolves(target) && name == "onControl") return engine::scenefile::controlHandler(&BoundNode::onControl);
        return nullptr;
    }
    void notifyNodeLoaded(Node* node, engine::scenefile::NodeLoader* loader) override { ++loadedNotices; }

    // A reader's own resolver answers for other targets too.
    bool resolves(Ref* target) const { return target == this || resolvesForOthers; }
    void onMenu(Ref* sender) { ++menuCalls; }
    void onTimeline(Node* node) { ++timelineCalls; }
    void onControl(Ref* sender, engine::extension::ControlEvent event) {
        lastControlEvent = static_cast<unsigned>(event);
    }

    // Plain pointers without a reference: they are valid only as long as the tree that contains
    // the nodes.
    std::map<std::string, Node*> members;
    std::vector<std::string> offeredMembers;
    std::map<std::string, engine::Value> customProperties;
    bool resolvesForOthers = false;
    int loadedNotices = 0;
    int menuCalls = 0;
    int timelineCalls = 0;
    unsigned int lastControlEvent = 0;
};

class BoundNodeLoader : public engine::scenefile::NodeLoader {
public:
    static BoundNodeLoader* create() {
        auto* loader = new BoundNodeLoader();
        loader->autorelease();
        return loader;
    }

protected:
    // Only the creation differs from a plain node. Property handling is inherited, so names
    // NodeLoader does not know reach assignCustomProperty.
    Node* newNode(Node*, CCBReader*) override { return BoundNode::create(); }
};

// Records the callbacks a node is handed, as a menu item or control would.
class CallbackNode : public Node {
public:
    static CallbackNode* create() {
        auto* node = new CallbackNode();
        node->init();
        node->autorelease();
        return node;
    }
    engine::scenefile::MenuCallback menu;
    engine::scenefile::ControlCallback control;
    bool sawMenu = false, sawControl = false;
};

class CallbackNodeLoader : public engine::scenefile::NodeLoader {
public:
    static CallbackNodeLoader* create() {
        auto* loader = new CallbackNodeLoader();
        loader->autorelease();
        return loader;
    }

protected:
    Node* newNode(Node*, CCBReader*) override { return CallbackNode::create(); }
    // Stores the callback even when it is empty and sets sawMenu, so a test can tell an unresolved
    // callback from one that was never delivered. Names other than "block" go to the base loader.
    // The cast holds because newNode creates nothing but CallbackNode.
    void applyPropertyMenuCallback(Node* node, Node* parent, const std::string& name,
                                   const engine::scenefile::MenuCallback& callback, CCBReader* reader) override {
        if (name != "block") return NodeLoader::applyPropertyMenuCallback(node, parent, name, callback, reader);
        static_cast<CallbackNode*>(node)->menu = callback;
        static_cast<CallbackNode*>(node)->sawMenu = true;
    }
    void applyPropertyControlCallback(Node* node, Node* parent, const std::string& name,
                                      const engine::scenefile::ControlCallback& callback, CCBReader* reader) override {
        if (name != "ccControl") return NodeLoader::applyPropertyControlCallback(node, parent, name, callback, reader);
        static_cast<CallbackNode*>(node)->control = callback;
        static_cast<CallbackNode*>(node)->sawControl = true;
    }
};

using testing_support::LogCapture;

// A director with a small headless view, a resource folder of its own and a
// library with the test loaders.
class ReaderFixture : public ::testing::Test {
protected:
    static constexpr float kWinWidth = 320;
    static constexpr float kWinHeight = 480;

    void SetUp() override {
        // Must be a writable array: mkdtemp replaces the X characters in place with the name of
        // the folder it made.
        char pattern[] = "/tmp/scenefile_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The slash matters, as file names are appended to dir directly.
        dir = std::string(pattern) + "/";
        director = engine::Director::getInstance();
        engine::GLView* view =
            engine::GLView::createHeadless(static_cast<int>(kWinWidth), static_cast<int>(kWinHeight));
        ASSERT_NE(view, nullptr);
        director->setOpenGLView(view);
        static_cast<engine::FileUtilsLinux*>(engine::FileUtils::getInstance())->setResourceRoot(dir);
        library = engine::scenefile::NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
        // The fixture's own reference, given back in TearDown. It keeps the library through tests
        // that clear the pool halfway.
        library->retain();
        library->registerNodeLoader("BoundNode", BoundNodeLoader::create());
        library->registerNodeLoader("CallbackNode", CallbackNodeLoader::create());
    }
    void TearDown() override {
        // The trees go first, while the director is still there for their cleanup. The pool is
        // cleared before the director ends and again after the extra step, so that objects
        // autoreleased in between are freed as well.
        dropTrees();
        library->release();
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        director->end();
        stepper.tickWithoutTime();
        engine::ReleasePoolStack::getInstance()->getCurrentPool()->clear();
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        std::filesystem::remove_all(dir, ignored);
    }

    void writeFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // Lets a name contain folders, as in "Parts/inner.ccbi"; folders that already exist are no
        // error.
        std::filesystem::create_directories(std::filesystem::path(dir + name).parent_path());
        // Truncates an earlier file of that name. The stream closes at the end of the function, so
        // the bytes are on disk before a test reads them; an empty vector leaves an empty file.
        std::ofstream out(dir + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void writeDocument(const std::string& name, const sw::Document& doc) { writeFile(name, sw::serialise(doc)); }

    // A reader without owner or helpers, as the game makes them.
    CCBReader* newReader() {
        auto* reader = new CCBReader(library);
        reader->autorelease();
        return reader;
    }
    // Uses a new reader for each call and does not return it. A test that needs the reader's
    // manager or recorded lists calls newReader() and keeps the pointer.
    Node* read(const std::string& name, Ref* owner = nullptr) {
        return keep(newReader()->readNodeGraphFromFile(name, owner, engine::Size(kWinWidth, kWinHeight)));
    }
    // Loads from memory without a file name or an owner. A caller passes its own reader when it
    // wants to examine it afterwards.
    Node* readBytes(const std::vector<std::uint8_t>& bytes, CCBReader* reader = nullptr) {
        engine::Data data;
        data.copy(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        if (!reader) reader = newReader();
        return keep(reader->readFromData(data, nullptr, engine::Size(kWinWidth, kWinHeight)));
    }

    // A tree read here is never put on stage, so nothing would stop its
    // timelines, whose running actions hold the nodes: every read tree is
    // kept and cleaned up at the end, as a scene does when it removes one.
    Node* keep(Node* root) {
        if (root) {
            // One reference per entry in trees, so the tree outlives a clearing of the pool and
            // pointers to its nodes stay good until dropTrees.
            root->retain();
            trees.push_back(root);
        }
        return root;
    }
    void dropTrees() {
        for (Node* root : trees) {
            root->cleanup();
            root->release();
        }
        // Emptied so that a second call does nothing: a test may drop its trees early, and
        // TearDown calls this again.
        trees.clear();
    }
    std::vector<Node*> trees;

    std::string dir;
    engine::Director* director = nullptr;
    engine::scenefile::NodeLoaderLibrary* library = nullptr;
    testing_support::FrameStepper stepper{1.0 / 60};
};

}  // namespace reader_test
