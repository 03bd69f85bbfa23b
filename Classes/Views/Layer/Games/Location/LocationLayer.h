#pragma once

// A location layer: what one of the game's five places shows in the stage
// in play. It reads the location's main scene file for that stage, passes
// taps on the file's objects and the file's timeline reports to its owner
// (the stage layer), and runs timelines when the stage script posts the
// notifications the location answers in that stage.
//
// A location is one small class on top of LocationLayerOf: its description
// (names, tag, file, how it reports) and its table of notifications. The
// file's root sits under the layer with the location tag.

#include <span>
#include <string>

#include "Classes/Common/ChildOfClass.h"
#include "Classes/Common/ItemAnimeHandlers.h"
#include "Classes/Common/SceneFileReading.h"
#include "Classes/Common/StageObservers.h"
#include "Classes/Views/CCBI/Location/CCBLocation.h"
#include "engine/scene/Layer.h"

namespace common {

// The main scene file of each place, by stage number; listed together so
// that the loading scene can have a stage's rooms decoded before it builds
// them.
inline constexpr const char* kBarnMainFileFormat = "CCB/Games/Location/Barn/mainStage%02d.ccbi";
inline constexpr const char* kPhantomForestMainFileFormat = "CCB/Games/Location/PhantomForest/mainStage%02d.ccbi";
inline constexpr const char* kCastleOfKingMainFileFormat = "CCB/Games/Location/CastleOfKing/mainStage%02d.ccbi";
inline constexpr const char* kFrogVillageMainFileFormat = "CCB/Games/Location/FrogVillage/mainStage%02d.ccbi";
inline constexpr const char* kCastleOfWitchMainFileFormat = "CCB/Games/Location/CastleOfWitch/mainStage%02d.ccbi";
inline constexpr const char* kLocationMainFileFormats[] = {kBarnMainFileFormat, kPhantomForestMainFileFormat,
                                                           kCastleOfKingMainFileFormat, kFrogVillageMainFileFormat,
                                                           kCastleOfWitchMainFileFormat};

struct LocationDescription {
    const char* layerName;       // the class name its log lines begin with
    int locationTag;             // its own tag, and its root's
    const char* mainFileFormat;  // the main scene file, by stage number
    // A timeline report reaches the owner with the layer itself (so the
    // owner reads the location from its tag) unless the location hands over
    // the node that ran the keyframe.
    bool reportsKeyframeNode;
    // In this stage, with this mouse already found, the main file starts in
    // its "AfterTimeline" state; 0 for a location that never does.
    int replayStage;
    int replayCollection;
};

class LocationLayer : public engine::Layer, public ItemAnimeHandlers {
public:
    // The node's set-up and the main file; false (so no layer) when the file
    // cannot be read.
    bool init() override;
    bool readNodeGraphFromFile();

    // While off, taps on the location's objects are dropped before they
    // reach the owner.
    void setItemsEnabled(bool enabled) { _itemsEnabled = enabled; }
    bool isItemsEnabled() const { return _itemsEnabled; }
    int getStageTag() const { return _stageTag; }
    const LocationDescription& description() const { return _description; }

    // The file's root, found by the location tag; null (logged) when it is
    // missing or of another class.
    virtual CCBLocationRoot* findRoot() const = 0;

    void __itemEvents(engine::Ref* sender);
    void __callBackItems(engine::Ref* sender);
    void __callBackAnime(engine::Node* node);
    // Runs a timeline of the main file; false (logged) when it cannot.
    bool runRootTimeline(const std::string& name);
    // Every location has an "AfterTimeline"; this runs it, as a
    // notification's selector or at load.
    void __callAfterTimeline(engine::Ref* sender = nullptr);

    void onEnter() override;
    // Observers live from the end of the entrance to the exit.
    void onEnterTransitionDidFinish() override;
    void onExit() override;

protected:
    LocationLayer(const LocationDescription& description, std::span<const StageObserver> observers);

    // Files a location draws over its main file in some stages, read once
    // the root is in place; none by default.
    virtual void addOverlays() {}
    void __addObserver(int stage);
    void __checkCollectionTimeline();

private:
    virtual CCBLocationRoot* readRoot(const std::string& file, const char* caller) = 0;

    LocationDescription _description;
    std::span<const StageObserver> _observers;
    bool _itemsEnabled = true;
    int _stageTag = 1;
};

// The location layer of one root class, read through its loader under the
// root class names the location files use.
template <class Root, class RootLoader>
class LocationLayerOf : public LocationLayer {
public:
    Root* findRoot() const override {
        return childOfClass<Root>(this, description().locationTag, description().layerName);
    }

protected:
    using LocationLayer::LocationLayer;

private:
    Root* readRoot(const std::string& file, const char* caller) override {
        return readSceneFileRoot<Root>(
            file, {{"stageLayer", RootLoader::loader()}, {"mainLayer", RootLoader::loader()}}, caller);
    }
};

}  // namespace common
