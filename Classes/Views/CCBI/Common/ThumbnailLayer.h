#pragma once

// The two close-ups over the shared box: an item's picture from the header
// bar, whose description the player types by tapping the picture, and the
// profile of a mouse the player has just found.

#include <string>

#include "Classes/Views/CCBI/Common/ThumbnailPopup.h"

namespace Thumbnail {

class ThumbnailLayer : public ThumbnailPopup {
public:
    // Items 1 to 20 have pictures. Any other item gives a close-up that
    // closes itself when shown.
    static constexpr int kFirstItem = 1;
    static constexpr int kLastItem = 20;

    static ThumbnailLayer* create(int itemTag);
    bool keyItemTag(int itemTag);
    bool init() override;

    // Shows the item's picture (once the box is open; the tag is kept
    // either way, for the description a tap types).
    void setKeyItem(int itemTag);
    // The picture of an item, "" for an item without one; the second logs
    // what it found.
    static std::string pictureOfItem(int itemTag);
    static std::string __getItemThumbnailName(int itemTag);

    // A tap on the picture types the item's description.
    void itemEvents(engine::Ref* sender);
    void __loadKeyItemText(const std::string& key);

    int getItemTag() const { return _itemTag; }
    int getStageTag() const { return _stageTag; }

protected:
    ThumbnailLayer() : ThumbnailPopup("ThumbnailLayer") {}
    void addTextBox(Typewriter::TypewriterLayer* textBox) override;

private:
    int _stageTag = 1;
    int _itemTag = 99;
};

class nezumiLayer : public ThumbnailPopup {
public:
    static nezumiLayer* create(int collectionNumber);
    bool keyItemTag(int collectionNumber);
    bool init() override;

    // Shows the mouse's profile picture from the collection sheet.
    void setNezumiNumber(int collectionNumber);

    int getNezumiNumber() const { return _nezumiNumber; }

protected:
    nezumiLayer() : ThumbnailPopup("nezumiLayer") {}

private:
    int _nezumiNumber = 1;
};

}  // namespace Thumbnail
