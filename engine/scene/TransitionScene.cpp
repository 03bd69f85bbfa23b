#include "engine/scene/TransitionScene.h"

#include "engine/core/EventDispatcher.h"
#include "engine/core/Log.h"
#include "engine/scene/Director.h"

namespace engine {

TransitionScene::~TransitionScene() = default;

bool TransitionScene::canTransitionTo(Scene* scene) {
    if (scene == nullptr) {
        log("TransitionScene: the incoming scene must not be null");
        return false;
    }
    if (scene == Director::getInstance()->getRunningScene()) {
        log("TransitionScene: the incoming scene is already running");
        return false;
    }
    return true;
}

bool TransitionScene::initWithDuration(float duration, Scene* scene) {
    if (!canTransitionTo(scene)) return false;
    if (!Scene::init()) return false;

    _duration = duration;

    // Taken before the old ones go, in case init runs twice with the same
    // scenes.
    _inScene = scene;

    Scene* outScene = Director::getInstance()->getRunningScene();
    if (outScene == nullptr) outScene = Scene::create();
    _outScene = outScene;

    sceneOrder();
    return true;
}

bool TransitionScene::startFrom(Scene* scene) {
    if (scene == nullptr || scene == _inScene) return false;
    _outScene = scene;
    return true;
}

void TransitionScene::sceneOrder() { _isInSceneOnTop = true; }

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, std::uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    Scene* first = (_isInSceneOnTop ? _outScene : _inScene).get();
    Scene* second = (_isInSceneOnTop ? _inScene : _outScene).get();
    if (first) first->visit(renderer, transform, flags);
    if (second) second->visit(renderer, transform, flags);
}

void TransitionScene::onEnter() {
    Scene::onEnter();
    // Nothing may touch either scene while they are being swapped.
    if (_eventDispatcher) _eventDispatcher->setEnabled(false);
    if (_outScene) _outScene->onExitTransitionDidStart();
    if (_inScene) _inScene->onEnter();
}

void TransitionScene::onExit() {
    Scene::onExit();
    if (_eventDispatcher) _eventDispatcher->setEnabled(true);
    if (_outScene) _outScene->onExit();
    if (_inScene) _inScene->onEnterTransitionDidFinish();
}

void TransitionScene::cleanup() {
    Scene::cleanup();
    if (_isSendCleanupToScene && _outScene) _outScene->cleanup();
}

void TransitionScene::hideOutShowIn() {
    if (_inScene) _inScene->setVisible(true);
    if (_outScene) _outScene->setVisible(false);
}

void TransitionScene::finish() {
    for (Scene* scene : {_inScene.get(), _outScene.get()}) {
        if (scene == nullptr) continue;
        scene->setVisible(scene == _inScene);
        scene->setPosition(Vec2(0.0f, 0.0f));
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
        scene->setAdditionalTransform(nullptr);
    }
    // The swap waits for the scheduler: finish usually runs inside an
    // action, and the director must not replace the scene under it.
    schedule(scheduleSelector(&TransitionScene::setNewScene), 0.0f);
}

void TransitionScene::setNewScene(float) {
    unschedule(scheduleSelector(&TransitionScene::setNewScene));

    Director* director = Director::getInstance();
    // Read before the change sets it for the transition itself.
    _isSendCleanupToScene = director->isSendCleanupToScene();
    // The hand-over is this transition's own end, not a second wish: it
    // goes through whatever else was asked for in this frame.
    director->changeScene(_inScene.get());
    if (_outScene) _outScene->setVisible(true);
}

}  // namespace engine
