/*
 * Loads a location's main scene file at init and connects it to the stage layer in one direction
 * and to the stage script in the other. Taps and timeline ends come up from the root and are
 * passed on through reportItem and reportAnime. Notifications come in through the observers and
 * end in runRootTimeline. The stage number is read once at load and then decides the file, the
 * replay and the observers.
 */
#include "Classes/Views/Layer/Games/Location/LocationLayer.h"

#include "Classes/Common/DataManager.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/core/__NotificationCenter.h"
#include "engine/scene/Director.h"

namespace common {

namespace {
constexpr const char* kAfterTimeline = "AfterTimeline";
}

// The description is copied, but the observers stay in the caller's table, which must outlive the
// layer.
LocationLayer::LocationLayer(const LocationDescription& description, std::span<const StageObserver> observers)
    : _description(description), _observers(observers) {}

bool LocationLayer::init() {
    if (!engine::Layer::init()) return false;
    return readNodeGraphFromFile();
}

bool LocationLayer::readNodeGraphFromFile() {
    _stageTag = DataManager::getInstance()->getGamePlayStage();
    const std::string file = engine::formatString(_description.mainFileFormat, _stageTag);
    engine::log("%s::readNodeGraphFromFile[%s]", _description.layerName, file.c_str());
    const std::string caller = std::string(_description.layerName) + "::readNodeGraphFromFile";
    CCBLocationRoot* root = readRoot(file, caller.c_str());
    if (root == nullptr) return false;
    root->setMenuSelector(this, &LocationLayer::__itemEvents);
    root->setAnimeEndCallBack(NodeHandler(this, &LocationLayer::__callBackAnime));
    root->setTag(_description.locationTag);
    root->setPosition(engine::Vec2(0, engine::Director::getInstance()->getWinSize().height));
    // The root must be tagged and added before the two calls below, because the replay finds it
    // again by its tag.
    addChild(root);
    addOverlays();
    __checkCollectionTimeline();
    return true;
}

// With replayStage 2 and replayCollection 2, the replay runs only in stage 2 and only if
// collection flag 2 is set; in stage 3 the first check already returns.
void LocationLayer::__checkCollectionTimeline() {
    if (_description.replayStage == 0 || _stageTag != _description.replayStage) return;
    if (!DataManager::getInstance()->getCollectionFlag(_description.replayCollection)) return;
    __callAfterTimeline();
}

void LocationLayer::__itemEvents(engine::Ref* sender) {
    if (!_itemsEnabled) return;
    auto* node = dynamic_cast<engine::Node*>(sender);
    engine::log("%s::__itemEvents tag[%d]", _description.layerName, node != nullptr ? node->getTag() : -1);
    __callBackItems(sender);
}

void LocationLayer::__callBackItems(engine::Ref* sender) { reportItem(this, sender); }

// The owner gets the layer itself by default, because its tag names the location while the node's
// own tag need not.
void LocationLayer::__callBackAnime(engine::Node* node) {
    reportAnime(this, _description.reportsKeyframeNode ? node : this);
}

bool LocationLayer::runRootTimeline(const std::string& name) {
    CCBLocationRoot* root = findRoot();
    if (root == nullptr) return false;
    return root->runTimeline(name);
}

void LocationLayer::__callAfterTimeline(engine::Ref*) { runRootTimeline(kAfterTimeline); }

// Registers only the table entries whose stage matches, so one table can serve several stages.
void LocationLayer::__addObserver(int stage) {
    auto* center = engine::__NotificationCenter::getInstance();
    forEachObserverOfStage(_observers, stage, [this, center](const StageObserver& entry) {
        center->addObserver(this, entry.selector, entry.name, nullptr);
    });
}

void LocationLayer::onEnter() { engine::Layer::onEnter(); }

void LocationLayer::onEnterTransitionDidFinish() {
    engine::Layer::onEnterTransitionDidFinish();
    __addObserver(_stageTag);
}

// Undoes the registration made after the entrance, so a layer that enters again does not answer a
// notification twice.
void LocationLayer::onExit() {
    engine::Layer::onExit();
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
}

}  // namespace common
