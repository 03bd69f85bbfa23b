/*
 * Ties the names used in the story's scene files to fields and callbacks of their root classes. A
 * keyframe callback reaches the root's own method, which passes the node on to the handler set by
 * the owner.
 */
#include "Classes/Views/CCBI/Scenario/CCBScenario.h"

#include "engine/sprites/Sprite.h"
#include "engine/text/Label.h"

namespace Scenario {

CCBScenario::CCBScenario() : SceneFileRoot("CCBScenario") {
    bindMember("textLayer", &textLayer);
    // These strings must match the callback names in the files exactly; the three stay separate so
    // that the owner can tell a page's start, its end and the last page's end apart.
    bindCallFunc("callbackAnimeStart", &CCBScenario::__AnimeEndCallBackStart);
    bindCallFunc("callbackAnimeEnd", &CCBScenario::__AnimeEndCallBackEnd);
    bindCallFunc("callbackAnimeAllEnd", &CCBScenario::__AnimeEndCallBackAllEnd);
}

void CCBScenario::__AnimeEndCallBackStart(engine::Node* node) {
    _start.callOrLog(node, "__AnimeEndCallBackStart:: non _handler");
}

void CCBScenario::__AnimeEndCallBackEnd(engine::Node* node) {
    _end.callOrLog(node, "__AnimeEndCallBackEnd:: non _handler");
}

void CCBScenario::__AnimeEndCallBackAllEnd(engine::Node* node) {
    _allEnd.callOrLog(node, "__AnimeEndCallBackAllEnd:: non _handler");
}

CCBScenarioText::CCBScenarioText() : SceneFileRoot("CCBScenarioText") {
    bindMember("Label001", &Label001);
    bindMember("Label002", &Label002);
    bindMember("Label003", &Label003);
    bindMember("nextAllow", &nextAllow);
    // All four names lead to one method, so the handler gets the node but not which row's callback
    // fired.
    for (const char* name : {"callbackLabel001", "callbackLabel002", "callbackLabel003", "callbackLabel"}) {
        bindCallFunc(name, &CCBScenarioText::__AnimeEndCallBack);
    }
}

void CCBScenarioText::__AnimeEndCallBack(engine::Node* node) {
    _labelEnd.callOrLog(node, "__AnimeEndCallBack:: non _handler");
}

CCBArrow::CCBArrow() : SceneFileRoot("CCBArrow") { bindMember("tapArrow", &tapArrow); }

}  // namespace Scenario
