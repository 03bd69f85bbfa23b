// load-save FOLDER...: loads the save in each folder as the game's next start
// would (its store, falling back to the synced copy) and prints one line for
// each: the folder, a tab, and the values it loaded as a property list, in
// hexadecimal. The crash-state check (save_crash_states.py) reads them.
#include <cstdio>
#include <string>

#include "engine/core/PropertyList.h"
#include "engine/platform/linux/UserDefaultStoreLinux.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: load-save FOLDER...\n");
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        std::string bytes;
        std::string error;
        {
            engine::UserDefaultStoreLinux store(argv[i]);
            if (!engine::PropertyList::serialize(store.values(), &bytes, &error)) {
                std::fprintf(stderr, "load-save: %s: %s\n", argv[i], error.c_str());
                return 1;
            }
        }
        std::printf("%s\t", argv[i]);
        for (const unsigned char c : bytes) std::printf("%02x", c);
        std::printf("\n");
    }
    return 0;
}
