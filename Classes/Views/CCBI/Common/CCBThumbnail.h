#pragma once

// The root of the close-up box's scene file: the box, the frame the picture
// goes into, and the timeline keyframes that say the box is open
// ("callbackShowBox") or has closed ("callbackCloseBox"). A tap on the
// picture ("menuSelector") goes to the menu handler.

#include "Classes/Common/Handler.h"
#include "Classes/Common/SceneFileRoot.h"
#include "engine/core/Macros.h"
#include "engine/scene/Node.h"

namespace engine {
class Layer;
class Sprite;
}  // namespace engine

namespace Thumbnail {

class CCBThumbnail : public common::SceneFileRoot<engine::Node> {
public:
    ENGINE_CREATE_FUNC(CCBThumbnail)

    engine::Sprite* itemBox = nullptr;
    // The picture's frame: the picture is its only child.
    engine::Sprite* item01 = nullptr;
    engine::Layer* items = nullptr;
    engine::Sprite* itemIcon01 = nullptr;
    engine::Sprite* itemIcon02 = nullptr;

    void setCallbackShowBox(const common::NodeHandler& handler) { _show = handler; }
    void setCallbackCloseBox(const common::NodeHandler& handler) { _close = handler; }
    void __callbackShowBox(engine::Node* node);
    void __callbackCloseBox(engine::Node* node);

protected:
    CCBThumbnail();

private:
    common::NodeHandler _show;
    common::NodeHandler _close;
};

using CCBThumbnailLoader = common::SceneFileRootLoader<CCBThumbnail>;

}  // namespace Thumbnail
