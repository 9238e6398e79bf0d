#include "engine/store/KeyValueStore.h"

#include <sqlite3.h>

#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace stage {

namespace {

// Long or odd keys are shortened in messages; the message is for a person, not a parser.
std::string Quoted(std::string_view key) {
    constexpr size_t kShown = 60;
    if (key.size() <= kShown) return Str("'", key, "'");
    return Str("'", key.substr(0, kShown), "...'");
}

std::string Named(const std::filesystem::path& path) {
    return path.empty() ? std::string("Store in memory") : Str("Store '", path.string(), "'");
}

bool IsUnreadable(int code) {
    int primary = code & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// Runs one statement that needs no parameters (pragmas, the schema).
int Execute(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The first free name beside `path` for a file that is kept out of the way.
std::filesystem::path AsideName(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::path candidate = path.string() + ".unreadable";
    for (int n = 1; std::filesystem::exists(candidate, error); ++n)
        candidate = Str(path.string(), ".unreadable.", n);
    return candidate;
}

}  // namespace

KeyValueStore::KeyValueStore(sqlite3* db, std::filesystem::path path)
    : _db(db), _path(std::move(path)) {}

KeyValueStore::~KeyValueStore() {
    for (sqlite3_stmt* statement : {_get, _has, _set, _delete})
        sqlite3_finalize(statement);
    sqlite3_close(_db);
}

sqlite3* KeyValueStore::OpenChecked(const std::filesystem::path& path, std::string& error,
                                    bool& unreadable) {
    unreadable = false;
    std::error_code fsError;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), fsError);
        if (fsError) {
            error = Str(Named(path), ": cannot create its folder '", path.parent_path().string(),
                        "': ", fsError.message());
            return nullptr;
        }
    }
    if (std::filesystem::is_directory(path, fsError)) {
        error = Str(Named(path), ": cannot open: the path is a folder");
        return nullptr;
    }

    sqlite3* db = nullptr;
    int code =
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](std::string_view action) -> sqlite3* {
        error =
            Str(Named(path), ": ", action, ": ", db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
        sqlite3_close(db);
        return nullptr;
    };
    if (code != SQLITE_OK) return fail("cannot open");
    sqlite3_extended_result_codes(db, 1);
    // Another process (a second copy of the game, the sqlite3 shell) may hold the lock briefly.
    sqlite3_busy_timeout(db, 2000);

    // The first statement reads the file's header: this is where a file that is not a database
    // shows itself. Nothing is written to such a file.
    code = Execute(db, "PRAGMA journal_mode=WAL");
    if (code != SQLITE_OK) {
        unreadable = IsUnreadable(code);
        return fail(unreadable ? "is not a readable database" : "cannot open");
    }
    code = Execute(db, "PRAGMA synchronous=FULL");
    if (code != SQLITE_OK) return fail("cannot open");

    // A damaged database can still have a valid header; catch it before the game trusts it.
    sqlite3_stmt* check = nullptr;
    code = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &check, nullptr);
    if (code == SQLITE_OK) code = sqlite3_step(check);
    bool healthy =
        code == SQLITE_ROW &&
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(check, 0))) == "ok";
    sqlite3_finalize(check);
    if (!healthy) {
        unreadable = true;
        if (code == SQLITE_ROW) {
            error = Str(Named(path), ": is not a readable database: it is damaged");
            sqlite3_close(db);
            return nullptr;
        }
        return fail("is not a readable database");
    }

    code = Execute(db,
                   "CREATE TABLE IF NOT EXISTS entries "
                   "(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
    if (code != SQLITE_OK) return fail("cannot create its table");
    return db;
}

