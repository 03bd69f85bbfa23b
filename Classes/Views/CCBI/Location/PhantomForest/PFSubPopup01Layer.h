#pragma once

// The forest's four item close-ups ("sub001Popup%02d.ccbi", numbers 1 to
// 4): one item that stands at one of four spots and moves on to the next
// spot (4 wraps to 1) on each tap. The close-up keeps no solution: it tells
// its owner every new position, and the owner passes the stored position
// back when it opens the close-up again.

#include <string>

#include "Classes/Common/Handler.h"
#include "Classes/Views/CCBI/Common/SubLayer.h"
#include "Classes/Views/CCBI/Location/PhantomForest/CCBPhantomForest.h"

namespace PhantomForest {

class PFSubPopup01Layer : public common::subLayer {
public:
    static constexpr int kPositions = 4;
    // The caption under the stump, which asks for a tap while the item
    // moves and says it is stuck while it does not.
    static constexpr int kCaptionTag = 90;

    // A position above 4 starts the item at 1. Null when the file cannot be
    // read.
    static PFSubPopup01Layer* create(int closeUpNumber, int itemPosition);
    bool initWithItem(int closeUpNumber, int itemPosition);

    // While off, taps on the item are ignored; the item still shows where it
    // stands, and the caption tells that it is stuck instead of asking for a
    // tap.
    void setEnabled(bool enabled);
    bool isEnabled() const { return _enabled; }
    void setCallBackItems(const common::SenderHandler& handler) { _items = handler; }
    template <class T, class Owner>
    void setCallBackItems(T* target, void (Owner::*handler)(engine::Ref*)) {
        _items = common::SenderHandler(target, handler);
    }
    // Told (close-up number, new position) after each tap.
    void setCallBackItemCount(const common::Handler<int, int>& handler) { _itemCount = handler; }
    template <class T, class Owner>
    void setCallBackItemCount(T* target, void (Owner::*handler)(int, int)) {
        _itemCount = common::Handler<int, int>(target, handler);
    }

    void __itemEvents(engine::Ref* sender);
    void __tapItem(int position);
    void __setItemPos(int position);

    int getItemPosition() const { return _itemPosition; }
    int getCloseUpNumber() const { return _closeUpNumber; }
    int getStageTag() const { return _stageTag; }
    CCBPhantomForestSub* getNode() const { return _node; }

protected:
    PFSubPopup01Layer() = default;

private:
    bool readNodeGraphFromFile();

    bool _enabled = true;
    int _stageTag = 1;
    common::SenderHandler _items;  // kept for the owner; this close-up never calls it
    common::Handler<int, int> _itemCount;
    std::string _tapCaption;               // the file's caption, shown while taps move the item
    CCBPhantomForestSub* _node = nullptr;  // a child of the veil once read
    int _itemPosition = 1;
    int _closeUpNumber = 1;
};

}  // namespace PhantomForest
