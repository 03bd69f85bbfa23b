// What a save costs the frame that asks for it: a save file of the game's
// size (its keys after the whole game), one value changed a write, written
// as the game writes it (whole and renamed into place before the frame ends,
// the syncs left to the store's own thread) and, beside it, durably (the
// frame waiting for the disk). Prints the median, 90th percentile and
// slowest write of each, in milliseconds.
//
//   bench_savewrite [FOLDER [WRITES [GAP_MS]]]
//
// FOLDER is where the save goes (default: a new folder under the save
// folder's parent, on the disk saves really use); it is removed at the end.
// GAP_MS is the time between two writes (default 100: the game saves at a
// clear, a found mouse, an item, never frames apart).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Value.h"
#include "engine/platform/linux/PosixFiles.h"
#include "engine/platform/linux/UserDefaultStoreLinux.h"

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::milliseconds gap{100};

// The keys a save holds after the whole game, with values of their kind.
void fillLikeAFinishedGame(engine::UserDefaultStoreLinux& store) {
    for (int n = 1; n <= 7; ++n) store.set("GameStage" + std::to_string(n) + "OpenKey", engine::Value(true));
    for (int n = 1; n <= 5; ++n) {
        store.set("KeyItem" + std::to_string(n), engine::Value(20 + n));
        store.set("ToggleKey" + std::to_string(n), engine::Value(n));
    }
    for (int n = 1; n <= 14; ++n) {
        store.set("GameCollection" + std::to_string(n) + "OpenKey", engine::Value(true));
        store.set("OpenCollection" + std::to_string(n) + "Key", engine::Value(true));
    }
    for (const char* key : {"GameStageKey", "GamePlayStageKey", "GameStatusKey", "TrueEndKey", "GoodEndKey",
                            "BadEndKey", "CollectionCompKey", "PrologueKey"}) {
        store.set(key, engine::Value(1));
    }
}

struct Figures {
    double median = 0;
    double p90 = 0;
    double slowest = 0;
};

Figures figuresOf(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back()};
}

// Times `writes` writes, each after one value changed.
template <typename Write>
Figures timeWrites(engine::UserDefaultStoreLinux& store, int writes, Write write) {
    std::vector<double> ms;
    for (int i = 0; i < writes; ++i) {
        store.set("GameStatusKey", engine::Value(i));
        const Clock::time_point start = Clock::now();
        if (!write()) {
            std::fprintf(stderr, "bench_savewrite: a write failed\n");
            std::exit(1);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        std::this_thread::sleep_for(gap);
    }
    return figuresOf(std::move(ms));
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const std::string folder = argc > 1 && argv[1][0] != '\0'
                                   ? argv[1]
                                   : engine::platform::files::parentOf(engine::UserDefaultStoreLinux::saveDirectory()) +
                                         "/escape-bench-savewrite/";
    const int writes = argc > 2 ? std::max(1, std::atoi(argv[2])) : 200;
    if (argc > 3) gap = std::chrono::milliseconds(std::max(0, std::atoi(argv[3])));
    Figures game;
    Figures durable;
    Figures unsynced;
    std::uintmax_t size = 0;
    {
        engine::UserDefaultStoreLinux store(folder);
        fillLikeAFinishedGame(store);
        if (!store.flush()) return 1;
        size = fs::file_size(folder + engine::UserDefaultStoreLinux::kFileName);
        game = timeWrites(store, writes, [&] { return store.commit(); });
        durable = timeWrites(store, writes, [&] { return store.flush(); });
    }
    {
        // The same write with nothing syncing beside it: what the write and
        // the rename cost when the disk's journal is not busy with syncs.
        const std::string path = folder + "unsynced.plist";
        const std::string bytes(static_cast<std::size_t>(size), 'x');
        std::vector<double> ms;
        for (int i = 0; i < writes; ++i) {
            const Clock::time_point start = Clock::now();
            const int fd = engine::platform::files::replaceFileUnsynced(path, bytes);
            if (fd < 0) return 1;
            close(fd);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            std::this_thread::sleep_for(gap);
        }
        unsynced = figuresOf(std::move(ms));
    }
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::printf("save file: %ju bytes in %s, %d writes each, %lld ms apart\n", size, folder.c_str(), writes,
                static_cast<long long>(gap.count()));
    std::printf("%-30s %8s %8s %8s\n", "write (ms)", "median", "p90", "slowest");
    std::printf("%-30s %8.3f %8.3f %8.3f\n", "in the frame, syncs beside", game.median, game.p90, game.slowest);
    std::printf("%-30s %8.3f %8.3f %8.3f\n", "durable, the frame waits", durable.median, durable.p90, durable.slowest);
    std::printf("%-30s %8.3f %8.3f %8.3f\n", "in the frame, never synced", unsynced.median, unsynced.p90,
                unsynced.slowest);
    return 0;
}
