#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace stage {

class KeyValueStore;

// The outcome of a write: empty on success, else a message that names the database file. The
// message has already been logged when the caller sees it.
struct StoreStatus {
    std::string Error;

    bool Ok() const { return Error.empty(); }
    explicit operator bool() const { return Ok(); }
};

// The outcome of opening a store: the store, or the reason there is none (already logged).
struct StoreOpenResult {
    std::unique_ptr<KeyValueStore> Store;
    std::string Error;
};

// What to do with a file at the store's path that is not a readable database.
enum class UnreadableFile {
    Refuse,    // report it and leave the file exactly as it is; no store is opened
    SetAside,  // rename it (and its journal) beside itself, log a warning, start a fresh store
};

// Strings under string keys in an SQLite database file, one table. Every Set and Delete is its
// own committed transaction (write-ahead log, synchronous=FULL), so a process killed at any
// moment leaves either the old or the new value, never half of one. Keys and values only ever
// reach SQLite as bound parameters. Nothing here throws: failures are logged and returned.
class KeyValueStore {
public:
    // Opens the database at `path`, creating it and its folder when missing.
    static StoreOpenResult Open(const std::filesystem::path& path,
                                UnreadableFile unreadable = UnreadableFile::Refuse);
    // A store that lives in memory only: for a game that could not open its file and still
    // wants to play, and for tools.
    static std::unique_ptr<KeyValueStore> OpenInMemory();

    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    // The value under `key`, or none when there is none or the read failed (then logged).
    std::optional<std::string> Get(std::string_view key);
    bool Has(std::string_view key);
    StoreStatus Set(std::string_view key, std::string_view value);
    // Deleting a key that is not there succeeds.
    StoreStatus Delete(std::string_view key);

    // The database file; empty for a store in memory.
    const std::filesystem::path& Path() const { return _path; }

private:
    KeyValueStore(sqlite3* db, std::filesystem::path path);

    // Opens and checks one file; on failure `error` says why and `unreadable` tells whether
    // the file exists but holds no readable database.
    static sqlite3* OpenChecked(const std::filesystem::path& path, std::string& error,
                                bool& unreadable);
    bool Prepare(std::string& error);
    std::string Describe(std::string_view action) const;
    StoreStatus Fail(std::string message) const;

    sqlite3* _db = nullptr;
    std::filesystem::path _path;
    sqlite3_stmt* _get = nullptr;
    sqlite3_stmt* _has = nullptr;
    sqlite3_stmt* _set = nullptr;
    sqlite3_stmt* _delete = nullptr;
};

}  // namespace stage
