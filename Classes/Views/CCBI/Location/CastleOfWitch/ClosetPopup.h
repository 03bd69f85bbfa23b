#pragma once

// The witch's closet of stage 7: a door, and behind it an outfit and a pair
// of shoes, each taken once and reported to the owner (which hands the item
// over). The owner keeps what was taken and, on every opening, brings the
// closet to that state with one of the four restorers.
//
// The restorers and a tap on the door agree on the picture of each state
// (the door opens on both things; with both gone the closet stands open and
// empty), so a closet opened again looks as it was left.

#include "Classes/Common/Handler.h"
#include "Classes/Views/CCBI/Common/SubLayerBase.h"

namespace CastleOfWitch {

class ClosetPopup : public common::detailPopupBase {
public:
    static constexpr int kDoorTag = 50;
    static constexpr int kOutfitTag = 51;
    static constexpr int kShoesTag = 52;

    static ClosetPopup* create(int priority);
    bool initAsDetail() override;

    template <class T, class Owner>
    void setCallBackShoes(T* target, void (Owner::*handler)()) {
        _shoes = common::Handler<>(target, handler);
    }
    template <class T, class Owner>
    void setCallBackOutfit(T* target, void (Owner::*handler)()) {
        _outfit = common::Handler<>(target, handler);
    }

    // The restorers: nothing taken (the door opens), the shoes, the outfit,
    // both.
    void __callTapDoorTimeline();
    void restoreGetShoes();
    void restoreGetOutfit();
    void restoreGetBoth();

    void __callBackEvents(engine::Ref* sender);
    void __callBackAnime(engine::Node* node);

    bool isShoesTaken() const { return _shoesTaken; }
    bool isOutfitTaken() const { return _outfitTaken; }

    // The timeline a tap on the door runs for what has been taken.
    static const char* doorTimeline(bool shoesTaken, bool outfitTaken);

protected:
    ClosetPopup() = default;

private:
    void takeShoes();
    void takeOutfit();

    common::Handler<> _shoes;
    common::Handler<> _outfit;
    bool _shoesTaken = false;
    bool _outfitTaken = false;
};

}  // namespace CastleOfWitch
