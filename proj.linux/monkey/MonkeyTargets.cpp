/*
 * Finds what a tap can use by walking the running scene's node tree, and tells screens apart by
 * casting nodes to the game's classes. The full target list and the search for one tagged button
 * both come from collect, which drops hidden subtrees and passes each tappable node's corners
 * through framePoint to get frame pixels. The ways to the title are such tagged searches, tried in
 * a fixed order. No state is kept between calls, so a result describes the tree only as it was
 * when asked.
 */
#include "MonkeyTargets.h"

#include <algorithm>

#include "Classes/Views/CCBI/Common/GameHeader.h"
#include "Classes/Views/Layer/Games/Config/BackTopBox.h"
#include "Classes/Views/Layer/Games/GamePlayLayerCommon.h"
#include "Classes/Views/Scene/Games/GameStartScene.h"
#include "Classes/Views/Scene/Games/ResultScene.h"
#include "Classes/Views/Scene/Games/StageSelectScene.h"
#include "Classes/Views/Scene/Games/StoryScene.h"
#include "Classes/Views/Scene/Options/CharacterListScene.h"
#include "Classes/Views/Scene/Options/HintScene.h"
#include "FrameSceneName.h"
#include "engine/core/Mat4.h"
#include "engine/core/Vec4.h"
#include "engine/platform/linux/GLView.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TransitionScene.h"
#include "engine/widgets/Control.h"
#include "engine/widgets/Menu.h"
#include "engine/widgets/MenuItem.h"

