#include "engine/scene/TransitionFade.h"

#include <new>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/LayerColor.h"

namespace engine {

TransitionFade* TransitionFade::create(float duration, Scene* scene, const Color3B& color) {
    // A fade without an incoming scene, or into the scene that is already
    // running, cannot work: refuse it here rather than crash or leave the
    // running scene exited once the transition is over.
    if (!canTransitionTo(scene)) return nullptr;

    auto* transition = new (std::nothrow) TransitionFade();
    if (transition == nullptr) return nullptr;
    if (transition->initWithDuration(duration, scene)) {
        transition->_color = Color4B(color.r, color.g, color.b, 0);
    }
    transition->autorelease();
    return transition;
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();

    LayerColor* layer = LayerColor::create(_color);
    if (_inScene) _inScene->setVisible(false);

    addChild(layer, 2, FADE_LAYER_TAG);
    Node* fade = getChildByTag(FADE_LAYER_TAG);
    if (fade == nullptr) return;

    auto* sequence = Sequence::create(FadeIn::create(_duration / 2), CallFunc::create([this] { hideOutShowIn(); }),
                                      FadeOut::create(_duration / 2), CallFunc::create([this] { finish(); }), nullptr);
    fade->runAction(sequence);
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    removeChildByTag(FADE_LAYER_TAG, false);
}

}  // namespace engine
