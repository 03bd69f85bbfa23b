#pragma once

#include <string>
#include <thread>

// Checks the resource folder against the manifest the generator wrote into
// it, with one error line for each file that is missing, of another size or
// damaged, and a warning when there is no manifest to check against.
//
// The sizes are checked at once (one stat a file, a few milliseconds for the
// whole pack); reading every byte for the hashes takes longer than start-up
// should, so the hashes are checked on a thread of their own while the
// first scenes show. The game goes on either way: each file it then fails
// to load is named again where it is read, and a damaged sound or a far
// stage's picture should not stop a player who never reaches it.
class ResourceCheck {
public:
    explicit ResourceCheck(std::string folder) : _folder(std::move(folder)) {}
    ~ResourceCheck() { finish(); }
    ResourceCheck(const ResourceCheck&) = delete;
    ResourceCheck& operator=(const ResourceCheck&) = delete;

    // Checks the sizes and starts the hash check; returns how many files
    // the sizes found at fault.
    int start();
    // Waits for the hash check; returns how many files it found damaged.
    int finish();

private:
    std::string _folder;
    std::thread _hashes;
    int _damaged = 0;
};
