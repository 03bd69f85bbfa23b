#pragma once

// The root node of one of the game's scene files: it hands the reader the
// handlers the file names, takes the member nodes the file binds to it and
// keeps the file's timeline player. Each concrete root says in its
// constructor which names it knows; everything else the file names is
// refused.
//
// A member bound to a node of the wrong class is refused with a log line
// naming it, and a member the file never gives stays null and is logged once
// the file is read: the code checks before use, so a damaged file costs a
// picture or a button, never the process.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Classes/Common/GameEvents.h"
#include "Classes/Common/Handler.h"
#include "engine/core/Log.h"
#include "engine/core/Macros.h"
#include "engine/core/RefPtr.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBMemberVariableAssigner.h"
#include "engine/scenefile/CCBSelectorResolver.h"
#include "engine/scenefile/NodeLoader.h"

namespace common {

// The named member nodes of a root, each with the slot it goes into.
class MemberTable {
public:
    // An optional member is not missed when the file lacks it.
    template <class T>
    void add(const std::string& name, T** slot, bool optional = false) {
        _entries.push_back(Entry{name, optional,
                                 [slot](engine::Node* node) {
                                     auto* typed = dynamic_cast<T*>(node);
                                     if (typed == nullptr) return false;
                                     *slot = typed;
                                     return true;
                                 },
                                 [slot] { return *slot != nullptr; }});
    }
    // Whether the name is one of the table's. A node of the member's class
    // is stored; any other is refused with a log line naming the member.
    bool assign(const char* owner, const std::string& name, engine::Node* node) const;
    // Logs every member still null: the file did not give it.
    void logMissing(const char* owner, const std::string& file) const;

private:
    struct Entry {
        std::string name;
        bool optional;
        std::function<bool(engine::Node*)> store;
        std::function<bool()> isSet;
    };
    std::vector<Entry> _entries;
};

template <class Base>
class SceneFileRoot : public Base,
                      public engine::scenefile::CCBSelectorResolver,
                      public engine::scenefile::CCBMemberVariableAssigner {
public:
    engine::scenefile::MenuHandler resolveMenuItemSelector(engine::Ref* target, const std::string& name) override {
        if (target != this) return nullptr;
        auto found = _menuNames.find(name);
        return found == _menuNames.end() ? nullptr : found->second;
    }
    engine::scenefile::CallFuncHandler resolveCallFuncSelector(engine::Ref* target, const std::string& name) override {
        if (target != this) return nullptr;
        auto found = _callFuncNames.find(name);
        return found == _callFuncNames.end() ? nullptr : found->second;
    }
    engine::scenefile::ControlHandler resolveControlSelector(engine::Ref*, const std::string&) override {
        return nullptr;
    }
    bool onAssignCCBMemberVariable(engine::Ref* target, const std::string& name, engine::Node* node) override {
        return target == this && _members.assign(_className, name, node);
    }
    bool assignCustomProperty(engine::Ref*, const std::string&, const engine::Value&) override { return false; }

    // The file's timeline player; retained. Null until given.
    void setAnimationManager(engine::scenefile::CCBAnimationManager* manager) { mAnimationManager = manager; }
    engine::scenefile::CCBAnimationManager* getAnimationManager() const { return mAnimationManager.get(); }
    // Runs one of the file's timelines by name; an unknown name is logged.
    bool runTimeline(const std::string& name) { return GameEvents::runTimeline(mAnimationManager.get(), name); }

    // The handler of the file's "menuSelector" items (in the roots that
    // offer that name).
    void setMenuSelector(const SenderHandler& handler) { _menuHandler = handler; }
    template <class T, class Owner>
    void setMenuSelector(T* target, void (Owner::*handler)(engine::Ref*)) {
        _menuHandler = SenderHandler(target, handler);
    }
    void __menuSelector(engine::Ref* sender) { _menuHandler.callOrLog(sender, _menuMissingText); }

    const char* className() const { return _className; }
    void logMissingMembers(const std::string& file) const { _members.logMissing(_className, file); }

protected:
    explicit SceneFileRoot(const char* className) : _className(className) {}
    ~SceneFileRoot() override = default;

    template <class T>
    void bindMember(const std::string& name, T** slot) {
        _members.add(name, slot);
    }
    template <class T>
    void bindOptionalMember(const std::string& name, T** slot) {
        _members.add(name, slot, true);
    }
    template <class T>
    void bindMenu(const std::string& name, void (T::*handler)(engine::Ref*)) {
        _menuNames[name] = engine::scenefile::menuHandler(handler);
    }
    template <class T>
    void bindCallFunc(const std::string& name, void (T::*handler)(engine::Node*)) {
        _callFuncNames[name] = engine::scenefile::callFuncHandler(handler);
    }
    // The usual "menuSelector" binding to __menuSelector.
    void bindMenuSelector() { bindMenu("menuSelector", &SceneFileRoot::__menuSelector); }
    // What __menuSelector logs when no handler is set (a few roots say it
    // in words of their own).
    void setMenuMissingText(const char* text) { _menuMissingText = text; }

    engine::RefPtr<engine::scenefile::CCBAnimationManager> mAnimationManager;

private:
    const char* _className;
    MemberTable _members;
    std::map<std::string, engine::scenefile::MenuHandler> _menuNames;
    std::map<std::string, engine::scenefile::CallFuncHandler> _callFuncNames;
    SenderHandler _menuHandler;
    const char* _menuMissingText = "__menuSelector:: non _handler";
};

// The loader of a root class: the reader makes the class's node for every
// node of the file registered under the loader's name. LoaderBase is the
// engine loader whose properties the root reads (a layer's for layers).
template <class Root, class LoaderBase = engine::scenefile::NodeLoader>
class SceneFileRootLoader : public LoaderBase {
public:
    static SceneFileRootLoader* loader() {
        auto* made = new SceneFileRootLoader();
        made->autorelease();
        return made;
    }

protected:
    engine::Node* newNode(engine::Node*, engine::scenefile::CCBReader*) override { return Root::create(); }
};

}  // namespace common
