#pragma once

// A stage script that only records what the common stage layer tells it,
// for tests of the stage layer itself.

#include <string>
#include <vector>

#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"

namespace testing_support {

class RecordingStage : public GamePlay::GamePlayLayerCommon {
public:
    // The stage layer of that stage, null when it cannot be made.
    static RecordingStage* create(int stage);

    void callBackOnEnterFinish() override { note("callBackOnEnterFinish"); }
    void callBackFadeOutLayer() override { note("callBackFadeOutLayer"); }
    void callBackFadeInLayer() override { note("callBackFadeInLayer"); }
    void callBackLayerItems(int location, int tag) override { note("items", location, tag); }
    void callBackLayerAnime(int location, int tag) override { note("anime", location, tag); }
    void callBackLayerOpen(int location, int tag) override { note("open", location, tag); }
    void callBackLayerClose(int location, int tag) override { note("close", location, tag); }
    void textLoadStart() override { note("textLoadStart"); }
    void textLoadEnd() override { note("textLoadEnd"); }
    void textAllLoadEnd() override { note("textAllLoadEnd"); }
    void callBackItemsOpen(int tag) override { note("itemsOpen", tag); }
    void callBackItemsClose(int tag) override { note("itemsClose", tag); }
    void callBackLocationChange(int location) override { note("location", location); }

    // Each callback as "name" or "name:a" or "name:a:b", in order.
    const std::vector<std::string>& calls() const { return _calls; }
    bool heard(const std::string& call) const;
    int count(const std::string& call) const;
    void clear() { _calls.clear(); }

    // Opens a sub-room or close-up the way the scripts do.
    using GamePlay::GamePlayLayerCommon::addScriptLayer;
    // The stage's end underway, as a script marks it before its last talk.
    void headForTheEnd() { _stageEnd = true; }
    // The fade to black that ends a stage, as the scripts start it.
    void fadeToTheEnd() {
        _stageEnd = true;
        fadeInLayer();
    }

private:
    RecordingStage() = default;
    void note(const std::string& name, int a = -1, int b = -1);

    std::vector<std::string> _calls;
};

}  // namespace testing_support
