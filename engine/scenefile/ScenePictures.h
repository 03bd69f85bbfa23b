#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace engine::scenefile {

// The pictures reading a scene file will ask the texture cache for: every
// image file its string table names, the picture of every sprite sheet it
// names, and the same for each scene file it embeds (at most
// kMaxScenePictureFiles files in all). Found from the string tables alone,
// without building a node, so that a loading screen can have them decoded
// off the main thread before the scene is built. Full paths, each once, in
// the order first named; names that are no file are left out, and a file
// that is missing or broken adds nothing.
//
// A name in the list that is a picture or a sprite sheet (".plist") rather
// than a scene file stands for itself or the sheet's picture: what code
// loads by name, outside any scene file, can go in the same list.
inline constexpr int kMaxScenePictureFiles = 256;
std::vector<std::string> picturesNamedIn(const std::vector<std::string>& sceneFiles);

// picturesNamedIn a few files at a time: each readFor reads scene files
// until its budget is spent (one at least), so that a long list can be read
// over several frames. What it finds, and in what order, is what
// picturesNamedIn finds. Main thread only.
class PictureNameReader {
public:
    explicit PictureNameReader(const std::vector<std::string>& sceneFiles);
    ~PictureNameReader();
    PictureNameReader(const PictureNameReader&) = delete;
    PictureNameReader& operator=(const PictureNameReader&) = delete;

    // True once every file is read.
    bool readFor(std::chrono::microseconds budget);
    void readAll();
    bool done() const;
    // The pictures found so far; the reader is empty afterwards.
    std::vector<std::string> take();

private:
    class Collector;
    void readNextScene();

    std::unique_ptr<Collector> _pictures;
    std::unordered_set<std::string> _scenesSeen;
    std::deque<std::string> _scenes;
    int _scenesRead = 0;
};

// Has the texture cache's loader thread decode each picture the scene files
// name that is not cached yet; later frames upload them one by one. Returns
// how many it queued. Main thread only; nothing without a director.
int decodePicturesAhead(const std::vector<std::string>& sceneFiles);

}  // namespace engine::scenefile
