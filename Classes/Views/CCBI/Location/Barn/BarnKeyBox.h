#pragma once

// The Barn's box of stage 7, shut with a four-dial padlock. A tap on a dial
// turns it one digit on (9 wraps to 0); when the four dials show the
// combination the lock opens ("OpenKeyLock") and the owner is told. The key
// inside, once tapped, goes to the owner and the close-up closes.
//
// The dials start at 0 on every opening; the script keeps whether the lock
// was opened and the key taken, and restores them with the state timelines,
// which also set what they show.

#include <array>

#include "Classes/Common/Handler.h"
#include "Classes/Views/CCBI/Common/SubLayerBase.h"

namespace engine {
class Sprite;
}

namespace Barn {

class BarnKeyBox : public common::detailPopupBase {
public:
    static constexpr int kKeyTag = 33;
    static constexpr int kLockTag = 32;
    static constexpr int kFirstDialTag = 41;
    static constexpr int kDials = 4;

    static BarnKeyBox* create(int priority);
    bool initAsDetail() override;

    template <class T, class Owner>
    void setCallBackGimmick(T* target, void (Owner::*handler)()) {
        _gimmick = common::Handler<>(target, handler);
    }
    template <class T, class Owner>
    void setCallBackKey(T* target, void (Owner::*handler)()) {
        _key = common::Handler<>(target, handler);
    }

    // State timelines for the owner: the lock open, the key taken.
    void __callOpenKeyLockAfterTimeline();
    void __callAfterTimeline();

    void __callBackEvents(engine::Ref* sender);
    void __callBackAnime(engine::Node* node);

    int digitOf(int dial) const;
    bool isOpened() const { return _opened; }

protected:
    BarnKeyBox() = default;

private:
    void turnDial(int dial);
    void showDigit(int dial);
    engine::Sprite* dialSprite(int dial) const;

    common::Handler<> _gimmick;
    common::Handler<> _key;
    bool _itemsEnabled = true;
    bool _opened = false;
    std::array<int, kDials> _digits{};
};

}  // namespace Barn
