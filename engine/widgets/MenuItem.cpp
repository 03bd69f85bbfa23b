/*
 * Implements menu items in three layers: flags and callback, then a set of image nodes, then
 * sprites made from files or frames. File names and frames become sprites that go through the
 * image setters of the middle layer, which swap the child node and refresh what is visible.
 * Pressing and releasing switch images directly, while a change of the enabled flag goes through
 * updateImagesVisibility(). The images are plain pointers into the child list, so a role and its
 * child have to change together.
 */
#include "engine/widgets/MenuItem.h"

#include <new>

#include "engine/core/StringFormat.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/sprites/Sprite.h"

namespace engine {

// --- MenuItem ---

std::string MenuItem::getDescription() const { return formatString("<MenuItem | tag = %d>", _tag); }

bool MenuItem::initWithCallback(const MenuCallback& callback) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _callback = callback;
    _selected = false;
    _enabled = true;
    return true;
}

void MenuItem::activate() {
    // An empty std::function would throw when called, so an item without a callback does nothing.
    if (!_enabled || !_callback) return;
    // The callback is a member of this item: if it removes the item from
    // its menu, the item (and the callback being run) must outlive the call.
    retain();
    _callback(this);
    release();
}

void MenuItem::selected() { _selected = true; }
void MenuItem::unselected() { _selected = false; }
bool MenuItem::isEnabled() const { return _enabled; }
void MenuItem::setEnabled(bool enabled) { _enabled = enabled; }
bool MenuItem::isSelected() const { return _selected; }

Rect MenuItem::getRect() const {
    // Position (100, 50), size 40 by 20 and anchor (0.5, 0.5) give a box starting at (80, 40).
    // Scale and rotation play no part.
    return Rect(_position.x - _contentSize.width * _anchorPoint.x, _position.y - _contentSize.height * _anchorPoint.y,
                _contentSize.width, _contentSize.height);
}

