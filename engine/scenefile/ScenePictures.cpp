/*
 * Finds the picture files that a set of scene files leads to, so that their textures can be
 * requested before the scenes are built. Scene names wait in a queue; reading one scans its string
 * table, hands pictures and sheets to the Collector and queues the embedded scenes it names. The
 * reading can be spread over calls of readFor or done at once with readAll, and take then hands
 * over the full paths. decodePicturesAhead runs all of this and queues the pictures that the
 * texture cache lacks.
 */
#include "engine/scenefile/ScenePictures.h"

#include <algorithm>
#include <cctype>
#include <deque>
#include <unordered_set>

#include "engine/core/FileUtils.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scenefile/CCBReader.h"
#include "engine/sprites/SpriteFrameCache.h"

namespace engine::scenefile {

namespace {

constexpr const char* kSceneExtension = ".ccbi";

std::string lowerExtension(const std::string& name) {
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    // A dot before the last slash belongs to a folder: "ui.v2/back" has no extension, while
    // "ui.v2/Back.PNG" gives ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string extension = name.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

bool isPictureExtension(const std::string& extension) {
    static const char* const kPictures[] = {".png", ".jpg", ".jpeg", ".webp", ".tga", ".tif", ".tiff", ".pvr", ".pkm"};
    // The comparison is exact and the list is lower case, so the argument has to come from
    // lowerExtension.
    return std::any_of(std::begin(kPictures), std::end(kPictures),
                       [&](const char* known) { return extension == known; });
}

// An embedded file is named with or without its extension, as the reader
// takes it: the extension the name has gives way to the scene files' own.
std::string sceneFileName(std::string name) {
    const auto slash = name.find_last_of('/');
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) name.erase(dot);
    return name + kSceneExtension;
}

}  // namespace

class PictureNameReader::Collector {
public:
    // A picture, or a sheet standing for its picture; false for other names.
    bool addPictureOrSheet(const std::string& name) {
        const std::string extension = lowerExtension(name);
        if (isPictureExtension(extension)) {
            add(name);
            return true;
        }
        if (extension != ".plist") return false;
        // A sheet met again still returns true without being parsed, because false would make the
        // caller try the name as a scene.
        if (!_sheetsSeen.insert(name).second) return true;
        FileUtils* files = FileUtils::getInstance();
        const ValueMap sheet = files->getValueMapFromFile(files->fullPathForFilename(name));
        // Property lists without "frames" are no sprite sheets: they add no picture but still
        // count as handled.
        if (sheet.count("frames") != 0) add(SpriteFrameCache::texturePathOfSheet(sheet, name));
        return true;
    }

    void add(const std::string& name) {
        // A frame's name inside a sheet also looks like a picture's; only a
        // file that is there counts.
        FileUtils* files = FileUtils::getInstance();
        const std::string fullPath = files->fullPathForFilename(name);
        // Duplicates are judged by full path, so two names that resolve to one file give one
        // entry, in the order first met.
        if (fullPath.empty() || _seen.count(fullPath) != 0 || !files->isFileExist(fullPath)) return;
        _seen.insert(fullPath);
        _pictures.push_back(fullPath);
    }
    std::vector<std::string> take() { return std::move(_pictures); }

private:
    std::unordered_set<std::string> _seen;
    std::unordered_set<std::string> _sheetsSeen;
    std::vector<std::string> _pictures;
};

PictureNameReader::PictureNameReader(const std::vector<std::string>& sceneFiles)
    : _pictures(std::make_unique<Collector>()) {
    for (const std::string& file : sceneFiles) {
        // Callers may mix pictures and sheets with scenes; whatever is neither is taken for a
        // scene.
        if (!_pictures->addPictureOrSheet(file)) _scenes.push_back(sceneFileName(file));
    }
}

// Defined here because destroying the Collector needs its complete type.
PictureNameReader::~PictureNameReader() = default;

bool PictureNameReader::done() const { return _scenes.empty() || _scenesRead >= kMaxScenePictureFiles; }

bool PictureNameReader::readFor(std::chrono::microseconds budget) {
    const auto start = std::chrono::steady_clock::now();
    // At least one waiting scene is read per call, even with a zero budget, so repeated calls
    // reach the end. The clock is checked only between scenes, so a large one can overrun the
    // budget.
    do {
        if (done()) return true;
        readNextScene();
    } while (std::chrono::steady_clock::now() - start < budget);
    return done();
}

void PictureNameReader::readAll() {
    while (!done()) readNextScene();
}

std::vector<std::string> PictureNameReader::take() { return _pictures->take(); }

void PictureNameReader::readNextScene() {
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(_scenes.front());
    _scenes.pop_front();
    // Marking the path before reading ends cycles: if A embeds B and B embeds A, the second A
    // stops here. Such repeats don't count towards kMaxScenePictureFiles.
    if (fullPath.empty() || !_scenesSeen.insert(fullPath).second) return;
    ++_scenesRead;

    // Only the header and the string table are read: no loader is asked
    // for anything, so no library is needed.
    auto* reader = new CCBReader(static_cast<NodeLoaderLibrary*>(nullptr));
    const Data data = files->getDataFromFile(fullPath);
    if (reader->beginDecoding(data, fullPath)) {
        for (const std::string& text : reader->getStringTable()) {
            // The table mixes file names with other text, so each string is sorted by its
            // extension and by which files exist.
            if (_pictures->addPictureOrSheet(text)) continue;
            const std::string extension = lowerExtension(text);
            if (extension == kSceneExtension || extension == ".ccb") {
                _scenes.push_back(sceneFileName(text));
            } else if (extension.empty() && !text.empty() &&
                       files->isFileExist(files->fullPathForFilename(text + kSceneExtension))) {
                // An embedded file named without its extension.
                _scenes.push_back(text + kSceneExtension);
            }
        }
    }
    reader->release();
}

std::vector<std::string> picturesNamedIn(const std::vector<std::string>& sceneFiles) {
    PictureNameReader reader(sceneFiles);
    reader.readAll();
    return reader.take();
}

int decodePicturesAhead(const std::vector<std::string>& sceneFiles) {
    Director* director = Director::peekInstance();
    TextureCache* textures = director != nullptr ? director->getTextureCache() : nullptr;
    if (textures == nullptr) return 0;
    int queued = 0;
    for (const std::string& picture : picturesNamedIn(sceneFiles)) {
        // Pictures are looked up by full path, and those already loaded are neither queued nor
        // counted in the result.
        if (textures->getTextureForKey(picture) != nullptr) continue;
        textures->addImageAsync(picture, nullptr);
        ++queued;
    }
    return queued;
}

}  // namespace engine::scenefile
