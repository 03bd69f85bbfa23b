/*
 * Wraps the strip read from its scene file in a layer that takes over the strip's size and anchor,
 * and turns a count into the name of a strip timeline. The strip is added under a fixed tag and
 * looked up by it on each call, so the header stores no pointer to it.
 */
#include "Classes/Views/CCBI/Location/CastleOfWitch/QuizHeader.h"

#include <string>

#include "Classes/Common/ChildOfClass.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

namespace CastleOfWitch {

bool QuizHeader::init() {
    if (!engine::Layer::init()) return false;
    CCBCOWLever* strip = readCastleFile<CCBCOWLever>("CCB/Games/Location/CastleOfWitch/QuizuHeaderItem.ccbi",
                                                     "itemNode", "QuizHeader::init");
    if (strip == nullptr) return false;
    addChild(strip, kStripTag, kStripTag);
    // The owner places the header as it places the strip's own corner.
    setIgnoreAnchorPointForPosition(false);
    setContentSize(strip->getContentSize());
    setAnchorPoint(strip->getAnchorPoint());
    return true;
}

CCBCOWLever* QuizHeader::getStrip() const { return common::childOfClass<CCBCOWLever>(this, kStripTag, "QuizHeader"); }

// The two-digit format must match the file's timeline names: a count of 3 runs "SetNg03".
void QuizHeader::setNg(int count) {
    if (count > kMostMarks) return;
    const std::string name = engine::formatString("SetNg%02d", count);
    engine::log("objectString.c_str() [%s]", name.c_str());
    if (CCBCOWLever* strip = getStrip()) strip->runTimeline(name);
}

}  // namespace CastleOfWitch
