/*
 * Draws a sample line once per font on a worker thread that the constructor starts, and drops the
 * pixels; two atomics report the progress to other threads.
 */
#include "engine/text/TextWarmup.h"

#include <utility>

#include "engine/core/Device.h"
#include "engine/core/Log.h"

namespace engine {

namespace {

// Latin and Japanese, so that both the requested family and the fallback
// are opened and shaped.
constexpr const char* kSample = "Loading... 読み込み中";

FontDefinition defaultFont() {
    FontDefinition font;
    font.fontName = "Helvetica";
    font.fontSize = 28;
    return font;
}

}  // namespace

TextWarmup::TextWarmup(std::vector<FontDefinition> fonts) {
    if (fonts.empty()) fonts.push_back(defaultFont());
    _thread = std::thread([this, list = std::move(fonts)]() mutable { run(std::move(list)); });
}

// The thread works on this object's members, so they must outlive it; destroying a std::thread
// that is still joinable would also end the program.
TextWarmup::~TextWarmup() { wait(); }

void TextWarmup::wait() {
    if (_thread.joinable()) _thread.join();
}

void TextWarmup::run(std::vector<FontDefinition> fonts) {
    Device::startWorkerThread("text warm-up");
    for (const FontDefinition& font : fonts) {
        int width = 0;
        int height = 0;
        bool premultiplied = false;
        const Data pixels =
            Device::getTextureDataForText(kSample, font, Device::TextAlign::TOP_LEFT, width, height, premultiplied);
        if (pixels.isNull()) {
            log("TextWarmup: could not draw in font \"%s\" at %d", font.fontName.c_str(), font.fontSize);
            continue;
        }
        _drawn.fetch_add(1, std::memory_order_acq_rel);
    }
    // Stored last and with release order, so whoever reads true through finished() also sees the
    // final count in drawn().
    _finished.store(true, std::memory_order_release);
}

}  // namespace engine
