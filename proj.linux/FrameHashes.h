#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/screenshot/FrameCapture.h"

// What the screen shows at every frame, as a hash of its pixels
// (--frame-hashes): a frame that drew is read back whole; a frame that kept
// the picture on screen shows what the last drawn one did. Two runs of one
// script in game time, one drawing every frame (ENGINE_DRAW_EVERY_FRAME=1)
// and one skipping unchanged frames, must give the same list: a frame that
// changed the picture without marking it shows up as the first line where
// they differ.
class FrameHashes : public screenshot::AfterDraw {
public:
    struct Entry {
        std::uint64_t hash = 0;
        bool drawn = false;
    };
    const std::vector<Entry>& entries() const { return _entries; }
    // A line per frame: number from 1, hash in hex, 1 when drawn else 0.
    void write(std::FILE* out) const;

protected:
    void afterDraw(engine::Director* director) override;

private:
    std::vector<Entry> _entries;
    std::uint64_t _shown = 0;
};
