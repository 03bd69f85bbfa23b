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
// The sizes are checked at once (one stat a file, a few milliseconds for the
// whole pack); reading every byte for the hashes takes longer than start-up
// should, so the hashes are checked on a thread of their own while the
// first scenes show, and the program polls for their verdict each frame.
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

    // Reads the manifest and checks the sizes. False when they show the
    // install broken: the hashes of the other files are then checked here
    // too, so that the one error line names every file at fault. Otherwise
    // the hash check is started on its thread.
    bool start();
    // Whether the hash check has found the install broken (and said so).
    // Never waits: polled each frame.
    bool broken() const { return _broken.load(std::memory_order_acquire); }
    // Waits for the hash check; false when the install is broken.
    bool finish();

private:
    std::string _folder;
    std::thread _hashes;
    std::atomic<bool> _broken{false};
};
