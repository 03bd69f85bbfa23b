/*
 * Builds the loader library the viewer hands to its scene file reader, in two layers. An inner
 * engine library holds the default loaders, with two of them replaced by versions that bind
 * printing callbacks. An outer library wraps each inner loader it needs in one that also reports
 * custom properties. A node is thus built and read by the inner loader, and the wrapper then
 * passes the properties found to the shared CallbackPrinter. Class mappings only choose which
 * inner loader stands behind a name.
 */
#include "tools/viewer/ViewerLoaders.h"

#include <algorithm>

#include "engine/scene/Node.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/scenefile/ControlLoader.h"
#include "engine/scenefile/MenuItemLoader.h"
#include "engine/scenefile/NodeLoaderLibrary.h"
#include "engine/widgets/Control.h"
#include "engine/widgets/MenuItem.h"
#include "tools/viewer/CallbackPrinter.h"

namespace sceneviewer {

using engine::Node;
using engine::Ref;
using engine::scenefile::CCBReader;
using engine::scenefile::NodeLoader;
using engine::scenefile::NodeLoaderLibrary;

namespace {

class PrintingMenuItemImageLoader : public engine::scenefile::MenuItemImageLoader {
public:
    explicit PrintingMenuItemImageLoader(CallbackPrinter* printer) : _printer(printer) {}

protected:
    void applyPropertyMenuCallback(Node* node, Node* parent, const std::string& name,
                                   const engine::scenefile::MenuCallback& callback, CCBReader* reader) override {
        // Other properties, and a callback with no handler, keep the engine's treatment, so no
        // line is taken from the printer for them.
        if (name != "block" || !callback.handler) {
            MenuItemImageLoader::applyPropertyMenuCallback(node, parent, name, callback, reader);
            return;
        }
        CallbackLine* line = _printer->takeLastResolved();
        // The lambda keeps a bare pointer: the line has to outlive the menu item that may fire it.
        static_cast<engine::MenuItem*>(node)->setCallback([line](Ref*) { line->print(); });
    }

private:
    CallbackPrinter* _printer;
};

class PrintingControlButtonLoader : public engine::scenefile::ControlButtonLoader {
public:
    explicit PrintingControlButtonLoader(CallbackPrinter* printer) : _printer(printer) {}

protected:
    void applyPropertyControlCallback(Node* node, Node* parent, const std::string& name,
                                      const engine::scenefile::ControlCallback& callback, CCBReader* reader) override {
        if (name != "ccControl" || !callback.handler) {
            ControlButtonLoader::applyPropertyControlCallback(node, parent, name, callback, reader);
            return;
        }
        CallbackLine* line = _printer->takeLastResolved();
        // The line is itself the target, and the event mask read from the file is passed on, so it
        // prints for just the events the file asked for.
        static_cast<engine::extension::Control*>(node)->addTargetAction(
            line, engine::extension::controlHandler(&CallbackLine::onControl),
            static_cast<engine::extension::ControlEvent>(callback.controlEvents));
    }

private:
    CallbackPrinter* _printer;
};

// Reads through another loader, then hands the custom properties it found
// to the printer. The reader offers custom properties only to nodes of a
// game's own classes, which the viewer does not have; this is where they
// would arrive.
class CustomPropertyPrinter : public NodeLoader {
public:
    CustomPropertyPrinter(NodeLoader* inner, CallbackPrinter* printer) : _inner(inner), _printer(printer) {
        // The inner loader comes from a library that is local to makeViewerLoaders; this reference
        // keeps it usable once that library is gone. The inner loader must not be null.
        _inner->retain();
    }
    ~CustomPropertyPrinter() override { _inner->release(); }

