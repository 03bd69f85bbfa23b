#pragma once

#include <cstddef>
#include <string>

// Small file-system helpers shared by the Linux file utilities and the save
// store.
namespace engine::platform::files {

// The path with exactly one trailing slash added when it has none.
std::string withSlash(std::string path);
std::string currentDirectory();
// A relative folder is taken from the current directory; ends with a slash.
std::string absoluteFolder(const std::string& folder);
// $HOME, else the password database, else the current directory.
std::string homeDirectory();
// An XDG base folder: the variable when it holds an absolute path (relative
// ones are to be ignored), else the fallback under the home folder.
std::string xdgFolder(const char* variable, const char* fallbackUnderHome);
std::string parentOf(const std::string& path);

// The error number's text, safe on any thread (strerror is not).
std::string errorText(int number);

// Makes a folder's entries (a rename, a new file) survive a power loss.
// False when the folder cannot be opened or synced; errno says why.
bool syncFolder(const std::string& folder);
// mkdir -p, private to the user. Durable, each folder made is synced into
// its parent; a folder whose contents may be lost (a cache) need not be,
// and the sync waits for the disk. False, with the reason in *error ("cannot
// make folder X: Permission denied", "X is not a folder"), when the folder
// is not there afterwards.
bool createFolders(const std::string& folder, bool durable = true, std::string* error = nullptr);
bool writeAll(int fd, const char* bytes, std::size_t size);
// Writes the bytes to a temporary file in the target's folder, flushes it to
// disk, renames it over the target (keeping the old file's permissions) and
// syncs the folder, so a reader sees either the old file or the complete new
// one. On failure the temporary file is removed and error says why.
//
// The temporary file is "<target>.partial-write-XXXXXX", and the writer holds
// an exclusive lock on it until it is renamed or removed.
bool writeFileAtomically(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// The same replacement without waiting for the disk: the new file is whole
// and in place for every reader once this returns (a process that dies now
// loses nothing), but a power loss may still lose it until the returned
// descriptor is synced, then the folder. The caller owns the descriptor
// (-1 on failure) and closes it.
int replaceFileUnsynced(const std::string& path, const std::string& bytes, std::string* error = nullptr);

// Removes the temporary files that writes to the target left behind when
// they were cut short. One whose writer still runs (in any process) is
// locked and stays; on a file system without locks none is removed.
void removeAbandonedTemporaries(const std::string& path);

// The same three, on a file named inside a folder held open: every step
// (the temporary file, the rename, the folder's sync) goes through the
// folder's descriptor, so a folder renamed or replaced meanwhile does not
// send the file elsewhere. The name is a plain file name, no slash.
bool writeFileAtomicallyAt(int folder, const std::string& name, const std::string& bytes, std::string* error = nullptr);
int replaceFileUnsyncedAt(int folder, const std::string& name, const std::string& bytes, std::string* error = nullptr);
void removeAbandonedTemporariesAt(int folder, const std::string& name);

// A folder opened for the calls above (read only, close-on-exec); -1 with
// errno when it cannot be.
int openFolder(const std::string& folder);
int openFolderAt(int folder, const std::string& path);

}  // namespace engine::platform::files
