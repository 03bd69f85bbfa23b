// The engine's side of the sprite benchmark: N standalone sprites of one
// generated texture, moved by a scheduled update through setPosition and
// drawn by the director's ordinary frame step, on a headless EGL surface or,
// with --window, presented into a window as the game is.

#include <chrono>
#include <cstdio>
#include <vector>

#include "bench/common/bunnies.h"
#include "engine/platform/linux/GLView.h"
#include "engine/render/GL.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"

namespace {

class BunnyScene : public engine::Scene {
public:
    static BunnyScene* create(engine::Texture2D* texture, const BenchArgs& args) {
        auto* scene = new BunnyScene();
        if (!scene->init(texture, args)) {
            delete scene;
            return nullptr;
        }
        scene->autorelease();
        return scene;
    }

    void update(float) override {
        bunny_field_step(&_field);
        for (int i = 0; i < _field.count; ++i) {
            // The engine's y axis points up; the shared physics' points down.
            _sprites[static_cast<std::size_t>(i)]->setPosition(_field.bunnies[i].x, BENCH_HEIGHT - _field.bunnies[i].y);
        }
    }

    ~BunnyScene() override { std::free(_field.bunnies); }

private:
    using engine::Scene::init;
    bool init(engine::Texture2D* texture, const BenchArgs& args) {
        if (!engine::Scene::init()) return false;
        const float width = args.small ? 8.0f : BUNNY_WIDTH;
        const float height = args.small ? 8.0f : BUNNY_HEIGHT;
        if (!bunny_field_init(&_field, args.count, width, height)) return false;
        _sprites.reserve(static_cast<std::size_t>(args.count));
        for (int i = 0; i < args.count; ++i) {
            engine::Sprite* sprite = engine::Sprite::createWithTexture(texture);
            if (sprite == nullptr) return false;
            // Placed by the top-left corner, as in the other programs.
            sprite->setAnchorPoint(engine::Vec2(0.0f, 1.0f));
            if (args.small) sprite->setScale(8.0f / BUNNY_WIDTH, 8.0f / BUNNY_HEIGHT);
            sprite->setPosition(_field.bunnies[i].x, BENCH_HEIGHT - _field.bunnies[i].y);
            addChild(sprite);
            _sprites.push_back(sprite);
        }
        scheduleUpdate();
        return true;
    }

    BunnyField _field{};
    std::vector<engine::Sprite*> _sprites;  // children of the scene
};

}  // namespace

int main(int argc, char** argv) {
    BenchArgs args{};
    if (!bench_parse_args(argc, argv, 0, &args)) return 2;

    engine::GLView* view = args.window ? engine::GLView::createWindowed("bench", BENCH_WIDTH, BENCH_HEIGHT)
                                       : engine::GLView::createHeadless(BENCH_WIDTH, BENCH_HEIGHT);
    if (view == nullptr) {
        std::fprintf(stderr, "bunnymark: no %s GL view\n", args.window ? "windowed" : "headless");
        return 1;
    }
    auto* director = engine::Director::getInstance();
    director->setDisplayStats(false);
    director->setOpenGLView(view);
    // The flat projection, as the other programs draw: the default one sees
    // the sprites' plane from a distance that shows a little less than the
    // window (about half a pixel at each edge), so a sprite that touches an
    // edge reaches outside the view, and the software rasteriser sends each
    // run of triangles holding one through its clipper: about a thousand
    // instructions a sprite a frame at 1,000 sprites. With it the sprites'
    // plane fills the window exactly, as in the floor's projection.
    director->setProjection(engine::Director::PROJECTION_2D);

    bench_report_renderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

    std::vector<unsigned char> pixels(BUNNY_WIDTH * BUNNY_HEIGHT * 4);
    bunny_texture(pixels.data());
    auto* texture = new engine::Texture2D();
    if (!texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), engine::PixelFormat::RGBA8888,
                               BUNNY_WIDTH, BUNNY_HEIGHT, engine::Size(BUNNY_WIDTH, BUNNY_HEIGHT))) {
        std::fprintf(stderr, "bunnymark: texture refused\n");
        return 1;
    }
    BunnyScene* scene = BunnyScene::create(texture, args);
    texture->release();
    if (scene == nullptr) {
        std::fprintf(stderr, "bunnymark: scene not built\n");
        return 1;
    }
    director->runWithScene(scene);

    // A frame whose time step rounds to zero is skipped by the director, so
    // frames are counted by the director's own total.
    auto runFrames = [director](unsigned frames) {
        const unsigned target = director->getTotalFrames() + frames;
        while (director->getTotalFrames() < target) director->mainLoop();
    };
    runFrames(static_cast<unsigned>(args.warmup));
    const auto start = std::chrono::steady_clock::now();
    runFrames(static_cast<unsigned>(args.frames));
    // A headless frame is handed to the rasteriser, not waited for: the
    // timing includes the frames still being drawn. (A window's present
    // has already waited.)
    glFinish();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    bench_report(elapsed.count(), args.frames, director->getRenderer()->getDrawnBatches());

    director->end();
    director->mainLoop();
    return 0;
}
