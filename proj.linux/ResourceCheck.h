#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

// Checks the resource folder against the manifest the generator wrote into
// it. A file that is missing, of another size or damaged is a broken
// install: a stage left unfinishable, a pop-up without its close button, a
// black title. The program stops on it, with one error line naming every
// such file, rather than leave a player stuck.
//
// Reading every byte takes longer than start-up should, and even one stat a
// file is more than the first frame can wait for: the whole check, sizes
// first, runs on a thread of its own while the first scenes show, and the
// program polls for its verdict each frame and stops at the first frame
// after a broken one.
//
// The manifest itself comes from outside like any file: one that is not a
// plain file or is past all reason in size is refused unread, and a bad
// line is named and skipped while the other lines are still checked. None
// of that stops the game (the files themselves may be whole), but each is
// said, as is a missing or empty manifest, which leaves nothing checked.
class ResourceCheck {
public:
    // Some thousand lines make a pack's manifest; this is far past any pack.
    static constexpr std::size_t kMaxManifestBytes = 4 << 20;

    explicit ResourceCheck(std::string folder) : _folder(std::move(folder)) {}
    ~ResourceCheck() { finish(); }
    ResourceCheck(const ResourceCheck&) = delete;
    ResourceCheck& operator=(const ResourceCheck&) = delete;

    // Reads the manifest and starts the check of the files it lists on
    // its thread (none when there is no manifest to trust).
    void start();
    // Whether the check has found the install broken (and said so).
    // Never waits: polled each frame.
    bool broken() const { return _broken.load(std::memory_order_acquire); }
    // Waits for the check; false when the install is broken.
    bool finish();

private:
    std::string _folder;
    std::thread _thread;
    std::atomic<bool> _broken{false};
};
