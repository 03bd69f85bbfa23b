#pragma once

// The bases of the locations' sub-rooms and close-ups.
//
// A sub-room reads its scene file (as a rule one per stage) in
// initAsSubLayerBase and sits at the top-left corner of the screen. A
// close-up draws a grey veil over the whole screen and sits 150 points
// lower; it either reads its file in initAsDetail or is given one by its
// creator (initAsCCBFile).

#include "Classes/Views/CCBI/Common/RoomPopup.h"
#include "Classes/Views/CCBI/Common/SubLayerRoots.h"

namespace common {

class subLayerBase : public RoomPopup<CCBSubLayer> {
public:
    bool init(int priority);
    using RoomPopup::init;

    // Reads the room's file; false (logged) when it cannot be read.
    virtual bool initAsSubLayerBase() = 0;
    bool readNodeGraphFromFile(const char* file);

    CCBSubLayer* getSubLayer() const { return _root; }

protected:
    subLayerBase() : RoomPopup("subLayerBase") {}
};

class detailPopupBase : public RoomPopup<CCBPopupDetails> {
public:
    bool init(int priority);
    bool initAsCCBFile(const char* file, int priority);
    using RoomPopup::init;

    virtual bool initAsDetail() = 0;
    // The file with the base's own handlers for objects and keyframes.
    bool loadCCBFile(const char* file);
    // The file with handlers of the close-up's own.
    template <class T>
    bool readNodeGraphFromFile(const char* file, void (T::*itemHandler)(engine::Ref*),
                               void (T::*animationHandler)(engine::Node*)) {
        return readDetailFile(file, SenderHandler(static_cast<T*>(this), itemHandler),
                              NodeHandler(static_cast<T*>(this), animationHandler));
    }

    CCBPopupDetails* getPopupDetails() const { return _root; }

    void onEnterTransitionDidFinish() override;

protected:
    detailPopupBase() : RoomPopup("detailPopupBase") {}

private:
    bool readDetailFile(const char* file, const SenderHandler& items, const NodeHandler& anime);
};

}  // namespace common
