#pragma once

// A stage for the locations' layers, sub-rooms and close-ups: an owner that
// stands for the stage layer and writes down what they report, and the
// steps a stage script takes with them (add a location layer, open a room,
// post names), through a running scene and the game driver.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Classes/Common/DataManager.h"
#include "Classes/Views/CCBI/Common/SubLayerBase.h"
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"
#include "engine/core/Macros.h"
#include "engine/core/__NotificationCenter.h"
#include "engine/scene/Node.h"
#include "support/game/GameDriver.h"
#include "support/game/OwnerSceneTest.h"

namespace location_testing {

// Stands for the stage layer: records what its layers report.
class Owner : public engine::Node {
public:
    ENGINE_CREATE_FUNC(Owner)

    void item(engine::Ref* sender) { items.push_back(static_cast<engine::Node*>(sender)->getTag()); }
    void anime(engine::Node* node) { animes.push_back(node); }
    void closed(engine::Node* node) { closes.push_back(node->getTag()); }
    void itemCount(int closeUp, int position) { counts.push_back({closeUp, position}); }
    void solved() { ++solves; }
    std::vector<int> items;
    std::vector<std::pair<int, int>> counts;
    std::vector<engine::Node*> animes;
    std::vector<int> closes;
    int solves = 0;
};

class LocationTest : public testing_support::OwnerSceneTest<Owner> {
protected:
    void playStage(int stage) { common::DataManager::getInstance()->setGamePlayStage(stage); }

    // A location layer as the stage layer adds it: its location tag, the
    // owner's handlers unless told otherwise.
    template <class Layer>
    Layer* addLocation(int stage, bool handlers = true) {
        playStage(stage);
        return added(Layer::create(), Layer::kLocationTag, handlers);
    }
    // The same with a layer made by a factory of the caller's (for tables of
    // locations).
    common::LocationLayer* addLocation(int stage, common::LocationLayer* (*create)(), bool handlers = true) {
        playStage(stage);
        common::LocationLayer* layer = create();
        return added(layer, layer != nullptr ? layer->description().locationTag : 0, handlers);
    }

    template <class Layer>
    Layer* added(Layer* layer, int tag, bool handlers) {
        if (layer == nullptr) return nullptr;
        if (handlers) {
            layer->setCallBackItems(owner, &Owner::item);
            layer->setCallBackAnime(owner, &Owner::anime);
        }
        scene->addChild(layer, 0, tag);
        driver->step();
        return layer;
    }

    // A room or close-up as a stage script opens it.
    template <class Room>
    Room* open(Room* room, int tag) {
        if (room == nullptr) return nullptr;
        room->setCallBackItems(owner, &Owner::item);
        room->setCallBackAnime(owner, &Owner::anime);
        room->setCallBackClose(owner, &Owner::closed);
        scene->addChild(room, tag, tag);
        room->show();
        driver->step();
        return room;
    }

    // The timelines run on the file under root since the last clear.
    std::vector<std::string> ranOn(const engine::Node* root) const {
        std::vector<std::string> names;
        for (const auto& timeline : driver->events().timelines) {
            if (timeline.ranOn(root) && timeline.found) names.push_back(timeline.name);
        }
        return names;
    }

    void post(const std::vector<std::string>& names) {
        for (const std::string& name : names) engine::__NotificationCenter::getInstance()->postNotification(name);
    }

    // The timelines the names run on the file of a sub-room that open() put
    // at that tag (counted since the last clear of the events); the room is
    // then closed through its back button, as a player closes it, and must
    // hear the names no more.
    std::vector<std::string> answeredUntilClosed(common::subLayerBase* room, int tag,
                                                 const std::vector<std::string>& names) {
        engine::Node* root = room->getSubLayer();
        post(names);
        const std::vector<std::string> answered = ranOn(root);
        room->retain();
        owner->closes.clear();
        driver->tapAt(320, 1136 - 50);
        EXPECT_EQ(owner->closes, std::vector<int>{tag});
        driver->events().clear();
        post(names);
        EXPECT_TRUE(ranOn(root).empty());
        room->release();
        return answered;
    }

    // Taps every tag and returns what reached the owner meanwhile.
    std::vector<int> tapAll(const std::vector<int>& tags) {
        owner->items.clear();
        for (int tag : tags) EXPECT_TRUE(driver->tapTag(tag)) << tag;
        return owner->items;
    }
};

}  // namespace location_testing
