// What a frame of many standalone sprites costs the heap. A frame of a
// thousand moving sprites is a few milliseconds on the main thread, and an
// allocation per sprite is a fair share of that; the heap calls the engine
// makes through operator new are counted here (the GL driver's own are not:
// it is C and allocates with malloc directly).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/core/AutoreleasePool.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/sprites/Sprite.h"
#include "render_fixtures.h"
#include "support/FrameStepper.h"

namespace {

std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void* tryAllocate(std::size_t size, std::size_t alignment = 0) noexcept {
    if (g_counting.load(std::memory_order_relaxed)) g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) size = 1;
    if (alignment == 0) return std::malloc(size);
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* allocate(std::size_t size, std::size_t alignment = 0) {
    if (void* block = tryAllocate(size, alignment)) return block;
    throw std::bad_alloc();
}

}  // namespace

// The whole test program allocates through these while it runs; they only
// count while a test asks them to. Every form is replaced, deletes too, so
// that the sanitizer sees each block freed the way it was allocated.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return tryAllocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return tryAllocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return tryAllocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
    return tryAllocate(size, static_cast<std::size_t>(alignment));
}
// Where one of these deletes is inlined after the built-in new, the compiler
// pairs the two and warns of a mismatch; the new it sees is ours too.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { std::free(block); }
#pragma GCC diagnostic pop

namespace {

using namespace engine;

TEST(SpriteFrameAllocations, AFrameOfMovingSpritesAllocatesNothingPerSprite) {
    Director* director = render_test::startFlatDirector(64, 64);
    ASSERT_NE(director, nullptr);
    testing_support::FrameStepper stepper;
    {
        // Opaque and translucent, whole and faded to nothing: each kind
        // takes its own path through the draw.
        Texture2D* texture = render_test::makeTexture(4, 4, std::vector<unsigned char>(4 * 4 * 4, 255), true);
        Scene* scene = Scene::create();
        std::vector<Sprite*> sprites;
        constexpr int kSprites = 200;
        for (int i = 0; i < kSprites; ++i) {
            Sprite* sprite = Sprite::createWithTexture(texture);
            if (i % 3 == 1) sprite->setOpacity(128);
            if (i % 3 == 2) sprite->setOpacity(0);
            scene->addChild(sprite);
            sprites.push_back(sprite);
        }
        director->runWithScene(scene);
        stepper.step(3);  // the first tick draws nothing; the buffers grow once

        auto moveAll = [&sprites](float offset) {
            for (std::size_t i = 0; i < sprites.size(); ++i) {
                sprites[i]->setPosition(static_cast<float>(i % 64) + offset, static_cast<float>(i / 64) * 8 + offset);
            }
        };
        moveAll(1);
        stepper.step();
        moveAll(2);
        g_allocations = 0;
        g_counting = true;
        stepper.step();
        g_counting = false;
        EXPECT_GT(director->getRenderer()->getDrawnBatches(), 0);
        // A few for the frame itself may come and go; one per sprite may not.
        EXPECT_LT(g_allocations.load(), kSprites / 10);
    }
    director->end();
    stepper.tickWithoutTime();  // the purge
    ReleasePoolStack::getInstance()->getCurrentPool()->clear();
}

}  // namespace
