#pragma once

// The three scene-file roots of a story screen: the story file (the
// pictures, the layer the text sits in and the page timelines), the text
// file (three rows of text, the "next" marker and the row timelines) and the
// tap arrow shown in the marker. The story scenes set the handlers; a
// callback that comes while none is set is logged and does nothing.

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"
#include "engine/scenefile/LayerLoader.h"

namespace engine {
class Label;
class Sprite;
}  // namespace engine

namespace Scenario {

// Root of "CCB/Games/Scenario/Prologue.ccbi" and of the ending files. Each
// page has a start timeline ending in "callbackAnimeStart" and an end
// timeline ending in "callbackAnimeEnd", or in "callbackAnimeAllEnd" on the
// last page.
class CCBScenario : public common::SceneFileRoot<engine::Layer> {
public:
    ENGINE_CREATE_FUNC(CCBScenario)

    void setAnimeStartCallBack(const common::NodeHandler& handler) { _start = handler; }
    void setAnimeEndCallBack(const common::NodeHandler& handler) { _end = handler; }
    void setAnimeAllEndCallBack(const common::NodeHandler& handler) { _allEnd = handler; }

    void __AnimeEndCallBackStart(engine::Node* node);
    void __AnimeEndCallBackEnd(engine::Node* node);
    void __AnimeEndCallBackAllEnd(engine::Node* node);

    // Where the text node sits.
    engine::Layer* textLayer = nullptr;

protected:
    CCBScenario();

private:
    common::NodeHandler _end;
    common::NodeHandler _start;
    common::NodeHandler _allEnd;
};

// Root of "CCB/Games/Scenario/ScenarioText.ccbi": the rows of a line, each
// revealed by its "readLabel%02d" timeline, and the "next" marker.
class CCBScenarioText : public common::SceneFileRoot<engine::Layer> {
public:
    ENGINE_CREATE_FUNC(CCBScenarioText)

    // The end of a row's reveal.
    void setAnimeEndCallBack(const common::NodeHandler& handler) { _labelEnd = handler; }
    void __AnimeEndCallBack(engine::Node* node);

    engine::Label* Label001 = nullptr;
    engine::Label* Label002 = nullptr;
    engine::Label* Label003 = nullptr;
    engine::Sprite* nextAllow = nullptr;

protected:
    CCBScenarioText();

private:
    common::NodeHandler _labelEnd;
};

// Root of "CCB/Common/TapArrow.ccbi": the bouncing arrow that asks for a tap.
class CCBArrow : public common::SceneFileRoot<engine::Layer> {
public:
    ENGINE_CREATE_FUNC(CCBArrow)

    engine::Sprite* tapArrow = nullptr;

protected:
    CCBArrow();
};

using CCBScenarioLoader = common::SceneFileRootLoader<CCBScenario, engine::scenefile::LayerLoader>;
using CCBScenarioTextLoader = common::SceneFileRootLoader<CCBScenarioText, engine::scenefile::LayerLoader>;
using CCBArrowLoader = common::SceneFileRootLoader<CCBArrow>;

}  // namespace Scenario
