/*
 * Turns sound files into stereo samples on a background thread. Under _mutex, a path moves from
 * _waiting to _decoding and its result into _done, while the decoding itself runs unlocked.
 * request queues a path and starts the thread if needed, run works through the queue, and take
 * collects a result or decodes on the caller's thread.
 */
#include "engine/platform/linux/MusicDecodeQueue.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Device.h"
#include "engine/platform/linux/SoundDecoder.h"

namespace engine {

MusicDecodeQueue::~MusicDecodeQueue() { stop(); }

std::vector<MusicDecodeQueue::Track> MusicDecodeQueue::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _waiting.clear();
    }
    _wake.notify_all();
    // Joined with the mutex released, since run needs it to store its last track; after that _done
    // has no other user and needs no lock.
    if (_thread.joinable()) _thread.join();
    std::vector<Track> left;
    for (auto& [path, track] : _done) left.push_back(std::move(track));
    _done.clear();
    return left;
}

MusicDecodeQueue::Track MusicDecodeQueue::decode(const std::string& path) {
    Track track;
    DecodedSound sound;
    if (!SoundDecoder::decode(path, &sound, &track.error)) return track;
    track.sampleRate = sound.sampleRate;
    if (sound.channels == 2) {
        track.stereo = std::move(sound.samples);
        track.bytes = track.stereo.size() * sizeof(std::int16_t);
        return track;
    }
    track.stereo.reserve(sound.samples.size() * 2);
    for (std::int16_t sample : sound.samples) {
        // Each side gets about 0.707 of the sample, so 10000 becomes 7071 twice and the summed
        // squares stay the same.
        const auto centred = static_cast<std::int16_t>(std::lround(sample * std::sqrt(0.5f)));
        track.stereo.push_back(centred);
        track.stereo.push_back(centred);
    }
    track.bytes = track.stereo.size() * sizeof(std::int16_t);
    return track;
}

bool MusicDecodeQueue::isKnown(const std::string& path) const {
    // _decoding keeps its old path after a decode, so it counts only while _busy.
    return (_busy && path == _decoding) || _done.count(path) != 0 ||
           std::find(_waiting.begin(), _waiting.end(), path) != _waiting.end();
}

void MusicDecodeQueue::request(const std::string& path) {
    {
        std::lock_guard lock(_mutex);
        if (isKnown(path)) return;
        _waiting.push_back(path);
        if (!_thread.joinable()) _thread = std::thread([this] { run(); });
    }
    _wake.notify_one();
}

MusicDecodeQueue::Track MusicDecodeQueue::take(const std::string& path) {
    {
        std::unique_lock lock(_mutex);
        _decoded.wait(lock, [&] { return !_busy || path != _decoding; });
        if (auto found = _done.find(path); found != _done.end()) {
            Track track = std::move(found->second);
            _done.erase(found);
            return track;
        }
        // Dropped from the queue so that the thread does not decode it a second time.
        _waiting.erase(std::remove(_waiting.begin(), _waiting.end(), path), _waiting.end());
    }
    // The finisher does not run here, so handle stays 0.
    return decode(path);
}

void MusicDecodeQueue::waitUntilIdle() {
    std::unique_lock lock(_mutex);
    _decoded.wait(lock, [&] { return !_busy && _waiting.empty(); });
}

void MusicDecodeQueue::run() {
    Device::startWorkerThread("music decoder");
    std::unique_lock lock(_mutex);
    for (;;) {
        _wake.wait(lock, [&] { return _stopping || !_waiting.empty(); });
        if (_stopping) return;
        _decoding = _waiting.front();
        _waiting.pop_front();
        _busy = true;
        const std::string path = _decoding;
        lock.unlock();
        Track track = decode(path);
        if (_finisher && track.error.empty()) _finisher(track);
        lock.lock();
        // A failed track is stored too, so take returns its error without another attempt.
        _done[path] = std::move(track);
        _busy = false;
        _decoded.notify_all();
    }
}

}  // namespace engine
