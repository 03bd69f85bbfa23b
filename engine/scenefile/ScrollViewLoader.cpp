/*
 * Creates scroll views and routes a scene file's properties to them. Each applyProperty override
 * picks out the names it knows and passes other names to NodeLoader, so the common node properties
 * keep working. The static casts rest on the node being the one newNode made.
 */
#include "engine/scenefile/ScrollViewLoader.h"

#include "engine/widgets/ScrollView.h"

namespace engine::scenefile {

using extension::ScrollView;

// The loader comes back autoreleased, so whoever wants to keep it has to retain it.
ScrollViewLoader* ScrollViewLoader::create() {
    auto* loader = new ScrollViewLoader();
    loader->autorelease();
    return loader;
}

Node* ScrollViewLoader::newNode(Node* parent, CCBReader* reader) { return ScrollView::create(); }

void ScrollViewLoader::applyPropertySize(Node* node, Node* parent, const std::string& propertyName, const Size& size,
                                         CCBReader* reader) {
    if (propertyName == "contentSize") {
        static_cast<ScrollView*>(node)->setViewSize(size);
    } else {
        NodeLoader::applyPropertySize(node, parent, propertyName, size, reader);
    }
}

void ScrollViewLoader::applyPropertyBool(Node* node, Node* parent, const std::string& propertyName, bool value,
                                         CCBReader* reader) {
    if (propertyName == "clipsToBounds") {
        static_cast<ScrollView*>(node)->setClippingToBounds(value);
    } else if (propertyName == "bounces") {
        static_cast<ScrollView*>(node)->setBounceable(value);
    } else {
        NodeLoader::applyPropertyBool(node, parent, propertyName, value, reader);
    }
}

void ScrollViewLoader::applyPropertySubFile(Node* node, Node* parent, const std::string& propertyName, Node* fileNode,
                                            CCBReader* reader) {
    if (propertyName == "container") {
        auto* view = static_cast<ScrollView*>(node);
        // The embedded file's root becomes the scrolled content. The bounce limits are updated
        // after this, so that they are worked out with the new container in place and not with the
        // one before it.
        view->setContainer(fileNode);
        view->updateBounceLimits();
    } else {
        NodeLoader::applyPropertySubFile(node, parent, propertyName, fileNode, reader);
    }
}

void ScrollViewLoader::applyPropertyFloat(Node* node, Node* parent, const std::string& propertyName, float value,
                                          CCBReader* reader) {
    // The file gives a single float under this name, so both axes get the same scale. NodeLoader
    // does not see the property.
    if (propertyName == "scale") {
        node->setScale(value);
    } else {
        NodeLoader::applyPropertyFloat(node, parent, propertyName, value, reader);
    }
}

void ScrollViewLoader::applyPropertyChoice(Node* node, Node* parent, const std::string& propertyName, int value,
                                           CCBReader* reader) {
    if (propertyName == "direction") {
        // The file stores the enumerator's own number: no table maps it, so renumbering
        // ScrollView::Direction would change what existing scene files mean.
        static_cast<ScrollView*>(node)->setDirection(static_cast<ScrollView::Direction>(value));
    } else {
        NodeLoader::applyPropertyChoice(node, parent, propertyName, value, reader);
    }
}

}  // namespace engine::scenefile
