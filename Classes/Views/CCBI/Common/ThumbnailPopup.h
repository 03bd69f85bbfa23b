#pragma once

// What the item close-up and the mouse profile share: a grey veil over the
// screen holding a box with a large picture, whose opening timeline must
// reach "callbackShowBox" before the picture can change or be tapped, a
// text typed in the dialogue box, and closing through the back button or
// the box's "callbackCloseBox".

#include <functional>
#include <string>

#include "Classes/Views/CCBI/Common/SubLayer.h"
#include "engine/core/RefPtr.h"

namespace engine {
class LayerColor;
class Sprite;
}  // namespace engine

namespace Typewriter {
class TypewriterLayer;
}

namespace Thumbnail {

class CCBThumbnail;

class ThumbnailPopup : public common::subLayer {
public:
    // The text box's tag in the veil, when the close-up gives it one.
    static constexpr int kTextBoxTag = 32;

    // The owner calls it once, after adding the close-up and setting its
    // handlers: the veil and the box appear and the box opens; with a file
    // and a key, their talk is typed at once.
    void showWithText(const std::string& plistFile, const std::string& key);
    // Puts the picture in the box in place of the one there; only while
    // the box is open (and once while the close-up is made).
    void setItemPicture(engine::Sprite* sprite);

    // The box's keyframes.
    void __callbackShow(engine::Node* node);
    void __callbackClose(engine::Node* node);
    // The text box's reports.
    void __textLoadStart(engine::Node* box);
    void __textLoadEnd(engine::Node* box);
    void __textAllLoadEnd(engine::Node* box);

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;

    bool isBoxShown() const { return _boxShown; }
    CCBThumbnail* getBox() const { return _box; }
    engine::LayerColor* getVeil() const { return _veil.get(); }

protected:
    explicit ThumbnailPopup(const char* logName) : _logName(logName) {}
    ~ThumbnailPopup() override;

    // The back-button pop-up, the veil and the box; false when the box's
    // scene file cannot be read.
    bool initPopup(int priority);
    // What create does after allocating: init, the first picture (placed
    // while the box still counts as open), then the box closed until its
    // opening timeline says otherwise.
    bool initWithPicture(const char* logText, const std::function<void()>& setPicture);
    // Types the talk in a new text box, the back button hidden meanwhile.
    void __loadText(const std::string& plistFile, const std::string& key);
    // Where the text box goes in the veil.
    virtual void addTextBox(Typewriter::TypewriterLayer* textBox);
    // There is no picture to show: the close-up goes at once, or as soon as
    // it is shown when it is not yet in the scene.
    void closeWithoutPicture();
    void keepPicture() { _closeOnShow = false; }

    const char* logName() const { return _logName; }

private:
    const char* _logName;
    bool _boxShown = true;
    engine::RefPtr<engine::LayerColor> _veil;
    CCBThumbnail* _box = nullptr;  // a child of the veil
    bool _closeOnShow = false;
};

}  // namespace Thumbnail
