#pragma once

// The two handlers by which a location, sub-room or close-up reports to its
// owner (the stage layer): a tap on one of its objects, with the tapped
// item, and a timeline's "callBackAnime" keyframe. A report without a
// handler is logged and dropped.

#include "Classes/Common/Handler.h"
#include "engine/core/RefPtr.h"

namespace common {

class ItemAnimeHandlers {
public:
    void setCallBackItems(const SenderHandler& handler) { _items = handler; }
    void setCallBackAnime(const NodeHandler& handler) { _anime = handler; }
    template <class T, class Owner>
    void setCallBackItems(T* target, void (Owner::*handler)(engine::Ref*)) {
        _items = SenderHandler(target, handler);
    }
    template <class T, class Owner>
    void setCallBackAnime(T* target, void (Owner::*handler)(engine::Node*)) {
        _anime = NodeHandler(target, handler);
    }

protected:
    // The owner may remove the reporter in its answer: the reporter is kept
    // alive until the call is over.
    void reportItem(engine::Ref* reporter, engine::Ref* sender) const {
        const engine::RefPtr keep(reporter);
        _items.callOrLog(sender, "__callBackItems:: non _handler");
    }
    void reportAnime(engine::Ref* reporter, engine::Node* node) const {
        const engine::RefPtr keep(reporter);
        _anime.callOrLog(node, "__callBackAnime:: non _handler");
    }

private:
    SenderHandler _items;
    NodeHandler _anime;
};

}  // namespace common