namespace monkey {

namespace {

// Orders siblings by local z, then by arrival when z is equal: z 0 arrived 7 comes before z 1
// arrived 3, but after z 0 arrived 5.
bool drawnBefore(const engine::Node* a, const engine::Node* b) {
    return a->getLocalZOrder() < b->getLocalZOrder() ||
           (a->getLocalZOrder() == b->getLocalZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
}

bool tappable(const engine::Node* node) {
    if (const auto* item = dynamic_cast<const engine::MenuItem*>(node)) {
        if (!item->isEnabled()) return false;
        // An item whose parent is not a Menu is judged by its own flag alone.
        const auto* menu = dynamic_cast<const engine::Menu*>(item->getParent());
        return menu == nullptr || menu->isEnabled();
    }
    const auto* control = dynamic_cast<const engine::extension::Control*>(node);
    return control != nullptr && control->isEnabled();
}

// Where a point of the node lands on the frame, in pixels from the top left:
// the clip transform forward, then the viewport, the reverse of what the GL
// view and the director do with a touch.
engine::Vec2 framePoint(engine::Director* director, const engine::Node* node, const engine::Vec2& local) {
    const engine::Vec2 world = node->convertToWorldSpace(local);
    engine::Vec4 clip;
    director->getClipTransform().transformVector(engine::Vec4(world.x, world.y, 0.0f, 1.0f), &clip);
    const engine::GLViewProtocol* view = director->getOpenGLView();
    // Dividing by a w of 0 has no meaning; (-1, -1) lies outside every frame, so onFrame turns it
    // down.
    if (clip.w == 0 || view == nullptr) return engine::Vec2(-1.0f, -1.0f);
    const engine::Size& design = view->getDesignResolutionSize();
    // Clip coordinates run from -1 to 1 with y upward, the frame's y downward, hence the flipped
    // sign for y. With a 960 x 640 design, clip (0, 0.5) and w 1 give view (480, 160); a scale of
    // 0.5 and a viewport origin of (0, 20) then give frame (240, 100).
    const float viewX = (clip.x / clip.w + 1.0f) / 2.0f * design.width;
    const float viewY = (1.0f - clip.y / clip.w) / 2.0f * design.height;
    const engine::Rect& viewport = view->getViewPortRect();
    return engine::Vec2(viewX * view->getScaleX() + viewport.origin.x, viewY * view->getScaleY() + viewport.origin.y);
}

bool onFrame(engine::Director* director, const engine::Vec2& point) {
    const engine::GLViewProtocol* view = director->getOpenGLView();
    if (view == nullptr) return false;
    const engine::Size& frame = view->getFrameSize();
    // The right and bottom edges are outside: on a frame 960 wide, x 959.5 passes and 960 does
    // not.
    return point.x >= 0 && point.y >= 0 && point.x < frame.width && point.y < frame.height;
}

std::optional<Target> targetOf(engine::Director* director, const engine::Node* node) {
    const engine::Size& size = node->getContentSize();
    const engine::Vec2 a = framePoint(director, node, engine::Vec2(0, 0));
    const engine::Vec2 b = framePoint(director, node, engine::Vec2(size.width, size.height));
    // Local y grows upward, so the node's origin usually lands below its opposite corner on the
    // frame; min and max keep left <= right and top <= bottom however the node is flipped.
    Target target{node, std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    // Only the centre has to be on the frame. A box that is partly outside is kept whole, so a
    // point picked near its edge may still fall off the frame.
    if (!onFrame(director, target.centre())) return std::nullopt;
    return target;
}

// The visible subtree, what is drawn last first.
void collect(engine::Director* director, const engine::Node* node, std::vector<Target>& out) {
    if (node == nullptr || !node->isVisible()) return;
    // A sorted copy leaves the scene's own child list as it was.
    std::vector<const engine::Node*> children(node->getChildren().begin(), node->getChildren().end());
    std::stable_sort(children.begin(), children.end(), drawnBefore);
    auto child = children.rbegin();
    // Children with z of 0 or more are drawn over their parent and those below 0 under it, so the
    // node's own entry goes between the two loops, which share one iterator. Children with z -1, 0
    // and 2 come out as 2, 0, the node, -1.
    for (; child != children.rend() && (*child)->getLocalZOrder() >= 0; ++child) collect(director, *child, out);
    if (tappable(node)) {
        if (auto target = targetOf(director, node)) out.push_back(*target);
    }
    for (; child != children.rend(); ++child) collect(director, *child, out);
}

engine::Node* sceneContent(engine::Director* director) {
    engine::Scene* scene = director->getRunningScene();
    if (scene == nullptr || scene->getChildren().empty()) return nullptr;
    // The first entry of the child list stands for the whole scene when its kind is asked; later
    // children are not looked at.
    return scene->getChildren().at(0);
}

// The first visible node of that class under the root, depth first.
template <class T>
const T* findVisible(const engine::Node* root) {
    // A hidden node ends the search below it, so a match has visible ancestors up to the root. The
    // root itself can match.
    if (root == nullptr || !root->isVisible()) return nullptr;
    if (const auto* found = dynamic_cast<const T*>(root)) return found;
    for (const engine::Node* child : root->getChildren()) {
        if (const T* found = findVisible<T>(child)) return found;
    }
    return nullptr;
}

// The tappable menu item with the tag in the visible subtree of the first
// visible node of class T in the running scene.
template <class T>
std::optional<Target> itemIn(engine::Director* director, int tag) {
    const T* owner = findVisible<T>(director->getRunningScene());
    if (owner == nullptr) return std::nullopt;
    std::vector<Target> targets;
    collect(director, owner, targets);
    for (const Target& target : targets) {
        // Tags are compared across the owner's whole subtree, so the cast keeps out a control that
        // has the same tag. If several items share it, the one drawn last wins, as collect lists
        // it first.
        if (target.node->getTag() == tag && dynamic_cast<const engine::MenuItem*>(target.node) != nullptr) {
            return target;
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<Target> tappableTargets(engine::Director* director) {
    std::vector<Target> targets;
    // With no running scene collect returns at once and the list stays empty.
    collect(director, director->getRunningScene(), targets);
    return targets;
}

engine::Vec2 framePointOfCanvas(engine::Director* director, const engine::Vec2& canvas) {
    const engine::GLViewProtocol* view = director->getOpenGLView();
    if (view == nullptr) return canvas;
    const engine::Rect& viewport = view->getViewPortRect();
    // The same last step as in framePoint: canvas (100, 50) at scale 2 with a viewport origin of
    // (0, 40) is frame (200, 140).
    return engine::Vec2(canvas.x * view->getScaleX() + viewport.origin.x,
                        canvas.y * view->getScaleY() + viewport.origin.y);
}

bool titleRunning(engine::Director* director) {
    // Casting a null pointer gives null, so an absent or empty scene counts as not the title.
    return dynamic_cast<GameStart::GameStartScene*>(sceneContent(director)) != nullptr;
}

bool storyRunning(engine::Director* director) {
    return dynamic_cast<Scenario::StoryScene*>(sceneContent(director)) != nullptr;
}

bool talkShowing(engine::Director* director) {
    const auto* stage = findVisible<GamePlay::GamePlayLayerCommon>(director->getRunningScene());
    if (stage == nullptr) return false;
    // The talk is looked up among the stage's direct children only; its own flag is enough here,
    // because findVisible has checked the stage and everything above it.
    const engine::Node* talk = stage->getChildByTag(GamePlay::kTalkTag);
    return talk != nullptr && talk->isVisible();
}

bool transitionRunning(engine::Director* director) {
    return dynamic_cast<engine::TransitionScene*>(director->getRunningScene()) != nullptr;
}

bool telling(engine::Director* director) {
    return transitionRunning(director) || storyRunning(director) || talkShowing(director);
}

std::string runningSceneName(engine::Director* director) {
    const engine::Node* node = sceneContent(director);
    if (node == nullptr) node = director->getRunningScene();
    if (node == nullptr) return "no scene";
    return engine::classNameOf(*node);
}

std::optional<Target> backToTitleYes(engine::Director* director) {
    return itemIn<GamePlay::BackTopBox>(director, GamePlay::BackTopBox::yesTag);
}

std::optional<Target> wayToTitle(engine::Director* director) {
    // The box first: it covers the header whose home opened it.
    if (auto yes = backToTitleYes(director)) return yes;
    // The home button answers only while the stage takes taps.
    const auto* stage = findVisible<GamePlay::GamePlayLayerCommon>(director->getRunningScene());
    // Without a stage the header is still tried. With a stage that takes no taps its home is
    // passed over, and the screens below are tried instead.
    if (stage == nullptr || stage->getTouchFlag()) {
        if (auto home = itemIn<common::GameHeader>(director, common::GameHeader::kHomeTag)) return home;
    }
    if (auto title = itemIn<NextStage::ResultScene>(director, NextStage::GameStartTag)) return title;
    if (auto home = itemIn<StageSelect::StageSelectScene>(director, StageSelect::StageSelectScene::homeTag))
        return home;
    if (auto top = itemIn<Hint::HintScene>(director, Hint::HintScene::kTopTag)) return top;
    if (auto back = itemIn<CharacterList::CharacterListScene>(director, CharacterList::CharacterListScene::kBackTag)) {
        return back;
    }
    return std::nullopt;
}

}  // namespace monkey
