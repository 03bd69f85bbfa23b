/*
 * Expands scenes that name another scene under "like": the base is resolved first, recursively,
 * and the scene's own keys are then laid over a copy of it. Plain keys replace the base's, while
 * "nodes" and "timelines" are lists of changes matched to the base's entries by name. Each change
 * edits a found entry, removes it or adds a new one. The input scenes are never modified.
 */
#include "tools/respack/Like.h"

#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace respack {

using nlohmann::json;

namespace {

// A node's name is the value of its kind key; "label" names a node only
// when no other kind does (on a sprite it is the text on its picture).
std::string nodeName(const json& node) {
    // The order matters when a node carries several of these keys: the first one present gives the
    // name.
    for (const char* kind : {"sprite", "item", "menu", "layer", "colorLayer", "raw"}) {
        if (node.contains(kind)) return node.at(kind).get<std::string>();
    }
    // A raw node's "node" is its scene-writer node, caught above.
    if (node.contains("node")) return node.at("node").get<std::string>();
    if (node.contains("label")) return node.at("label").get<std::string>();
    return "";
}

// The list holding the node of that name (top level, a menu's items or a
// node's children) and its place in it; null when there is none.
json* listHolding(json& nodes, const std::string& name, std::size_t& index) {
    // Searches depth first and stops at the first match, so of two nodes with one name the earlier
    // is found. index is written only on a match, and the returned pointer refers into the tree
    // itself, so edits through it change the scene.
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (nodeName(nodes[i]) == name) {
            index = i;
            return &nodes;
        }
        for (const char* inner : {"items", "children"}) {
            if (!nodes[i].contains(inner)) continue;
            if (json* found = listHolding(nodes[i][inner], name, index)) return found;
        }
    }
    return nullptr;
}

// Keys the change gives replace the base's; null removes one.
void patch(json& target, const json& change, std::initializer_list<const char*> skip) {
    // Works on whole values: a list or object in the change replaces the base's entirely and is
    // not merged with it.
    for (auto it = change.begin(); it != change.end(); ++it) {
        bool skipped = false;
        for (const char* key : skip) skipped = skipped || it.key() == key;
        if (skipped) continue;
        if (it.value().is_null()) {
            target.erase(it.key());
        } else {
            target[it.key()] = it.value();
        }
    }
}

void changeNodes(json& nodes, const json& changes, const std::string& where) {
    // Changes apply in order to the same tree, so a later one can edit, remove or follow a node
    // that an earlier one added.
    for (const json& change : changes) {
        const std::string name = nodeName(change);
        if (name.empty()) throw std::runtime_error(where + ": a node change without a name: " + change.dump());
        std::size_t index = 0;
        json* list = listHolding(nodes, name, index);
        if (change.value("remove", false)) {
            if (list == nullptr)
                throw std::runtime_error(where + ": removes node \"" + name + "\", which its base does not have");
            list->erase(index);
            continue;
        }
        if (list != nullptr) {
            if (change.contains("after"))
                throw std::runtime_error(where + ": node \"" + name + "\" is in its base: \"after\" is for new nodes");
            // "remove" can still be here as false, and skipping it keeps it out of the finished
            // node.
            patch((*list)[index], change, {"remove"});
            continue;
        }
        json added = change;
        added.erase("after");
        added.erase("remove");
        // Without "after" the new node goes to the end of the top-level list.
        if (!change.contains("after")) {
            nodes.push_back(added);
            continue;
        }
        const std::string after = change.at("after").get<std::string>();
        json* beside = listHolding(nodes, after, index);
        if (beside == nullptr)
            throw std::runtime_error(where + ": node \"" + name + "\" comes after \"" + after +
                                     "\", which its base does not have");
        // The node lands in whichever list holds its neighbour, perhaps a menu's items. With the
        // neighbour at index 2 it is inserted at 3.
        beside->insert(beside->begin() + static_cast<std::ptrdiff_t>(index) + 1, added);
    }
}

void changeTimelines(json& timelines, const json& changes, const std::string& where) {
    for (const json& change : changes) {
        const std::string name = change.value("name", std::string());
        auto found = timelines.end();
        for (auto it = timelines.begin(); it != timelines.end(); ++it) {
            // There is no break, so the last timeline of that name is the one changed, unlike
            // nodes, where the first match counts.
            if (it->value("name", std::string()) == name) found = it;
        }
        if (change.value("remove", false)) {
            if (found == timelines.end())
                throw std::runtime_error(where + ": removes timeline \"" + name + "\", which its base does not have");
            timelines.erase(found);
        } else if (found != timelines.end()) {
            patch(*found, change, {"remove"});
        } else {
            json added = change;
            added.erase("remove");
            timelines.push_back(added);
        }
    }
}

// Finds bases by file name and resolves one scene at a time. It holds pointers into the scenes
// given to the constructor, so they must outlive it and stay unmoved.
class Resolver {
public:
    explicit Resolver(const json& scenes) {
        for (const json& scene : scenes) {
            // When two scenes share a file name, the later one becomes the base that "like" finds.
            if (scene.is_object() && scene.contains("file")) _byFile[scene.at("file").get<std::string>()] = &scene;
        }
    }

    json resolve(const json& scene) {
        // A scene without "like" is returned as it stands, which is where the recursion ends.
        if (!scene.is_object() || !scene.contains("like")) return scene;
        const std::string file = scene.value("file", std::string("(a scene without a file)"));
        // The chain holds the files now being resolved, outermost first. If A is like B and B is
        // like A, the third call finds A in the chain and reports A -> B -> A.
        for (const std::string& earlier : _chain) {
            if (earlier != file) continue;
            std::string cycle;
            for (const std::string& link : _chain) cycle += link + " -> ";
            throw std::runtime_error("\"like\" goes round in a cycle: " + cycle + file);
        }
        const std::string base = scene.at("like").get<std::string>();
        auto it = _byFile.find(base);
        if (it == _byFile.end())
            throw std::runtime_error(file + ": \"like\" names \"" + base +
                                     "\", which no scene of this description makes");
        _chain.push_back(file);
        json result = resolve(*it->second);
        _chain.pop_back();
        result.erase("like");
        // "file" is copied like other keys, so the result carries this scene's name and not its
        // base's. The two lists are left for the steps below, which would otherwise find the
        // base's entries overwritten.
        patch(result, scene, {"like", "nodes", "timelines"});
        if (scene.contains("nodes")) {
            // With no list in the base, the changes start from an empty one and can only add.
            if (!result.contains("nodes")) result["nodes"] = json::array();
            changeNodes(result["nodes"], scene.at("nodes"), file);
        }
        if (scene.contains("timelines")) {
            if (!result.contains("timelines")) result["timelines"] = json::array();
            changeTimelines(result["timelines"], scene.at("timelines"), file);
        }
        return result;
    }

private:
    std::map<std::string, const json*> _byFile;
    std::vector<std::string> _chain;
};

}  // namespace

json resolveLikes(const json& scenes) {
    Resolver resolver(scenes);
    json resolved = json::array();
    // Bases are looked up among the original scenes, not the results, so a scene may come before
    // the one it is like.
    for (const json& scene : scenes) resolved.push_back(resolver.resolve(scene));
    return resolved;
}

}  // namespace respack
