#pragma once

#include <string>

namespace engine::platform {

// An advisory lock on a folder, held from take() until the object goes or
// the process ends, however it ends: the system lets go of it with the
// process. Two programs that would each keep their own copy of the same
// files in memory and write them back over each other take it first, and
// the second learns that the folder is in use before it reads anything.
//
// The lock is on the folder itself, not on a file in it: nothing that
// writes, renames or removes the files inside touches it, a read-only
// folder takes it as well, and no file is left behind. It is not handed to
// child processes (the descriptor closes when one starts another program).
// Another lock on the same folder from the same process is refused as one
// from another process would be.
class FolderLock {
public:
    enum class Outcome {
        Held,   // the folder is this object's until it goes
        InUse,  // another holds it
        Failed  // the folder could not be made or opened, or takes no locks
    };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Makes the folder when it is missing (durably: before the first frame
    // the sync costs nothing a player sees), then takes the lock without
    // waiting. For Failed, *error says why ("cannot make folder X: ...",
    // "cannot lock X: ...").
    Outcome take(const std::string& folder, std::string* error);
    bool isHeld() const { return _fd >= 0; }
    // The open folder that holds the lock (-1 when not held): whatever
    // writes in the folder goes through it, not through the folder's path,
    // which may name another folder by then.
    int descriptor() const { return _fd; }

private:
    int _fd = -1;
};

}  // namespace engine::platform
