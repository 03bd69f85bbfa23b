/* The workload every program of the benchmark runs, in plain C so that the
 * C peers, the GL floor and the engine's program share it word for word:
 * the generated 26 x 37 texture, a seeded random sequence and the bounce
 * physics. Coordinates are pixels from the top left, y down; each sprite's
 * position is its top-left corner. */
#ifndef BENCH_BUNNIES_H
#define BENCH_BUNNIES_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define BUNNY_WIDTH 26
#define BUNNY_HEIGHT 37
#define BENCH_WIDTH 640
#define BENCH_HEIGHT 1136
#define BENCH_GRAVITY 0.75f

typedef struct {
    float x, y, vx, vy;
} Bunny;

typedef struct {
    Bunny* bunnies;
    int count;
    float maxX, maxY; /* right and bottom limits of the top-left corner */
    uint32_t seed;
} BunnyField;

static inline float bunny_random(BunnyField* field) {
    field->seed = field->seed * 1664525u + 1013904223u;
    return (float)(field->seed >> 8) / 16777216.0f;
}

/* A white-to-pink body with ears on a transparent ground, straight alpha. */
static inline void bunny_texture(unsigned char* rgba) {
    for (int y = 0; y < BUNNY_HEIGHT; ++y) {
        for (int x = 0; x < BUNNY_WIDTH; ++x) {
            unsigned char* p = rgba + 4 * (y * BUNNY_WIDTH + x);
            const float bx = (x - 12.5f) / 12.5f;
            const float by = (y - 25.0f) / 12.0f;
            const int body = bx * bx + by * by <= 1.0f;
            const int ear = y < 16 && ((x >= 6 && x <= 9) || (x >= 16 && x <= 19));
            const int inside = body || ear;
            p[0] = inside ? 255 : 0;
            p[1] = inside ? (unsigned char)(255 - 3 * y) : 0;
            p[2] = inside ? (unsigned char)(230 - 2 * x) : 0;
            p[3] = inside ? 255 : 0;
        }
    }
}

static inline int bunny_field_init(BunnyField* field, int count, float width, float height) {
    field->count = count;
    field->maxX = BENCH_WIDTH - width;
    field->maxY = BENCH_HEIGHT - height;
    field->seed = 12345u;
    field->bunnies = (Bunny*)calloc((size_t)count, sizeof(Bunny));
    if (field->bunnies == NULL) return 0;
    for (int i = 0; i < count; ++i) {
        Bunny* b = &field->bunnies[i];
        b->x = bunny_random(field) * field->maxX;
        b->y = bunny_random(field) * field->maxY;
        b->vx = bunny_random(field) * 10.0f;
        b->vy = bunny_random(field) * 10.0f - 5.0f;
    }
    return 1;
}

/* One fixed step: the same motion whatever the frame time. */
static inline void bunny_field_step(BunnyField* field) {
    for (int i = 0; i < field->count; ++i) {
        Bunny* b = &field->bunnies[i];
        b->x += b->vx;
        b->y += b->vy;
        b->vy += BENCH_GRAVITY;
        if (b->x > field->maxX) {
            b->vx = -b->vx;
            b->x = field->maxX;
        } else if (b->x < 0.0f) {
            b->vx = -b->vx;
            b->x = 0.0f;
        }
        if (b->y > field->maxY) {
            b->vy *= -0.85f;
            b->y = field->maxY;
            if (bunny_random(field) > 0.5f) b->vy -= bunny_random(field) * 6.0f;
        } else if (b->y < 0.0f) {
            b->vy = 0.0f;
            b->y = 0.0f;
        }
    }
}

typedef struct {
    int count;  /* sprites */
    int small;  /* 1: drawn 8 x 8 */
    int frames; /* timed frames */
    int warmup; /* frames drawn before the clock starts */
    int window; /* 1: presented into a window, 0: drawn off screen */
} BenchArgs;

/* usage: PROGRAM [--window|--headless] COUNT full|small FRAMES [WARMUP]
 * The mode is the program's default (default_window) unless named. */
static inline int bench_parse_args(int argc, char** argv, int default_window, BenchArgs* args) {
    args->window = default_window;
    if (argc > 1 && (strcmp(argv[1], "--window") == 0 || strcmp(argv[1], "--headless") == 0)) {
        args->window = strcmp(argv[1], "--window") == 0;
        argv[1] = argv[0];
        --argc;
        ++argv;
    }
    if (argc < 4) {
        fprintf(stderr, "usage: %s [--window|--headless] COUNT full|small FRAMES [WARMUP]\n", argv[0]);
        return 0;
    }
    args->count = atoi(argv[1]);
    args->small = strcmp(argv[2], "small") == 0;
    args->frames = atoi(argv[3]);
    args->warmup = argc > 4 ? atoi(argv[4]) : 10;
    if (args->count <= 0 || args->frames <= 0 || args->warmup < 0 || (!args->small && strcmp(argv[2], "full") != 0)) {
        fprintf(stderr, "%s: bad arguments\n", argv[0]);
        return 0;
    }
    return 1;
}

/* The one line the benchmark script reads; draws < 0 prints as unknown. */
static inline void bench_report(double seconds, int frames, int draws) {
    const double ms = seconds * 1000.0 / frames;
    if (draws >= 0) {
        printf("result fps=%.2f ms=%.3f draws=%d\n", frames / seconds, ms, draws);
    } else {
        printf("result fps=%.2f ms=%.3f draws=-\n", frames / seconds, ms);
    }
    fflush(stdout);
}

/* Which GL the program drew with, for the script's same-renderer check. */
static inline void bench_report_renderer(const char* renderer) {
    printf("renderer %s\n", renderer ? renderer : "unknown");
}

#endif
