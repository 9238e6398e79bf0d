#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace stage {

class KeyValueStore;

// What keeps a store from opening or a write from landing. The message beside it names the file;
// the kind is for a program that must react (retry a lock, tell a player the folder is read-only).
enum class StoreProblem {
    None,
    // The file or its folder cannot be written; reading may still work.
    ReadOnly,
    // Another connection (another program, another copy of the game) holds the database's lock.
    Locked,
    DiskFull,
    // An SQLite database of some other program: refused and left exactly as it is.
    NotOurs,
    // Not a readable database: not SQLite at all, or damaged.
    Unreadable,
    // The path cannot hold a store: its folder cannot be made, or it names a folder.
    CannotOpen,
    // Any other failure of SQLite or of the file system.
    Failed,
};

std::string_view StoreProblemName(StoreProblem problem);

// The outcome of a write: empty on success, else a message that names the database file.
struct StoreStatus {
    std::string Error;
    StoreProblem Problem = StoreProblem::None;

    bool Ok() const { return Error.empty(); }
    explicit operator bool() const { return Ok(); }
};

// The outcome of opening a store: the store, or the reason there is none. A store opened only
// for reading because another program's lock kept the file closed comes with its store and
// Problem::Locked.
struct StoreOpenResult {
    std::unique_ptr<KeyValueStore> Store;
    std::string Error;
    StoreProblem Problem = StoreProblem::None;
};

// What to do with a file at the store's path that is not a readable database.
enum class UnreadableFile {
    Refuse,    // report it and leave the file exactly as it is; no store is opened
    SetAside,  // rename it (and its journal) beside itself, log a warning, start a fresh store
};

// What to do when another connection's lock keeps even readers out of the file.
enum class LockedFile {
    Fail,  // no store; StoreProblem::Locked
    // A read-only store on what the main file holds, ignoring the lock and the write-ahead log:
    // the state of the last checkpoint, possibly older than the newest commit.
    ReadAround,
};

// Whether a store writes its failures to the log. A store used from a thread other than the
// frame's stays quiet, and its owner reports on the frame's thread.
enum class StoreLogging { Errors, Quiet };

struct StoreOpenDef {
    UnreadableFile Unreadable = UnreadableFile::Refuse;
    LockedFile Locked = LockedFile::Fail;
    StoreLogging Logging = StoreLogging::Errors;
    // How long a statement waits for another connection's lock before failing as Locked.
    int BusyTimeoutMilliseconds = 2000;
};

// One change of a batch: the key set to Value, or deleted when Value is none.
struct StoreChange {
    std::string Key;
    std::optional<std::string> Value;
};

using StoreEntries = std::vector<std::pair<std::string, std::string>>;

// Strings under string keys in an SQLite database file, one table. Every write (a Set, a Delete,
// an Apply of several changes) is its own committed transaction (write-ahead log,
// synchronous=FULL), so a process killed at any moment leaves either the old or the new state,
// never half of one. Keys and values only ever reach SQLite as bound parameters. Nothing here
// throws: failures are returned (and logged unless the store is quiet).
//
// Our files carry ApplicationId in their header. Opening writes nothing: a database that holds
// anything but our table is refused untouched, and a file is set up (write-ahead log, table,
// mark) by its first write, so that a session that only reads changes no byte. A database that
// holds exactly our table but no mark (written before the mark existed) is ours, and is marked
// by its next write.
class KeyValueStore {
public:
    // "STKV": a stage key-value store.
    static constexpr int32_t ApplicationId = 0x53544B56;

    // Opens the database at `path`, creating its folder when missing (the file itself appears
    // at the first write). A file or folder that cannot be written gives a read-only store.
    static StoreOpenResult Open(const std::filesystem::path& path,
                                UnreadableFile unreadable = UnreadableFile::Refuse);
    static StoreOpenResult Open(const std::filesystem::path& path, const StoreOpenDef& def);
    // A store that lives in memory only: for tools and tests.
    static std::unique_ptr<KeyValueStore> OpenInMemory();

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The value under `key`, or none when there is none or the read failed.
    std::optional<std::string> Get(std::string_view key);
    bool Has(std::string_view key);
    // Every key and value, in key order; none when the read failed.
    std::optional<StoreEntries> Entries();

    StoreStatus Set(std::string_view key, std::string_view value);
    // Deleting a key that is not there succeeds.
    StoreStatus Delete(std::string_view key);
    // All the changes in one transaction, in order.
    StoreStatus Apply(std::span<const StoreChange> changes);
    // Whether a write could take the database's lock now. Writes nothing.
    StoreStatus ProbeWrite();

    // A store handed to another thread goes quiet there: its owner reports instead.
    void SetLogging(StoreLogging logging) { _logging = logging; }

    // Opened for reading only; every write fails with this problem and ReadOnlyReason().
    bool IsReadOnly() const { return !_readOnlyReason.empty(); }
    const std::string& ReadOnlyReason() const { return _readOnlyReason; }
    // The database file; empty for a store in memory.
    const std::filesystem::path& Path() const { return _path; }

private:
    KeyValueStore(sqlite3* db, std::filesystem::path path, StoreLogging logging);

    enum class Statement { Get, Has, Set, Delete, Entries, Count };
    // The prepared statement, or none while the database holds no table yet.
    sqlite3_stmt* Prepared(Statement which, StoreStatus& status);
    // Before the first write: the write-ahead log; inside it, the table and the mark.
    StoreStatus SetUpForWriting();
    StoreStatus Step(sqlite3_stmt* statement, std::string_view action);
    std::string Describe(std::string_view action) const;
    StoreStatus Fail(std::string message, StoreProblem problem) const;
    StoreStatus FailWithCode(std::string_view action, int code) const;

    sqlite3* _db = nullptr;
    std::filesystem::path _path;
    StoreLogging _logging;
    std::string _readOnlyReason;
    bool _walReady = false;
    bool _marked = false;
    sqlite3_stmt* _statements[size_t(Statement::Count)] = {};

    friend struct StoreOpener;
};

}  // namespace stage
