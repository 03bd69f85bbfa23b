#pragma once

#include <functional>
#include <string>

#include "engine/scene/Node.h"

namespace engine {

class SpriteFrame;

// What activating a menu item runs; the sender is the item itself.
using MenuCallback = std::function<void(Ref* sender)>;

// A tappable entry of a menu. The menu does the hit testing and tells the
// item when it is pressed, released and activated; the item only keeps its
// flags and its callback.
//
// The order of the virtual operations below is part of the interface.
class MenuItem : public Node {
public:
    // "<MenuItem | tag = %d>".
    std::string getDescription() const override;

    // Runs the callback with this item as sender when the item is enabled
    // and has one. The item stays alive until the callback returns, even
    // when the callback removes it from its menu.
    virtual void activate();
    virtual void selected();
    virtual void unselected();
    virtual bool isEnabled() const;
    virtual void setEnabled(bool enabled);
    virtual bool isSelected() const;

    // Anchor (0.5, 0.5), the callback copied in, not selected, enabled.
    bool initWithCallback(const MenuCallback& callback);
    void setCallback(const MenuCallback& callback) { _callback = callback; }

    // The item's box in its parent's space, from position, anchor and size.
    Rect getRect() const;

protected:
    MenuItem() = default;

    bool _selected = false;
    bool _enabled = false;
    MenuCallback _callback;
};

// A menu item shown by up to three image nodes (normal, selected,
// disabled), which are its children with tags 1, 2 and 3. Only one image
// shows at a time.
class MenuItemSprite : public MenuItem {
public:
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                  const MenuCallback& callback);
    static MenuItemSprite* create(Node* normalImage, Node* selectedImage, const MenuCallback& callback);

    void selected() override;
    void unselected() override;
    // Acts only on a change of the flag.
    void setEnabled(bool enabled) override;
    virtual void updateImagesVisibility();

    bool initWithImages(Node* normalImage, Node* selectedImage, Node* disabledImage, const MenuCallback& callback);

    Node* getNormalImage() const { return _normalImage; }
    Node* getSelectedImage() const { return _selectedImage; }
    Node* getDisabledImage() const { return _disabledImage; }
    // Each image replaces the previous one of its role (removed with
    // clean-up); null leaves the role empty. The normal image also gives the
    // item its content size.
    void setNormalImage(Node* image);
    void setSelectedImage(Node* image);
    void setDisabledImage(Node* image);

protected:
    MenuItemSprite() = default;

    // The images are owned through the child list.
    Node* _normalImage = nullptr;
    Node* _selectedImage = nullptr;
    Node* _disabledImage = nullptr;

private:
    enum ImageTag { NORMAL_TAG = 1, SELECTED_TAG = 2, DISABLED_TAG = 3 };
    void replaceImage(Node*& role, Node* image, int tag);
};

// A sprite item whose images are sprites made from image files or sprite
// frames.
class MenuItemImage : public MenuItemSprite {
public:
    // No images, no callback.
    static MenuItemImage* create();
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const MenuCallback& callback);
    static MenuItemImage* create(const std::string& normalFile, const std::string& selectedFile,
                                 const std::string& disabledFile, const MenuCallback& callback);

    bool init() override;

    // An empty name or a file that cannot be loaded leaves that image unset.
    bool initWithImageFiles(const std::string& normalFile, const std::string& selectedFile,
                            const std::string& disabledFile, const MenuCallback& callback);

    // A sprite of the frame becomes that image; a null frame clears it.
    void setNormalSpriteFrame(SpriteFrame* frame);
    void setSelectedSpriteFrame(SpriteFrame* frame);
    void setDisabledSpriteFrame(SpriteFrame* frame);

protected:
    MenuItemImage() = default;
};

}  // namespace engine
