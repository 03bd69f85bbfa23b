/* The SDL2-renderer peer of the sprite benchmark: the same workload drawn
 * with SDL_RenderCopyF, one call per sprite, through SDL's OpenGL ES 2
 * back end with its command batching on. Needs a display (Xvfb will do). */
#include <SDL.h>

#include "bench/common/bunnies.h"

/* Sets up a window, a renderer and one texture, then steps the shared physics and copies the
   texture once per sprite in each frame. Hints come before the renderer, which reads them when it
   is created, and the renderer before the texture, which belongs to it. Warm-up frames run through
   the same loop before the clock starts. A headless run is refused with exit code 2, as bad
   arguments are; a failed setup gives 1. */
int main(int argc, char** argv) {
    BenchArgs args;
    if (!bench_parse_args(argc, argv, 1, &args)) return 2;
    if (!args.window) {
        fprintf(stderr, "sdl peer: draws only into a window\n");
        return 2;
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    /* Naming a driver turns batching off unless it is asked for. */
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        fprintf(stderr, "sdl peer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, BENCH_WIDTH,
                                          BENCH_HEIGHT, 0);
    /* A failed window leaves the renderer NULL too, so one test covers both. Vertical sync is not
       requested. */
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : NULL;
    if (renderer == NULL) {
        fprintf(stderr, "sdl peer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_RendererInfo info;
    /* The driver hint is a preference and SDL may pick another back end, so the name is checked
       before anything is measured. */
    if (SDL_GetRendererInfo(renderer, &info) != 0 || strcmp(info.name, "opengles2") != 0) {
        fprintf(stderr, "sdl peer: not the opengles2 renderer\n");
        return 1;
    }

    /* The renderer's context is current once it exists. */
    typedef const unsigned char* (*GetString)(unsigned);
    void* address = SDL_GL_GetProcAddress("glGetString");
    GetString getString = NULL;
    /* Copying the bytes avoids a cast from an object pointer to a function pointer, which ISO C
       does not define. */
    memcpy(&getString, &address, sizeof getString);
    bench_report_renderer(getString ? (const char*)getString(0x1F01 /* GL_RENDERER */) : NULL);

    unsigned char pixels[BUNNY_WIDTH * BUNNY_HEIGHT * 4];
    bunny_texture(pixels);
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, BUNNY_WIDTH, BUNNY_HEIGHT);
    /* The pitch is the bytes in one row: 26 * 4 = 104. */
    if (texture == NULL || SDL_UpdateTexture(texture, NULL, pixels, BUNNY_WIDTH * 4) != 0) {
        fprintf(stderr, "sdl peer: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);

    const float width = args.small ? 8.0f : BUNNY_WIDTH;
    const float height = args.small ? 8.0f : BUNNY_HEIGHT;
    BunnyField field;
    if (!bunny_field_init(&field, args.count, width, height)) return 1;

    Uint64 start = 0;
    for (int frame = 0; frame < args.warmup + args.frames; ++frame) {
        if (frame == args.warmup) start = SDL_GetPerformanceCounter();
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        bunny_field_step(&field);
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        for (int i = 0; i < field.count; ++i) {
            /* SDL's y axis also points down from the top left, so positions are used unchanged;
               the size stretches or shrinks the whole texture. */
            const SDL_FRect target = {field.bunnies[i].x, field.bunnies[i].y, width, height};
            SDL_RenderCopyF(renderer, texture, NULL, &target);
        }
        /* Sends the copies still held in the batch before presenting. */
        SDL_RenderPresent(renderer);
    }
    const double seconds = (double)(SDL_GetPerformanceCounter() - start) / (double)SDL_GetPerformanceFrequency();
    /* Batching hides how many draw calls were made, so -1 prints the count as unknown. */
    bench_report(seconds, args.frames, -1);
    free(field.bunnies);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
