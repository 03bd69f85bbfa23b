#pragma once

#include <memory>
#include <string>

#include "engine/core/Value.h"

namespace engine {

// The persistent map behind UserDefault, kept by the platform layer: values
// by text key, held in memory and written to storage only when flushed.
// Every value read from storage goes back with its own type at the next
// write, those that UserDefault never sets (reals, data, dates, containers)
// among them; one that storage cannot hold fails the write, with a line.
class UserDefaultStore {
public:
    virtual ~UserDefaultStore() = default;

    // The stored value, or null when the key has none. Loads the stored
    // values on first use.
    virtual const Value* find(const std::string& key) = 0;
    // Stores the value in memory; it reaches storage at the next flush.
    virtual void set(const std::string& key, Value value) = 0;
    // Writes the values to storage now; true when everything set so far is
    // on disk (also when nothing changed since the last flush).
    virtual bool flush() = 0;
    // Writes the values so that the end of the process (a crash, a kill)
    // cannot lose them: the whole new file is in place when this returns.
    // Only the syncs that guard against a power loss may run beside the
    // caller; a later flush, and the store's end, wait for them. False when
    // the values could not be written. A store without a thread of its own
    // flushes.
    virtual bool commit() { return flush(); }
    // False when the values can never be written (a file that could not be
    // read is not written over).
    virtual bool isWritable() { return true; }

    // Replaces the file at path with the bytes so that a crash leaves either
    // the old file or the complete new one, and the new one survives a power
    // loss once this returns true.
    virtual bool writeFileDurably(const std::string& path, const std::string& bytes) = 0;

    // The platform's store.
    static std::unique_ptr<UserDefaultStore> createPlatformStore();
};

// The process-wide key-value store for the game's progress: booleans,
// integers and texts by text key.
//
// Values that an older storage scheme left in the XML file "UserDefault.xml"
// are carried over key by key the first time each key is read: the value is
// stored and flushed, and only then taken out of the XML file, which is
// rewritten durably and deleted once it holds nothing.
//
// Reading a boolean as an integer gives 0 or 1; reading an integer as a
// boolean gives whether it is non-zero; an integer or a boolean read as a
// text gives its decimal digits, other non-text values the default. A null key reads the default and
// writes nothing. Setters do not flush: callers flush after a batch.
//
// Main thread only.
class UserDefault {
public:
    static UserDefault* getInstance();
    // How a legacy entry's text is read when its key is carried over: as
    // the type of the getter that asked.
    enum class LegacyKind { BOOLEAN, INTEGER, TEXT };

    // Flushes pending changes, then deletes the instance. The director's
    // purge calls it.
    static void destroyInstance();

    bool getBoolForKey(const char* key);
    bool getBoolForKey(const char* key, bool defaultValue);
    void setBoolForKey(const char* key, bool value);

    int getIntegerForKey(const char* key, int defaultValue);
    void setIntegerForKey(const char* key, int value);

    std::string getStringForKey(const char* key, const std::string& defaultValue = std::string());
    void setStringForKey(const char* key, const std::string& value);

    // Writes the values to storage now; true when they are all on disk.
    bool flush();
    // Asks for the values to be written before the current frame ends (the
    // director writes them just before it shows the frame), so that nothing
    // a player has seen can be lost with the process; several asks in one
    // frame make one write, and the disk is not waited for. False when they
    // cannot be written at all.
    bool saveBeforeFrameEnds();
    // What the director calls at the end of each frame: writes what was
    // asked for, if anything. Does nothing without an instance.
    static void writeAskedSaves();
    // False once a write of the values failed and none has succeeded
    // since: progress of this process is not on disk. Kept past the
    // instance's end, so that the program can report its own end.
    static bool isEverythingSaved();
    // The wall time the main thread has spent writing the values since the
    // process started, in milliseconds, kept past the instance's end: what
    // a frame's timing subtracts to see what a frame's save cost it.
    static double getWriteMs();

    // The legacy XML file: the Caches folder + "UserDefault.xml", fixed by
    // the first getInstance. Tests point it elsewhere before that.
    static const std::string& getLegacyFilePath();
    static void setLegacyFilePath(const std::string& path);

    // Makes later instances use stores from the factory instead of the
    // platform's (null restores the platform's). For tests.
    using StoreFactory = std::unique_ptr<UserDefaultStore> (*)();
    static void setStoreFactory(StoreFactory factory);

    ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

private:
    explicit UserDefault(std::unique_ptr<UserDefaultStore> store);

    static void initLegacyFilePath();
    static bool isLegacyFileExist();

    // The key's stored value, after carrying its legacy value over when the
    // store has none; null when neither has one.
    const Value* migrate(const char* key, LegacyKind kind);
    // Stores the value and takes the key's legacy entries away.
    void store(const char* key, Value value);
    // Takes the key's legacy entries out of the legacy file, but only once
    // the store's values are safely on disk.
    void removeLegacyEntries(const std::string& key);

    // Writes or flushes the values and keeps the outcome for isEverythingSaved.
    bool write(bool durable);

    std::unique_ptr<UserDefaultStore> _store;
    bool _saveAsked = false;
};

}  // namespace engine
