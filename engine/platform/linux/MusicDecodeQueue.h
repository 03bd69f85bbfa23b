#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace engine {

// Music tracks decoded on a thread of its own, one at a time in the order
// they were asked for. Decoding a track whole takes milliseconds (a few for
// a short loop, far more for a long one): done in the frame that starts the
// track, it delays that frame; asked for ahead (a stage's tracks while its
// loading scene waits), it is ready when the track starts.
//
// Requests and takes come from one thread (the back end's owner); the
// decoding thread only decodes.
class MusicDecodeQueue {
public:
    // A decoded track, interleaved 16-bit stereo (a mono sound placed in the
    // middle at constant power); empty samples and a reason when the file
    // cannot be decoded.
    struct Track {
        std::vector<std::int16_t> stereo;
        int sampleRate = 0;
        std::string error;
        // What the finisher made of the samples (it may hand them over and
        // leave them empty), 0 for nothing; and their size in bytes.
        unsigned int handle = 0;
        std::size_t bytes = 0;
    };
    // Run on the decoding thread on each track it decodes, to do there what
    // the owner would otherwise do with the samples in its own thread.
    using Finisher = std::function<void(Track&)>;

    explicit MusicDecodeQueue(Finisher finisher = {}) : _finisher(std::move(finisher)) {}
    // Stops.
    ~MusicDecodeQueue();
    MusicDecodeQueue(const MusicDecodeQueue&) = delete;
    MusicDecodeQueue& operator=(const MusicDecodeQueue&) = delete;

    // Has the track decoded ahead; nothing when it is asked for already and
    // not taken yet.
    void request(const std::string& path);
    // The track, handed over (asked again, it is decoded again): at once when
    // it is decoded, after the decoding thread is done with it when it is
    // being decoded, and decoded on the calling thread when it was never
    // asked for or is still waiting its turn (a late start is worse than a
    // decode on the caller).
    Track take(const std::string& path);

    // Waits until every request is decoded. For tests.
    void waitUntilIdle();
    // Waits for the track being decoded, drops those waiting their turn and
    // hands over those decoded and not taken (for their handles).
    std::vector<Track> stop();

    // Decodes a file as take hands it over.
    static Track decode(const std::string& path);

private:
    void run();
    bool isKnown(const std::string& path) const;  // with the mutex held

    std::mutex _mutex;
    std::condition_variable _wake;     // a request came, or the end
    std::condition_variable _decoded;  // a track is done
    std::deque<std::string> _waiting;
    bool _busy = false;  // the thread is decoding _decoding
    std::string _decoding;
    std::unordered_map<std::string, Track> _done;
    bool _stopping = false;
    Finisher _finisher;
    std::thread _thread;  // started by the first request
};

}  // namespace engine
