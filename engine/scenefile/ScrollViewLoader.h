/*
 * Declares the loader for scroll view entries, which overrides node creation and one property hook
 * for each kind of value that a scroll view treats in its own way.
 */
#pragma once

#include "engine/scenefile/NodeLoader.h"

namespace engine::scenefile {

// Scroll views. The file's content size is the view's size; the scrolled
// content is an embedded scene file.
class ScrollViewLoader : public NodeLoader {
public:
    static ScrollViewLoader* create();

protected:
    // Fixes the node type the other overrides cast to, so a subclass that replaces this must still
    // return a ScrollView.
    Node* newNode(Node* parent, CCBReader* reader) override;
    void applyPropertySize(Node* node, Node* parent, const std::string& propertyName, const Size& size,
                           CCBReader* reader) override;
    void applyPropertyBool(Node* node, Node* parent, const std::string& propertyName, bool value,
                           CCBReader* reader) override;
    // Takes the root node of the embedded file, which under "container" becomes the scrolled
    // content.
    void applyPropertySubFile(Node* node, Node* parent, const std::string& propertyName, Node* fileNode,
                              CCBReader* reader) override;
    void applyPropertyFloat(Node* node, Node* parent, const std::string& propertyName, float value,
                            CCBReader* reader) override;
    void applyPropertyChoice(Node* node, Node* parent, const std::string& propertyName, int value,
                             CCBReader* reader) override;
};

}  // namespace engine::scenefile
