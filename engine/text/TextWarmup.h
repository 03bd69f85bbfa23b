#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "engine/core/Device.h"

namespace engine {

// Draws a line of text in each of the given fonts on a thread of its own,
// so that the first label a player sees does not pay for starting the text
// system: reading the font configuration, opening the font files, setting
// up layout and shaping, which on the main thread would overrun the frame
// where the first text shows (the first fade into the loading scene).
// System-font drawings take turns, so a label drawn meanwhile waits at most
// for the one drawing in progress, never for the whole warm-up.
class TextWarmup {
public:
    // An empty list warms the default sans font, with the Japanese fallback
    // that every system-font text carries.
    explicit TextWarmup(std::vector<FontDefinition> fonts = {});
    // Waits for the thread: the drawings left are short once the first is
    // done.
    ~TextWarmup();
    TextWarmup(const TextWarmup&) = delete;
    TextWarmup& operator=(const TextWarmup&) = delete;

    bool finished() const { return _finished.load(std::memory_order_acquire); }
    // How many of the fonts drew their line (a font the machine lacks
    // still draws, in the fallback family). Meaningful once finished.
    int drawn() const { return _drawn.load(std::memory_order_acquire); }
    void wait();

private:
    void run(std::vector<FontDefinition> fonts);

    std::atomic<bool> _finished{false};
    std::atomic<int> _drawn{0};
    std::thread _thread;
};

}  // namespace engine
