#pragma once

// The roots of the scene files of sub-rooms and close-ups. A tap on an
// object of the room ("menuSelector") and a timeline's "callBackAnime"
// keyframe go to the handlers the pop-up that reads the file sets.

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Layer.h"
#include "engine/scenefile/LayerLoader.h"

namespace engine {
class Sprite;
}

namespace common {

class CCBSubLayer : public SceneFileRoot<engine::Layer> {
public:
    ENGINE_CREATE_FUNC(CCBSubLayer)

    void setAnimeEndCallBack(const NodeHandler& handler) { _animeEnd = handler; }
    void __AnimeEndCallBack(engine::Node* node);

protected:
    explicit CCBSubLayer(const char* className = "CCBSubLayer",
                         const char* animeMissingText = "__AnimeEndCallBack:: non _handler");

private:
    NodeHandler _animeEnd;
    const char* _animeMissingText;
};

// A close-up's root: the same, with the four dial digits the padlock
// close-up shows (other close-ups have none).
class CCBPopupDetails : public CCBSubLayer {
public:
    ENGINE_CREATE_FUNC(CCBPopupDetails)

    engine::Sprite* numItem01 = nullptr;
    engine::Sprite* numItem02 = nullptr;
    engine::Sprite* numItem03 = nullptr;
    engine::Sprite* numItem04 = nullptr;

protected:
    CCBPopupDetails();
};

using CCBSubLayerLoader = SceneFileRootLoader<CCBSubLayer, engine::scenefile::LayerLoader>;
using CCBPopupDetailsLoader = SceneFileRootLoader<CCBPopupDetails, engine::scenefile::LayerLoader>;

}  // namespace common
