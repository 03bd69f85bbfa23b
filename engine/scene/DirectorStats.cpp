// The director's on-screen statistics: frame rate, draw calls and vertices
// in three character-map labels, by default at the lower-left corner of the
// visible area (a game may put them elsewhere), on a dark backing that keeps
// the white rows legible over a light scene.
#include <cstdio>

#include "engine/core/FileUtils.h"
#include "engine/core/GLViewProtocol.h"
#include "engine/core/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/StatsFont.h"
#include "engine/text/LabelAtlas.h"

namespace engine {

namespace {

const char* const kStatsTextureKey = "/cc_fps_images";

// The numbers the draw-call and vertex rows show now.
unsigned long g_shownBatches = 0;
unsigned long g_shownVertices = 0;

// Behind the three rows; made and released with them. A plain pointer, not
// a handle: where no purge ran, a handle would release the layer at exit,
// when the director's services its teardown reaches may be gone.
LayerColor* g_statsBacking = nullptr;
// The widest row: "GL calls:" and six digits.
constexpr int kRowCells = 15;
const Color4B kBackingColor(0, 0, 0, 190);

// The rows' spacing and the size of the three of them, in points.
float rowStep(float contentScale) { return static_cast<float>(static_cast<int>(22 / contentScale)); }
float rowWidth(float contentScale) { return static_cast<float>(kRowCells * StatsFont::CELL_WIDTH) / contentScale; }
float rowsHeight(float contentScale) {
    return 2 * rowStep(contentScale) + static_cast<float>(StatsFont::CELL_HEIGHT) / contentScale;
}

RefPtr<LabelAtlas> makeStatsLabel(Texture2D* texture, const char* text, float contentScale) {
    RefPtr<LabelAtlas> label(LabelAtlas::create());
    label->setIgnoreContentScaleFactor(true);
    if (!label->initWithString(text, texture, StatsFont::CELL_WIDTH, StatsFont::CELL_HEIGHT, StatsFont::FIRST_CHAR)) {
        log("Director: a statistics row could not be made");
    }
    label->setScale(1.0f / contentScale);
    return label;
}

}  // namespace

void Director::releaseStatsLabels() {
    _FPSLabel.reset();
    _drawnBatchesLabel.reset();
    _drawnVerticesLabel.reset();
    if (g_statsBacking) g_statsBacking->release();
    g_statsBacking = nullptr;
}

void Director::createStatsLabel() {
    ++_statsLabelBuilds;
    if (_FPSLabel) {
        releaseStatsLabels();
        if (_textureCache) _textureCache->removeTextureForKey(kStatsTextureKey);
        FileUtils::getInstance()->purgeCachedEntries();
    }
    // Textures need the view's GL context; setting the view builds them.
    if (_openGLView == nullptr || _textureCache == nullptr) return;

    const PixelFormat previousFormat = Texture2D::getDefaultAlphaPixelFormat();
    Texture2D::setDefaultAlphaPixelFormat(PixelFormat::RGBA4444);

    const std::vector<unsigned char> pixels = StatsFont::makeImage();
    const auto image = RefPtr<Image>::adopt(new Image());
    Texture2D* texture = nullptr;
    if (image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), StatsFont::WIDTH, StatsFont::HEIGHT,
                               8, true)) {
        texture = _textureCache->addImage(image.get(), kStatsTextureKey);
    }
    if (texture == nullptr) {
        log("Director: the statistics font could not be made");
        Texture2D::setDefaultAlphaPixelFormat(previousFormat);
        return;
    }

    // A factor that is not positive would scale the rows to nothing or
    // divide by zero.
    const float contentScale = _contentScaleFactor > 0 ? _contentScaleFactor : 1.0f;
    _FPSLabel = makeStatsLabel(texture, "00.0", contentScale);
    _drawnBatchesLabel = makeStatsLabel(texture, "000", contentScale);
    _drawnVerticesLabel = makeStatsLabel(texture, "00000", contentScale);
    // New rows show their first texts: the next frame must write its counts.
    g_shownBatches = 0;
    g_shownVertices = 0;

    Texture2D::setDefaultAlphaPixelFormat(previousFormat);

    const float margin = 4 / contentScale;
    g_statsBacking =
        LayerColor::create(kBackingColor, rowWidth(contentScale) + margin, rowsHeight(contentScale) + margin);
    if (g_statsBacking) g_statsBacking->retain();
    placeStats();
}

void Director::setStatsPosition(const Vec2& position, const Vec2& anchor) {
    _statsPosition = position;
    _statsAnchor = anchor;
    placeStats();
}

void Director::placeStats() {
    if (_openGLView == nullptr || !_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) return;
    const float contentScale = _contentScaleFactor > 0 ? _contentScaleFactor : 1.0f;
    const float margin = 4 / contentScale;
    const Vec2 size(rowWidth(contentScale) + margin, rowsHeight(contentScale) + margin);
    const Vec2 corner =
        _openGLView->getVisibleOrigin() + _statsPosition - Vec2(size.x * _statsAnchor.x, size.y * _statsAnchor.y);
    if (g_statsBacking) g_statsBacking->setPosition(corner);
    const float unit = rowStep(contentScale);
    _drawnVerticesLabel->setPosition(corner + Vec2(0, 2 * unit));
    _drawnBatchesLabel->setPosition(corner + Vec2(0, unit));
    _FPSLabel->setPosition(corner);
}

void Director::showStats() {
    ++_frames;
    _accumDt += _deltaTime;

    if (!_displayStats || !_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) return;

    char text[64];
    if (_accumDt > 0.1f) {
        _frameRate = static_cast<float>(_frames) / _accumDt;
        _frames = 0;
        _accumDt = 0;
        std::snprintf(text, sizeof(text), "%.1f / %.3f", static_cast<double>(_frameRate),
                      static_cast<double>(_secondsPerFrame));
        _FPSLabel->setString(text);
    }

    const auto batches = static_cast<unsigned long>(_renderer->getDrawnBatches());
    const auto vertices = static_cast<unsigned long>(_renderer->getDrawnVertices());
    if (batches != g_shownBatches) {
        std::snprintf(text, sizeof(text), "GL calls:%6lu", batches);
        _drawnBatchesLabel->setString(text);
        g_shownBatches = batches;
    }
    if (vertices != g_shownVertices) {
        std::snprintf(text, sizeof(text), "GL verts:%6lu", vertices);
        _drawnVerticesLabel->setString(text);
        g_shownVertices = vertices;
    }

    visitStats();
}

void Director::visitStats() {
    if (!_displayStats || !_FPSLabel || !_drawnBatchesLabel || !_drawnVerticesLabel) return;
    if (g_statsBacking) g_statsBacking->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

}  // namespace engine