// --- MenuItemSprite ---

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                       const MenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItemSprite();
    if (item && item->initWithImages(normalImage, selectedImage, disabledImage, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItemSprite* MenuItemSprite::create(Node* normalImage, Node* selectedImage, const MenuCallback& callback) {
    // Without a disabled image, the item shows its normal one while disabled.
    return create(normalImage, selectedImage, nullptr, callback);
}

bool MenuItemSprite::initWithImages(Node* normalImage, Node* selectedImage, Node* disabledImage,
                                    const MenuCallback& callback) {
    // Has to come first: it sets the enabled flag, which each image setter reads when it refreshes
    // visibility. With the flag still false, the disabled image would end up showing.
    initWithCallback(callback);
    setNormalImage(normalImage);
    setSelectedImage(selectedImage);
    setDisabledImage(disabledImage);
    if (_normalImage) setContentSize(_normalImage->getContentSize());
    // Lets the item's colour and opacity reach its images, which are child nodes.
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    return true;
}

// The role is passed by reference so that one helper can serve all three image fields.
void MenuItemSprite::replaceImage(Node*& role, Node* image, int tag) {
    // Re-adding the node that already holds the role would leave it a child
    // twice over; it is already where it belongs.
    if (image != nullptr && image == role) return;
    if (image) {
        addChild(image, 0, tag);
        // Puts the image's lower left corner on the item's origin, so that a normal image covers
        // exactly the item's content box.
        image->setAnchorPoint(Vec2(0.0f, 0.0f));
    }
    // Old and new image briefly share a tag, so the old one is removed by pointer. The child list
    // owned it and removal may destroy it, hence the role is overwritten straight after.
    if (role) removeChild(role, true);
    role = image;
}

void MenuItemSprite::setNormalImage(Node* image) {
    if (image == _normalImage) return;
    replaceImage(_normalImage, image, NORMAL_TAG);
    // With a null image the item keeps its last size, and with it the area that takes touches.
    if (_normalImage) setContentSize(_normalImage->getContentSize());
    updateImagesVisibility();
}

void MenuItemSprite::setSelectedImage(Node* image) {
    if (image == _normalImage) return;
    replaceImage(_selectedImage, image, SELECTED_TAG);
    updateImagesVisibility();
}

void MenuItemSprite::setDisabledImage(Node* image) {
    if (image == _normalImage) return;
    replaceImage(_disabledImage, image, DISABLED_TAG);
    updateImagesVisibility();
}

void MenuItemSprite::selected() {
    MenuItem::selected();
    // Without a normal image only the flag changes and no image is switched.
    if (!_normalImage) return;
    if (_disabledImage) _disabledImage->setVisible(false);
    if (_selectedImage) {
        _normalImage->setVisible(false);
        _selectedImage->setVisible(true);
    } else {
        // With no selected image the normal one stays up, so the press does not show.
        _normalImage->setVisible(true);
    }
}

void MenuItemSprite::unselected() {
    MenuItem::unselected();
    if (!_normalImage) return;
    _normalImage->setVisible(true);
    if (_selectedImage) _selectedImage->setVisible(false);
    if (_disabledImage) _disabledImage->setVisible(false);
}

void MenuItemSprite::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    // The flag must change before the refresh, which picks the images from it.
    MenuItem::setEnabled(enabled);
    updateImagesVisibility();
}

// Chooses by the enabled flag alone and never shows the selected image; that is left to
// selected().
void MenuItemSprite::updateImagesVisibility() {
    if (_enabled) {
        if (_normalImage) _normalImage->setVisible(true);
        if (_selectedImage) _selectedImage->setVisible(false);
        if (_disabledImage) _disabledImage->setVisible(false);
    } else if (_disabledImage) {
        if (_normalImage) _normalImage->setVisible(false);
        if (_selectedImage) _selectedImage->setVisible(false);
        _disabledImage->setVisible(true);
    } else {
        // Disabled without an image for it: the normal image stands in so the item does not
        // vanish.
        if (_normalImage) _normalImage->setVisible(true);
        if (_selectedImage) _selectedImage->setVisible(false);
    }
}

// --- MenuItemImage ---

MenuItemImage* MenuItemImage::create() {
    auto* item = new (std::nothrow) MenuItemImage();
    // init() passes empty names, so the item starts without images and with no content size taken
    // from one.
    if (item && item->init()) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const MenuCallback& callback) {
    // The empty name means no disabled image.
    return create(normalFile, selectedFile, std::string(), callback);
}

MenuItemImage* MenuItemImage::create(const std::string& normalFile, const std::string& selectedFile,
                                     const std::string& disabledFile, const MenuCallback& callback) {
    auto* item = new (std::nothrow) MenuItemImage();
    if (item && item->initWithImageFiles(normalFile, selectedFile, disabledFile, callback)) {
        item->autorelease();
        return item;
    }
    delete item;
    return nullptr;
}

bool MenuItemImage::init() { return initWithImageFiles(std::string(), std::string(), std::string(), MenuCallback()); }

bool MenuItemImage::initWithImageFiles(const std::string& normalFile, const std::string& selectedFile,
                                       const std::string& disabledFile, const MenuCallback& callback) {
    // An image that cannot be loaded is left unset; the item's other images
    // still show.
    auto spriteOf = [](const std::string& file) -> Node* {
        // An empty name means the image is not wanted, so the texture cache is not asked for it.
        if (file.empty()) return nullptr;
        Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(file);
        return texture != nullptr ? Sprite::createWithTexture(texture) : nullptr;
    };
    // With only a normal file given, the other two arrive as null and the normal image serves for
    // every state.
    return initWithImages(spriteOf(normalFile), spriteOf(selectedFile), spriteOf(disabledFile), callback);
}

// Going through the image setter also gives the item the size of the new sprite.
void MenuItemImage::setNormalSpriteFrame(SpriteFrame* frame) { setNormalImage(Sprite::createWithSpriteFrame(frame)); }

void MenuItemImage::setSelectedSpriteFrame(SpriteFrame* frame) {
    setSelectedImage(Sprite::createWithSpriteFrame(frame));
}

void MenuItemImage::setDisabledSpriteFrame(SpriteFrame* frame) {
    setDisabledImage(Sprite::createWithSpriteFrame(frame));
}

}  // namespace engine
