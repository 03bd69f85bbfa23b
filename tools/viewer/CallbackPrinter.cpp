/*
 * Prints the names a scene file binds to, in place of running real handlers. Menu and control
 * names are remembered while being resolved and then turned into a CallbackLine by
 * takeLastResolved, whereas timeline callbacks are bound in one pass over the finished node tree.
 * Every CallbackLine is held by the printer's _lines, so the printer must outlive whatever can
 * still fire them.
 */
#include "tools/viewer/CallbackPrinter.h"

#include "engine/actions/ActionInstant.h"
#include "engine/scene/Node.h"
#include "engine/scenefile/CCBAnimationManager.h"
#include "engine/scenefile/CCBKeyframe.h"
#include "engine/scenefile/CCBSequence.h"
#include "engine/scenefile/CCBSequenceProperty.h"
#include "engine/widgets/Control.h"

namespace sceneviewer {

using engine::Node;
using engine::Ref;
using engine::scenefile::CCBAnimationManager;

namespace {

// Walks the tree parent first. A node whose user object is missing or of another type adds
// nothing, but its children are still visited.
void collectManagers(Node* node, std::vector<CCBAnimationManager*>& managers) {
    if (auto* manager = dynamic_cast<CCBAnimationManager*>(node->getUserObject())) managers.push_back(manager);
    for (Node* child : node->getChildren()) collectManagers(child, managers);
}

}  // namespace

void CallbackLine::print() const {
    std::fprintf(_out, "callback %s\n", _name.c_str());
    // Flushed per line so that each callback shows as it fires, even when the output is a pipe or
    // a file.
    std::fflush(_out);
}

engine::scenefile::MenuHandler CallbackPrinter::resolveMenuItemSelector(Ref* target, const std::string& name) {
    // Only the latest name is kept, so takeLastResolved has to be called before the next name is
    // resolved. The returned handler is a non-null placeholder.
    _lastResolved = name;
    return engine::scenefile::menuHandler(&CallbackPrinter::unused);
}

engine::scenefile::CallFuncHandler CallbackPrinter::resolveCallFuncSelector(Ref* target, const std::string& name) {
    // Timeline callbacks are bound by bindTimelineCallbacks.
    return nullptr;
}

engine::scenefile::ControlHandler CallbackPrinter::resolveControlSelector(Ref* target, const std::string& name) {
    _lastResolved = name;
    return engine::extension::controlHandler(&CallbackPrinter::unusedControl);
}

bool CallbackPrinter::onAssignCCBMemberVariable(Ref* target, const std::string& name, Node* node) {
    std::fprintf(_out, "member %s\n", name.c_str());
    return true;
}

bool CallbackPrinter::assignCustomProperty(Ref* target, const std::string& name, const engine::Value& value) {
    std::fprintf(_out, "property %s = %s\n", name.c_str(), value.asString().c_str());
    return true;
}

CallbackLine* CallbackPrinter::takeLastResolved() {
    auto* line = new CallbackLine(_lastResolved, _out);
    _lines.pushBack(line);
    // Gives up the reference from new, leaving _lines as the owner; the returned pointer is
    // borrowed.
    line->release();
    return line;
}

void CallbackPrinter::bindTimelineCallbacks(Node* root) {
    std::vector<CCBAnimationManager*> managers;
    collectManagers(root, managers);
    for (CCBAnimationManager* manager : managers) {
        for (engine::scenefile::CCBSequence* sequence : manager->getSequences()) {
            engine::scenefile::CCBSequenceProperty* channel = sequence->getCallbackChannel();
            if (!channel) continue;
            for (engine::scenefile::CCBKeyframe* keyframe : channel->getKeyframes()) {
                const engine::Value& value = keyframe->getValue();
                // A usable keyframe value is a list with the callback name first and the target
                // type second; other shapes are skipped.
                if (value.getType() != engine::Value::Type::VECTOR || value.asValueVector().size() < 2) continue;
                const std::string name = value.asValueVector()[0].asString();
                const int targetType = value.asValueVector()[1].asInt();
                // The timeline player calls back the document root (1) or
                // the owner (2) by a name; anything else reaches nobody.
                if (name.empty() || (targetType != 1 && targetType != 2)) continue;
                auto* line = new CallbackLine(name, _out);
                _lines.pushBack(line);
                line->release();
                // The key joins target type and name, so a callback "onStart" on the owner is
                // stored as "2:onStart". A name used by several keyframes gives the same key each
                // time, and any of its lines prints the same text. The lambda holds a bare pointer
                // that _lines keeps valid.
                manager->setCallFunc(engine::CallFunc::create([line]() { line->print(); }),
                                     std::to_string(targetType) + ":" + name);
            }
        }
        // The player then takes the callbacks from the table above, for
        // documents bound to the root and to the owner alike.
        manager->setScriptControlled(true);
        // An id of -1 means no auto-play. Restarting comes after the table is filled, so callbacks
        // at the very start of the timeline find their printing lines.
        if (manager->getAutoPlaySequenceId() != -1)
            manager->runAnimationsForSequenceId(manager->getAutoPlaySequenceId());
    }
}

}  // namespace sceneviewer
