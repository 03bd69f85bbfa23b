#pragma once

// The how-to-play pages over the title: the page buttons run the file's
// "nextPage" and "backPage" timelines, so how many pages there are and what
// the first and last page allow is the file's matter; any other button
// closes the pop-up.

#include "Classes/Views/CCBI/Common/PopupBase.h"
#include "engine/core/Macros.h"

namespace PlayHelp {

class PlayHelpLayer;

class PlayHelpPopup : public common::PopupBase {
public:
    ENGINE_CREATE_FUNC(PlayHelpPopup)

    // Has the loader decode the pages' pictures, kept through the sweeps
    // until letPicturesGo: for the title, which may open the pages any
    // number of times while it shows. How many it queued.
    static int decodePicturesAhead();
    static void letPicturesGo();

    static constexpr int backPageTag = 1;
    static constexpr int nextPageTag = 2;

    bool init() override;
    void __pageEvents(engine::Ref* sender);
    // The back key closes the pages, as their close button does.
    bool closeByBackKey() override;

    // Null when the pages could not be read (the pop-up is not made then).
    PlayHelpLayer* getPages() const { return _pages; }

protected:
    PlayHelpPopup() = default;

private:
    PlayHelpLayer* _pages = nullptr;  // a child
};

}  // namespace PlayHelp