StoreOpenResult KeyValueStore::Open(const std::filesystem::path& path, UnreadableFile policy) {
    StoreOpenResult result;
    bool unreadable = false;
    sqlite3* db = OpenChecked(path, result.Error, unreadable);

    if (!db && unreadable && policy == UnreadableFile::SetAside) {
        std::filesystem::path aside = AsideName(path);
        std::error_code error;
        std::filesystem::rename(path, aside, error);
        if (error) {
            result.Error += Str("; moving it to '", aside.string(), "' failed: ", error.message());
        } else {
            // The journal belongs to the unreadable file; keep it with it.
            for (const char* suffix : {"-wal", "-shm"}) {
                std::filesystem::path journal = path.string() + suffix;
                if (std::filesystem::exists(journal, error))
                    std::filesystem::rename(journal, aside.string() + suffix, error);
            }
            Log::Warning(Str(result.Error, "; it was moved to '", aside.string(),
                             "' and a fresh store started"));
            result.Error.clear();
            db = OpenChecked(path, result.Error, unreadable);
        }
    } else if (!db && unreadable) {
        result.Error += "; the file was left as it is";
    }

    if (db) {
        std::unique_ptr<KeyValueStore> store(new KeyValueStore(db, path));
        if (store->Prepare(result.Error)) result.Store = std::move(store);
    }
    if (!result.Store) Log::Error(result.Error);
    return result;
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenInMemory() {
    sqlite3* db = nullptr;
    int code =
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    STAGE_ASSERT(code == SQLITE_OK,
                 "SQLite cannot open a database in memory: ", sqlite3_errstr(code));
    sqlite3_extended_result_codes(db, 1);
    Execute(db, "CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(db, {}));
    std::string error;
    STAGE_ASSERT(store->Prepare(error), error);
    return store;
}

bool KeyValueStore::Prepare(std::string& error) {
    struct Statement {
        sqlite3_stmt** Target;
        const char* Sql;
    };
    const Statement statements[] = {
        {&_get, "SELECT value FROM entries WHERE key = ?1"},
        {&_has, "SELECT 1 FROM entries WHERE key = ?1"},
        {&_set,
         "INSERT INTO entries (key, value) VALUES (?1, ?2) "
         "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
        {&_delete, "DELETE FROM entries WHERE key = ?1"},
    };
    for (const Statement& statement : statements) {
        int code = sqlite3_prepare_v3(_db, statement.Sql, -1, SQLITE_PREPARE_PERSISTENT,
                                      statement.Target, nullptr);
        if (code != SQLITE_OK) {
            // A database of some other program, with a table of this name shaped differently.
            error = Describe("does not hold a key-value table");
            return false;
        }
    }
    return true;
}

std::string KeyValueStore::Describe(std::string_view action) const {
    return Str(Named(_path), ": ", action, ": ", sqlite3_errmsg(_db));
}

StoreStatus KeyValueStore::Fail(std::string message) const {
    Log::Error(message);
    return {std::move(message)};
}

namespace {

// Binding with SQLITE_STATIC is safe: every statement is stepped and reset before the call
// that bound the caller's text returns.
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

struct ResetOnExit {
    sqlite3_stmt* Statement;
    ~ResetOnExit() {
        sqlite3_reset(Statement);
        sqlite3_clear_bindings(Statement);
    }
};

}  // namespace

std::optional<std::string> KeyValueStore::Get(std::string_view key) {
    ResetOnExit reset{_get};
    BindText(_get, 1, key);
    int code = sqlite3_step(_get);
    if (code == SQLITE_ROW) {
        const auto* text = static_cast<const char*>(sqlite3_column_blob(_get, 0));
        int size = sqlite3_column_bytes(_get, 0);
        return std::string(text ? text : "", size_t(size));
    }
    if (code != SQLITE_DONE) Fail(Describe(Str("cannot read key ", Quoted(key))));
    return std::nullopt;
}

bool KeyValueStore::Has(std::string_view key) {
    ResetOnExit reset{_has};
    BindText(_has, 1, key);
    int code = sqlite3_step(_has);
    if (code == SQLITE_ROW) return true;
    if (code != SQLITE_DONE) Fail(Describe(Str("cannot read key ", Quoted(key))));
    return false;
}

StoreStatus KeyValueStore::Set(std::string_view key, std::string_view value) {
    ResetOnExit reset{_set};
    BindText(_set, 1, key);
    BindText(_set, 2, value);
    int code = sqlite3_step(_set);
    if (code != SQLITE_DONE) return Fail(Describe(Str("cannot write key ", Quoted(key))));
    return {};
}

StoreStatus KeyValueStore::Delete(std::string_view key) {
    ResetOnExit reset{_delete};
    BindText(_delete, 1, key);
    int code = sqlite3_step(_delete);
    if (code != SQLITE_DONE) return Fail(Describe(Str("cannot delete key ", Quoted(key))));
    return {};
}

}  // namespace stage
