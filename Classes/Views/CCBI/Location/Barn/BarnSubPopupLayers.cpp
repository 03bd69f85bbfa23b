/*
 * Plays the timelines of three close-ups, each tied to its notifications by a table of its own.
 * The first builds its file name from the stage, the second is given a file by its caller, and the
 * third always uses the same one. Methods that take a sender serve both as notification selectors
 * and as direct calls; the "After" methods are for direct calls only. No progress is stored here,
 * so the caller has to pick the right restoring method after creating a close-up.
 */
#include "Classes/Views/CCBI/Location/Barn/BarnSubPopupLayers.h"

#include <string>

#include "Classes/Common/Autoreleased.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

namespace Barn {

namespace {

// The box: the lid in every stage that shows it, and what lies inside in
// stages 1 and 3.
const common::StageObserver kBoxObservers[] = {
    {1, "S01BarnGetQuorvane", engine::notificationSelector(&BarnSubPopup01Layer::__callGetQuorvaneTimeline)},
    {1, "S01BarnTapFuta", engine::notificationSelector(&BarnSubPopup01Layer::__callTapFutaTimeline)},
    {2, "S02BarnTapFuta", engine::notificationSelector(&BarnSubPopup01Layer::__callTapFutaTimeline)},
    {3, "S03BarnGetTotte", engine::notificationSelector(&BarnSubPopup01Layer::__callGetTotteTimeline)},
    {3, "S03BarnTapFuta", engine::notificationSelector(&BarnSubPopup01Layer::__callTapFutaTimeline)},
    {4, "S04BarnTapFuta", engine::notificationSelector(&BarnSubPopup01Layer::__callTapFutaTimeline)},
    {5, "S05BarnTapFuta", engine::notificationSelector(&BarnSubPopup01Layer::__callTapFutaTimeline)},
    {6, "S06BarnTapFuta", engine::notificationSelector(&BarnSubPopup01Layer::__callTapFutaTimeline)},
    {7, "S07BarnTapFuta", engine::notificationSelector(&BarnSubPopup01Layer::__callTapFutaTimeline)},
};

// Only stage 3 changes this close-up by notification; in stages 4 and 7
// the script alone sets its state.
const common::StageObserver kChosenFileObservers[] = {
    {3, "S03BarnSetTotte", engine::notificationSelector(&BarnSubPopup02Layer::__callSetTotteTimeline)},
    {3, "S03BarnGetOmotya", engine::notificationSelector(&BarnSubPopup02Layer::__callGetOmotyaTimeline)},
};

// These rows are not tied to a stage, unlike those of the other two tables; the notification names
// alone tell the papers apart.
const common::StageObserver kPaperObservers[] = {
    {common::kEveryStage, "S04BarnTapPaper01",
     engine::notificationSelector(&BarnSubPopup04Layer::__callTapPaper01Timeline)},
    {common::kEveryStage, "S04BarnTapPaper02",
     engine::notificationSelector(&BarnSubPopup04Layer::__callTapPaper02Timeline)},
    {common::kEveryStage, "S04BarnTapPaper03",
     engine::notificationSelector(&BarnSubPopup04Layer::__callTapPaper03Timeline)},
};

}  // namespace

// The table covers all the stages at once, so one class serves each stage's box; a new stage needs
// its own row here as well as its own scene file.
BarnSubPopup01Layer::BarnSubPopup01Layer() : BarnCloseUp("BarnSubPopup01Layer", kBoxObservers) {}

BarnSubPopup01Layer* BarnSubPopup01Layer::create(int priority) {
    auto* closeUp = new BarnSubPopup01Layer();
    return common::autoreleasedIf(closeUp, closeUp->init(priority));
}

bool BarnSubPopup01Layer::initAsDetail() {
    engine::logTrace("BarnSubPopup01Layer::initAsDetail");
    // The stage is padded to two digits: stage 3 reads "sub001Stage03Popup01.ccbi". A stage that
    // uses this close-up must have a file of that name.
    const std::string file = engine::formatString("CCB/Games/Location/Barn/sub001Stage%02dPopup01.ccbi", getStageTag());
    // The result of the load is passed on, so a file that cannot be read makes the initialisation
    // fail.
    return loadCCBFile(file.c_str());
}

// The sender is ignored, which is why a script may call this with no argument and get the same
// result as the notification.
void BarnSubPopup01Layer::__callTapFutaTimeline(engine::Ref*) { runTimeline("TapFuta"); }
void BarnSubPopup01Layer::__callGetQuorvaneTimeline(engine::Ref*) { runTimeline("GetQuorvane"); }
void BarnSubPopup01Layer::__callGetTotteTimeline(engine::Ref*) { runTimeline("GetTotte"); }
// Restores the state that "TapFuta" leads to through a separate timeline, so the two names must
// both exist in the scene file.
void BarnSubPopup01Layer::__callTapFutaAfterTimeline() { runTimeline("TapFutaAfter"); }
void BarnSubPopup01Layer::__callGetQuorvaneAfterTimeline() { runTimeline("GetQuorvaneAfter"); }
void BarnSubPopup01Layer::__callGetTotteAfterTimeline() { runTimeline("GetTotteAfter"); }

BarnSubPopup02Layer::BarnSubPopup02Layer() : BarnCloseUp("BarnSubPopup02Layer", kChosenFileObservers) {}

BarnSubPopup02Layer* BarnSubPopup02Layer::create(const char* file, int priority) {
    auto* closeUp = new BarnSubPopup02Layer();
    // A null file is caught before initAsCCBFile is called. The caller names the file, so it must
    // also fit the timelines run below.
    return common::autoreleasedIf(closeUp, file != nullptr && closeUp->initAsCCBFile(file, priority));
}

// Has nothing to load, because create already passed the file to initAsCCBFile; returning false
// here would report a failure.
bool BarnSubPopup02Layer::initAsDetail() {
    engine::logTrace("BarnSubPopup02Layer::initAsDetail");
    return true;
}

void BarnSubPopup02Layer::__callSetTotteTimeline(engine::Ref*) { runTimeline("SetTotte"); }
void BarnSubPopup02Layer::__callGetOmotyaTimeline(engine::Ref*) { runTimeline("GetOmotya"); }
// Not listed in the observer table, so it runs only when a script calls it.
void BarnSubPopup02Layer::__callSetTotteAfterTimeline() { runTimeline("SetTotteAfter"); }
void BarnSubPopup02Layer::__callGetOmotyaAfterTimeline() { runTimeline("GetOmotyaAfter"); }

// The scene file is fixed here and handed to the base, so this class needs no initAsDetail of its
// own.
BarnSubPopup04Layer::BarnSubPopup04Layer()
    : LocationCloseUp("BarnSubPopup04Layer", "CCB/Games/Location/Barn/sub001Stage04Popup04.ccbi", kPaperObservers) {}

BarnSubPopup04Layer* BarnSubPopup04Layer::create(int priority) {
    auto* closeUp = new BarnSubPopup04Layer();
    return common::autoreleasedIf(closeUp, closeUp->init(priority));
}

void BarnSubPopup04Layer::__callTapPaper01Timeline(engine::Ref*) { runTimeline("TapPaper01"); }
void BarnSubPopup04Layer::__callTapPaper02Timeline(engine::Ref*) { runTimeline("TapPaper02"); }
// The third paper has only this timeline and no "After" method to restore it.
void BarnSubPopup04Layer::__callTapPaper03Timeline(engine::Ref*) { runTimeline("TapPaper03"); }
void BarnSubPopup04Layer::__callTapPaper01AfterTimeline() { runTimeline("TapPaper01After"); }
void BarnSubPopup04Layer::__callTapPaper02AfterTimeline() { runTimeline("TapPaper02After"); }

}  // namespace Barn