    Node* buildNode(Node* parent, CCBReader* reader) override { return _inner->buildNode(parent, reader); }
    void readProperties(Node* node, Node* parent, CCBReader* reader) override {
        // Has to run first: it is the inner loader's reading that collects the properties printed
        // below.
        _inner->readProperties(node, parent, reader);
        // Script-controlled documents hand their custom properties to nobody.
        if (reader->hasFailed() || reader->isScriptControlled()) return;
        const engine::ValueMap& properties = _inner->getCustomProperties();
        // Sorting the names makes the printed order independent of the order in which the map is
        // walked.
        std::vector<std::string> names;
        for (const auto& entry : properties) names.push_back(entry.first);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) _printer->assignCustomProperty(node, name, properties.at(name));
    }
    engine::ValueMap& getCustomProperties() override { return _inner->getCustomProperties(); }

private:
    NodeLoader* _inner;
    CallbackPrinter* _printer;
};

template <class Loader>
void registerOwn(NodeLoaderLibrary* library, const char* name, CallbackPrinter* printer) {
    auto* loader = new Loader(printer);
    library->registerNodeLoader(name, loader);
    // Gives up the reference from new, leaving the library as the owner.
    loader->release();
}

void registerPrinting(NodeLoaderLibrary* library, const std::string& name, NodeLoader* inner,
                      CallbackPrinter* printer) {
    auto* loader = new CustomPropertyPrinter(inner, printer);
    library->registerNodeLoader(name, loader);
    loader->release();
}

}  // namespace

// Serves both as the check for mapping targets and as the list of loaders to register, so a name
// added here also needs a loader in the engine library.
const std::vector<std::string>& engineClassNames() {
    static const std::vector<std::string> kNames = {
        "CCNode",        "CCLayer",         "CCLayerColor",    "CCLayerGradient",      "CCSprite",
        "CCLabelBMFont", "CCLabelTTF",      "CCScale9Sprite",  "CCScrollView",         "CCBFile",
        "CCMenu",        "CCMenuItemImage", "CCControlButton", "CCParticleSystemQuad",
    };
    return kNames;
}

bool isEngineClassName(const std::string& name) {
    const auto& names = engineClassNames();
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool parseClassMapping(const std::string& text, ClassMapping* out, std::string* error) {
    const auto equals = text.find('=');
    // Refuses "Hero", "=CCNode" and "Hero=". The split is at the first '=', so "A=B=CCNode" gives
    // the engine class "B=CCNode", which is refused below.
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
        *error = "--class takes NAME=ENGINECLASS, not \"" + text + "\"";
        return false;
    }
    // Filled in before the class is checked, so *out is changed even when an unknown class makes
    // this return false.
    out->className = text.substr(0, equals);
    out->engineClass = text.substr(equals + 1);
    if (!isEngineClassName(out->engineClass)) {
        std::string names;
        for (const std::string& name : engineClassNames()) names += (names.empty() ? "" : ", ") + name;
        *error = "--class " + text + ": \"" + out->engineClass + "\" is not one of " + names;
        return false;
    }
    return true;
}

NodeLoaderLibrary* makeViewerLoaders(CallbackPrinter* printer, const std::vector<ClassMapping>& mappings) {
    // The engine's loaders, the printing ones first so that they win.
    NodeLoaderLibrary* engineLoaders = NodeLoaderLibrary::create();
    registerOwn<PrintingMenuItemImageLoader>(engineLoaders, "CCMenuItemImage", printer);
    registerOwn<PrintingControlButtonLoader>(engineLoaders, "CCControlButton", printer);
    engineLoaders->registerDefaultLoaders();

    NodeLoaderLibrary* library = NodeLoaderLibrary::create();
    // Mapped names first: a mapping may also stand in for an engine class.
    for (const ClassMapping& mapping : mappings) {
        // Looked up in the engine library, so mappings do not chain: with CCSprite=CCNode and
        // Hero=CCSprite, Hero still gets the sprite loader.
        registerPrinting(library, mapping.className, engineLoaders->findNodeLoader(mapping.engineClass), printer);
    }
    for (const std::string& name : engineClassNames()) {
        registerPrinting(library, name, engineLoaders->findNodeLoader(name), printer);
    }
    return library;
}

}  // namespace sceneviewer
