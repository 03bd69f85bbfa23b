#pragma once

// Small dialogue files written by the tests, and an owner that writes down
// what a dialogue box or a close-up tells it.

#include <string>
#include <vector>

#include "engine/core/FileUtils.h"
#include "engine/core/Macros.h"
#include "engine/core/Value.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "support/game/GameDriver.h"

namespace talk_fixture {

using engine::Value;
using engine::ValueMap;

// A character dictionary of a line.
inline Value character(int position, int type, int startAction = 0, int endAction = 0, int illust = 1) {
    return Value(ValueMap{{"position", Value(position)},
                          {"characterType", Value(type)},
                          {"illustType", Value(illust)},
                          {"actionStartType", Value(startAction)},
                          {"actionEndType", Value(endAction)}});
}

// A sound dictionary: music (when given) and an effect.
inline Value sound(int se, bool bgmFlag = false, int bgmType = 0) {
    ValueMap cue{{"se", Value(se)}};
    if (bgmFlag || bgmType != 0) cue["bgm"] = Value(ValueMap{{"flag", Value(bgmFlag)}, {"type", Value(bgmType)}});
    return Value(std::move(cue));
}

// A talk: "characterDic" by slot and "serifDic" by line number, both
// written as the files write them (decimal keys from 1).
inline Value talk(const std::vector<int>& characters, const std::vector<ValueMap>& lines) {
    ValueMap result;
    if (!characters.empty()) {
        ValueMap slots;
        for (std::size_t i = 0; i < characters.size(); ++i) slots[std::to_string(i + 1)] = Value(characters[i]);
        result["characterDic"] = Value(std::move(slots));
    }
    ValueMap serifs;
    for (std::size_t i = 0; i < lines.size(); ++i) serifs[std::to_string(i + 1)] = Value(lines[i]);
    result["serifDic"] = Value(std::move(serifs));
    return Value(std::move(result));
}

// Writes the dialogue file; its full path.
inline std::string writeFile(const std::string& folder, const std::string& name, const ValueMap& root) {
    const std::string path = folder + name;
    engine::FileUtils::getInstance()->writeToFile(root, path);
    return path;
}

// Hears a box's or a close-up's reports, in order.
class TalkOwner : public engine::Layer {
public:
    ENGINE_CREATE_FUNC(TalkOwner)
    void lineStart(engine::Node*) { heard.push_back("line start"); }
    void lineEnd(engine::Node*) { heard.push_back("line end"); }
    void talkEnd(engine::Node*) { heard.push_back("talk end"); }
    void opened(engine::Node*) { heard.push_back("open"); }
    void closed(engine::Node*) { heard.push_back("close"); }
    int count(const std::string& report) const {
        int n = 0;
        for (const std::string& one : heard) n += one == report ? 1 : 0;
        return n;
    }
    std::vector<std::string> heard;
};

// A game test whose running scene holds one owner.
class OwnerTest : public testing_support::GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        owner = TalkOwner::create();
        auto* scene = engine::Scene::create();
        scene->addChild(owner);
        driver->runScene(scene);
    }

    TalkOwner* owner = nullptr;
};

}  // namespace talk_fixture
