#pragma once

#include <cstdio>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"
#include "engine/scenefile/CCBMemberVariableAssigner.h"
#include "engine/scenefile/CCBSelectorResolver.h"

namespace engine {
class Node;
}

namespace sceneviewer {

// Prints one line per callback of a scene file as it fires:
//   callback NAME
class CallbackLine : public engine::Ref {
public:
    CallbackLine(std::string name, std::FILE* out) : _name(std::move(name)), _out(out) {}
    void print() const;
    // A control's target-action; the event is not part of the line.
    void onControl(engine::Ref* sender, engine::extension::ControlEvent event) { print(); }
    const std::string& getName() const { return _name; }

private:
    std::string _name;
    std::FILE* _out;
};

// Stands in for the game objects a scene file binds to: takes every member
// and custom property (printing "member NAME" and "property NAME = VALUE" as
// the file is read) and resolves every callback name. Be it the reader's
// owner or its resolver, it hands each name over to the viewer's printing
// loaders (ViewerLoaders.h), which turn it into a callback that prints the
// name.
class CallbackPrinter : public engine::Ref,
                        public engine::scenefile::CCBSelectorResolver,
                        public engine::scenefile::CCBMemberVariableAssigner {
public:
    explicit CallbackPrinter(std::FILE* out) : _out(out) {}

    engine::scenefile::MenuHandler resolveMenuItemSelector(engine::Ref* target, const std::string& name) override;
    engine::scenefile::CallFuncHandler resolveCallFuncSelector(engine::Ref* target, const std::string& name) override;
    engine::scenefile::ControlHandler resolveControlSelector(engine::Ref* target, const std::string& name) override;
    bool onAssignCCBMemberVariable(engine::Ref* target, const std::string& name, engine::Node* node) override;
    bool assignCustomProperty(engine::Ref* target, const std::string& name, const engine::Value& value) override;

    // A printing line for the name last resolved; kept as long as this
    // printer, since controls do not keep their targets.
    CallbackLine* takeLastResolved();
    // Runs each timeline callback of the tree's documents that the engine
    // would deliver (to the document root or the owner) as a printing line,
    // then restarts the documents' auto-play timelines (already
    // started by the reader) so that their callbacks print too.
    void bindTimelineCallbacks(engine::Node* root);

    std::FILE* out() const { return _out; }

private:
    // Never called: the printing loaders put a CallbackLine in place of
    // every resolved handler.
    void unused(engine::Ref* sender) {}
    void unusedControl(engine::Ref* sender, engine::extension::ControlEvent event) {}

    std::FILE* _out;
    std::string _lastResolved;
    engine::Vector<CallbackLine*> _lines;
};

}  // namespace sceneviewer
