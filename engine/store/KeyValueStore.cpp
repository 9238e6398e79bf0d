/*
 * Keeps strings under string keys in one SQLite table, from judging the file to committing a
 * batch. Open hands the path to StoreOpener, whose Run inspects an existing file through read-only
 * connections, then adopts either that reader or a new read-write connection. Reads take a cached
 * statement from Prepared; Set and Delete wrap one change and pass it to Apply, which calls
 * SetUpForWriting and then runs a single transaction. The flags _walReady and _marked, filled from
 * the inspection, tell the first write what set-up is still to do.
 */
#include "engine/store/KeyValueStore.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"

namespace stage {

std::string_view StoreProblemName(StoreProblem problem) {
    switch (problem) {
        case StoreProblem::None:
            return "none";
        case StoreProblem::ReadOnly:
            return "read-only";
        case StoreProblem::Locked:
            return "locked";
        case StoreProblem::DiskFull:
            return "disk full";
        case StoreProblem::NotOurs:
            return "not ours";
        case StoreProblem::Unreadable:
            return "unreadable";
        case StoreProblem::CannotOpen:
            return "cannot open";
        case StoreProblem::Failed:
            return "failed";
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // that checks enum switches can point out a new problem without a name.
    return "unknown";
}

namespace {

namespace fs = std::filesystem;

// Inspect compares a file's schema with what this statement produces: the two columns, and the
// index SQLite makes by itself for a TEXT primary key. Change one without the other and the store
// refuses its own files.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS entries (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)";

// Long or odd keys are shortened in messages; the message is for a person, not a parser.
std::string Quoted(std::string_view key) {
    // Counted in bytes: a key of 60 bytes is shown whole, one of 61 loses its last byte to the
    // dots.
    constexpr size_t kShown = 60;
    if (key.size() <= kShown) return Str("'", key, "'");
    return Str("'", key.substr(0, kShown), "...'");
}

// An empty path stands for a store in memory, so messages need no separate flag for it.
std::string Named(const fs::path& path) {
    return path.empty() ? std::string("Store in memory") : Str("Store '", path.string(), "'");
}

StoreProblem ProblemOf(int code) {
    // Connections here report extended codes, which carry the primary code in the low byte.
    // SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xff is 5, SQLITE_BUSY, so it comes out as Locked.
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreProblem::Locked;
        case SQLITE_FULL:
            return StoreProblem::DiskFull;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        // Run relies on this pairing: a write-ahead log whose index cannot be made shows up as a
        // failure to open, and has to arrive there as ReadOnly to be read around.
        case SQLITE_CANTOPEN:
            return StoreProblem::ReadOnly;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return StoreProblem::Unreadable;
        default:
            return StoreProblem::Failed;
    }
}

// Runs one statement that needs no parameters and returns no rows.
int Execute(sqlite3* db, const char* sql) {
    // No error string is asked for, so there is none to free; callers take the text from
    // sqlite3_errmsg on the same connection.
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The first column of the first row of a statement without parameters.
struct ScalarResult {
    int Code = SQLITE_OK;
    // None means the statement gave no row; a row holding SQL NULL gives an empty string instead.
    std::optional<std::string> Text;
};
ScalarResult QueryText(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    ScalarResult result;
    result.Code = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (result.Code == SQLITE_OK) {
        // Both a row and a clean end are folded into SQLITE_OK below, so callers test a single
        // code for failure and look at Text for whether there was a row.
        result.Code = sqlite3_step(statement);
        if (result.Code == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            result.Text = text ? text : "";
            result.Code = SQLITE_OK;
        } else if (result.Code == SQLITE_DONE) {
            result.Code = SQLITE_OK;
        }
    }
    // Also runs after a failed prepare, where the statement is null and finalizing does nothing.
    // The text was copied above because SQLite's pointer dies here.
    sqlite3_finalize(statement);
    return result;
}

// The first free name beside `path` for a file that is kept out of the way.
fs::path AsideName(const fs::path& path) {
    std::error_code error;
    fs::path candidate = path.string() + ".unreadable";
    // For "a.db" the names tried are "a.db.unreadable", "a.db.unreadable.1", "a.db.unreadable.2"
    // and so on. If the file system cannot answer, exists returns false and the loop ends with the
    // current name.
    for (int n = 1; fs::exists(candidate, error); ++n)
        candidate = Str(path.string(), ".unreadable.", n);
    return candidate;
}

// A URI that opens the main file ignoring every lock and the write-ahead log.
std::string ReadAroundUri(const fs::path& path) {
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    std::string uri = "file:";
    // Everything but plain letters, digits and a few marks is escaped byte by byte, since a '?' or
    // '#' in a folder name would otherwise end the path part of the URI. "/saves/my game.db"
    // becomes "file:/saves/my%20game.db?immutable=1".
    for (unsigned char c : (error ? path : absolute).string()) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += char(c);
        } else {
            // Room for the percent sign, two hex digits and the closing zero.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "?immutable=1";
}

// What an existing file holds, read through a read-only connection that changes nothing.
struct Inspection {
    int Code = SQLITE_OK;  // a failure of SQLite before the file could be judged
    StoreProblem Problem = StoreProblem::None;
    std::string Reason;   // why the file is refused
    bool Marked = false;  // it carries our application id
    bool Wal = false;     // it already keeps a write-ahead log
};

// How far an inspection goes: what kind of file it is, or also whether it is whole.
enum class InspectionDepth { Kind, Whole };

// Checks go from cheap to costly and stop at the first refusal: application id, list of schema
// objects, shape of the table, then the whole content. Problem stays None only for a file the
// store may use. The connection stays open and belongs to the caller, also on failure.
Inspection Inspect(sqlite3* db, InspectionDepth depth) {
    Inspection result;

    // The header: this is where a file that is not a database, or a lock, shows itself.
    ScalarResult id = QueryText(db, "PRAGMA application_id");
    if (id.Code != SQLITE_OK) {
        result.Code = id.Code;
        result.Problem = ProblemOf(id.Code);
        return result;
    }
    // SQLite answers in decimal, so our mark arrives as "1398033238", which is 0x53544B56. Zero is
    // what a database has when nobody set an id; it is not refused here, and the schema below
    // decides.
    const long applicationId = id.Text ? std::strtol(id.Text->c_str(), nullptr, 10) : 0;
    result.Marked = applicationId == KeyValueStore::ApplicationId;
    if (applicationId != 0 && !result.Marked) {
        char hex[16];
        // The id is a signed 32-bit number, so the mask keeps a negative one at eight digits where
        // long is wider: -1 prints as 0xFFFFFFFF.
        std::snprintf(hex, sizeof hex, "0x%08lX", applicationId & 0xffffffffL);
        result.Problem = StoreProblem::NotOurs;
        result.Reason = Str("its application id is ", hex, ", not a key-value store's");
        return result;
    }

    // Every object of the schema: ours is one table and the index of its primary key.
    std::vector<std::string> objects;
    sqlite3_stmt* schema = nullptr;
    int code = sqlite3_prepare_v2(db, "SELECT type, name FROM sqlite_master ORDER BY name", -1,
                                  &schema, nullptr);
    if (code == SQLITE_OK) {
        while ((code = sqlite3_step(schema)) == SQLITE_ROW)
            objects.push_back(Str(reinterpret_cast<const char*>(sqlite3_column_text(schema, 0)),
                                  " ",
                                  reinterpret_cast<const char*>(sqlite3_column_text(schema, 1))));
    }
    sqlite3_finalize(schema);
    // A successful prepare is always followed by stepping, so SQLITE_DONE is the one good ending;
    // any other code comes from the prepare or from a step that failed midway.
    if (code != SQLITE_DONE) {
        result.Code = code;
        result.Problem = ProblemOf(code);
        return result;
    }
    if (objects.empty()) return result;  // an empty database: ours to set up

    // The columns as our statement makes them: key TEXT NOT NULL (the primary key), value TEXT
    // NOT NULL.
    if (std::find(objects.begin(), objects.end(), "table entries") != objects.end()) {
        // Looked at before the full object list, so that a foreign table that happens to be called
        // 'entries' is refused for its shape, not with a list that names it.
        std::vector<std::string> columns;
        sqlite3_stmt* info = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA table_info(entries)", -1, &info, nullptr) == SQLITE_OK)
            while (sqlite3_step(info) == SQLITE_ROW)
                columns.push_back(
                    Str(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)), " ",
                        reinterpret_cast<const char*>(sqlite3_column_text(info, 2)), " ",
                        sqlite3_column_int(info, 3), " ", sqlite3_column_int(info, 5)));
        sqlite3_finalize(info);
        // Each string is name, type, NOT NULL flag and position in the primary key. "key TEXT 1 1"
        // is thus a required column that comes first in the key, and "value TEXT 1 0" a required
        // one outside it. A failed query leaves the list short and is refused as well.
        if (columns != std::vector<std::string>{"key TEXT 1 1", "value TEXT 1 0"}) {
            result.Problem = StoreProblem::NotOurs;
            result.Reason = "its table 'entries' is not shaped as a key-value store's";
            return result;
        }
    }
    if (objects != std::vector<std::string>{"table entries", "index sqlite_autoindex_entries_1"}) {
        std::string listed;
        constexpr size_t kListed = 4;
        for (size_t i = 0; i < objects.size() && i < kListed; ++i)
            listed += Str(i ? ", " : "", objects[i]);
        // Six objects give four names and "and 2 more".
        if (objects.size() > kListed) listed += Str(" and ", objects.size() - kListed, " more");
        result.Problem = StoreProblem::NotOurs;
        result.Reason = Str("it holds ", listed);
        return result;
    }
    // The quick first look ends here, without reading the whole file; Wal is then still false and
    // must not be relied on.
    if (depth == InspectionDepth::Kind) return result;

    // A damaged database can still have a valid header; catch it before the game trusts it.
    ScalarResult check = QueryText(db, "PRAGMA quick_check");
    if (check.Code != SQLITE_OK || check.Text != "ok") {
        result.Code = check.Code;
        // An answer other than "ok" means damage, and so does a failure that ProblemOf cannot
        // place. A recognized cause keeps its own kind: a lock met during the check stays Locked,
        // so the file is not set aside because of it.
        result.Problem = check.Code == SQLITE_OK || ProblemOf(check.Code) == StoreProblem::Failed
                             ? StoreProblem::Unreadable
                             : ProblemOf(check.Code);
        if (check.Code == SQLITE_OK) result.Reason = "it is damaged";
        return result;
    }
    ScalarResult mode = QueryText(db, "PRAGMA journal_mode");
    result.Wal = mode.Code == SQLITE_OK && mode.Text == "wal";
    return result;
}

}  // namespace

// Opening, step by step; a friend of the store so that it can build one.
struct StoreOpener {
    const fs::path& Path;
    const StoreOpenDef& Def;
    StoreOpenResult Result;

    void Fail(StoreProblem problem, std::string message) {
        // A failed result carries no store; Open tells success from failure by that pointer, not
        // by Problem, which is also set when a lock was read around.
        Result.Store.reset();
        Result.Problem = problem;
        Result.Error = Str(Named(Path), ": ", message);
    }

    // Opens and judges the file once; on return either Result.Store is set or the failure is.
    void Run() {
        // The second run after a file was set aside must not keep the first one's error, or the
        // fresh store would be reported with it.
        Result = {};
        std::error_code fsError;
        // A bare name such as "save.db" has no parent, so the current folder is the one tested for
        // write access below.
        fs::path folder = Path.has_parent_path() ? Path.parent_path() : fs::path(".");
        if (Path.has_parent_path()) {
            fs::create_directories(folder, fsError);
            if (fsError)
                return Fail(
                    StoreProblem::CannotOpen,
                    Str("cannot create its folder '", folder.string(), "': ", fsError.message()));
        }
        if (fs::is_directory(Path, fsError))
            return Fail(StoreProblem::CannotOpen, "cannot open: the path is a folder");

        // The write-ahead log and its index live beside the file: a read-only folder makes
        // the store read-only even when the file itself could be written.
        const bool exists = fs::exists(Path, fsError);
        std::string readOnly;
        if (exists && access(Path.c_str(), W_OK) != 0)
            readOnly = "the file is read-only";
        else if (access(folder.c_str(), W_OK | X_OK) != 0)
            readOnly = Str("its folder '", folder.string(), "' is read-only");
        // With no file there is nothing to read either, so this is a failure and not a read-only
        // store.
        if (!exists && !readOnly.empty())
            return Fail(StoreProblem::ReadOnly, Str("cannot be created: ", readOnly));

        // An existing file is judged through a connection that cannot change it.
        Inspection inspection;
        sqlite3* reader = nullptr;
        if (exists) {
            // First the main file alone, around every lock and journal: another program's
            // database is refused before anything (a log index) is made beside it.
            const std::string uri = ReadAroundUri(Path);
            inspection = OpenReader(uri.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, reader,
                                    InspectionDepth::Kind);
            sqlite3_close(reader);
            reader = nullptr;
            // A refusal from the first look is final. Otherwise the file is opened again the
            // ordinary way, which respects locks, sees commits still in the write-ahead log and
            // checks the whole content; its verdict replaces the first.
            if (inspection.Problem != StoreProblem::NotOurs &&
                inspection.Problem != StoreProblem::Unreadable)
                inspection = OpenReader(Path.c_str(), SQLITE_OPEN_READONLY, reader);
            // Read around what keeps the reader out: another program's lock (when asked to),
            // or a write-ahead log whose index cannot be made in a folder we cannot write.
            const bool locked = inspection.Problem == StoreProblem::Locked;
            const bool unshared = inspection.Problem == StoreProblem::ReadOnly && !readOnly.empty();
            if ((locked && Def.Locked == LockedFile::ReadAround) || unshared) {
                // OpenReader overwrites the pointer, so the connection that was kept out has to be
                // closed first.
                sqlite3_close(reader);
                inspection =
                    OpenReader(uri.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, reader);
                if (inspection.Problem == StoreProblem::None) {
                    if (locked) {
                        // Giving a reason is what makes the store read-only: IsReadOnly tests this
                        // text, so writes are refused even where the file itself could be written.
                        readOnly = "another program holds its lock";
                        Result.Problem = StoreProblem::Locked;
                        Result.Error = Str(Named(Path),
                                           ": another program holds its lock; what the file "
                                           "held at its last checkpoint was read");
                    }
                    Adopt(reader, readOnly, inspection);
                    return;
                }
            }
            if (inspection.Problem != StoreProblem::None) {
                // Copied into a string before the close, which frees SQLite's message. After a
                // refusal by the first look the reader is already null, and the text comes from
                // the result code alone.
                std::string cause = inspection.Reason.empty()
                                        ? std::string(reader ? sqlite3_errmsg(reader)
                                                             : sqlite3_errstr(inspection.Code))
                                        : inspection.Reason;
                sqlite3_close(reader);
                switch (inspection.Problem) {
                    case StoreProblem::Unreadable:
                        return Fail(StoreProblem::Unreadable,
                                    Str("is not a readable database: ", cause));
                    case StoreProblem::NotOurs:
                        return Fail(StoreProblem::NotOurs, Str("is another program's database (",
                                                               cause, "); it was left as it is"));
                    default:
                        return Fail(inspection.Problem, Str("cannot open: ", cause));
                }
            }
        }

        // A missing file has already been turned away in this case, so the reader is open here and
        // becomes the store's connection.
        if (!readOnly.empty()) {
            Adopt(reader, readOnly, inspection);
            return;
        }
        // For a new file the reader is null and closing it does nothing. The inspection then holds
        // its defaults, unmarked and without a log, so the first write does the whole set-up.
        sqlite3_close(reader);

        // The session's connection; it writes nothing until the first write.
        sqlite3* db = nullptr;
        int code =
            sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (code != SQLITE_OK) {
            // SQLite usually hands back a connection even when opening fails: it holds the message
            // and still has to be closed. It is null only when there was no memory for it.
            std::string cause = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
            sqlite3_close(db);
            return Fail(ProblemOf(code), Str("cannot open: ", cause));
        }
        Configure(db);
        Adopt(db, {}, inspection);
    }

    Inspection OpenReader(const char* name, int flags, sqlite3*& db,
                          InspectionDepth depth = InspectionDepth::Whole) {
        // Cleared first so that the caller can close the pointer whatever happens. On failure the
        // connection, if any, is left open for its error message.
        db = nullptr;
        int code = sqlite3_open_v2(name, &db, flags, nullptr);
        if (code != SQLITE_OK) {
            Inspection failed;
            failed.Code = code;
            failed.Problem = ProblemOf(code);
            return failed;
        }
        // Must come before the inspection, so that its queries wait for a lock as long as the
        // caller allows instead of failing at once.
        Configure(db);
        return Inspect(db, depth);
    }

    void Configure(sqlite3* db) const {
        sqlite3_extended_result_codes(db, 1);
        // Another process (a second copy of the game, the sqlite3 shell) may hold the lock.
        sqlite3_busy_timeout(db, Def.BusyTimeoutMilliseconds);
        // A setting of this connection: it writes nothing.
        Execute(db, "PRAGMA synchronous=FULL");
    }

    // From here the store owns the connection and closes it. Result.Error and Result.Problem are
    // left alone, so the note about a lock that was read around survives.
    void Adopt(sqlite3* db, std::string readOnly, const Inspection& inspection) {
        Result.Store.reset(new KeyValueStore(db, Path, Def.Logging));
        Result.Store->_readOnlyReason = std::move(readOnly);
        Result.Store->_marked = inspection.Marked;
        Result.Store->_walReady = inspection.Wal;
    }
};

KeyValueStore::KeyValueStore(sqlite3* db, std::filesystem::path path, StoreLogging logging)
    : _db(db), _path(std::move(path)), _logging(logging) {}

KeyValueStore::~KeyValueStore() {
    // Finalizing comes first because sqlite3_close refuses to close a connection that still has
    // statements. Slots never prepared are null and are skipped by SQLite.
    for (sqlite3_stmt* statement : _statements)
        sqlite3_finalize(statement);
    sqlite3_close(_db);
}

StoreOpenResult KeyValueStore::Open(const std::filesystem::path& path, UnreadableFile unreadable) {
    return Open(path, StoreOpenDef{.Unreadable = unreadable});
}

StoreOpenResult KeyValueStore::Open(const std::filesystem::path& path, const StoreOpenDef& def) {
    StoreOpener opener{path, def, {}};
    opener.Run();
    const bool quiet = def.Logging == StoreLogging::Quiet;

    // Only Unreadable leads to moving the file. A locked file or another program's database stays
    // in place whatever the caller asked for.
    if (!opener.Result.Store && opener.Result.Problem == StoreProblem::Unreadable &&
        def.Unreadable == UnreadableFile::SetAside) {
        fs::path aside = AsideName(path);
        std::error_code error;
        fs::rename(path, aside, error);
        if (error) {
            opener.Result.Error +=
                Str("; moving it to '", aside.string(), "' failed: ", error.message());
        } else {
            // The journal belongs to the unreadable file; keep it with it.
            for (const char* suffix : {"-wal", "-shm"}) {
                fs::path journal = path.string() + suffix;
                // SQLite finds these files by adding the suffix to the database's name, so
                // "a.db-wal" goes to "a.db.unreadable-wal". Left behind, they would sit beside the
                // fresh store under the names it uses itself.
                if (fs::exists(journal, error)) fs::rename(journal, aside.string() + suffix, error);
            }
            // Logged before the second run, which clears the error this message quotes.
            if (!quiet)
                Log::Warning(Str(opener.Result.Error, "; it was moved to '", aside.string(),
                                 "' and a fresh store started"));
            opener.Run();
        }
    } else if (!opener.Result.Store && opener.Result.Problem == StoreProblem::Unreadable) {
        opener.Result.Error += "; the file was left as it is";
    }

    if (!quiet) {
        // Without a store the text is an error; with one it is the note that a lock was read
        // around, which is only a warning.
        if (!opener.Result.Store)
            Log::Error(opener.Result.Error);
        else if (!opener.Result.Error.empty())
            Log::Warning(opener.Result.Error);
    }
    return std::move(opener.Result);
}

std::unique_ptr<KeyValueStore> KeyValueStore::OpenInMemory() {
    sqlite3* db = nullptr;
    int code =
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    STAGE_ASSERT(code == SQLITE_OK,
                 "SQLite cannot open a database in memory: ", sqlite3_errstr(code));
    sqlite3_extended_result_codes(db, 1);
    Execute(db, kCreateTable);
    std::unique_ptr<KeyValueStore> store(new KeyValueStore(db, {}, StoreLogging::Errors));
    // A database in memory cannot keep a write-ahead log: the request would be answered with
    // another mode and each write would fail. The table was made above, so both set-up steps count
    // as done.
    store->_walReady = true;
    store->_marked = true;
    return store;
}

// A null result has two meanings, told apart by `status`: still good when there is no table yet,
// failed when SQLite reported something else. The statements belong to the store; callers reset
// them but do not finalize them.
sqlite3_stmt* KeyValueStore::Prepared(Statement which, StoreStatus& status) {
    sqlite3_stmt*& slot = _statements[size_t(which)];
    if (slot) return slot;
    // Indexed by Statement, so the order must match that enum: Get, Has, Set, Delete, Entries.
    static constexpr const char* kSql[] = {
        "SELECT value FROM entries WHERE key = ?1",
        "SELECT 1 FROM entries WHERE key = ?1",
        "INSERT INTO entries (key, value) VALUES (?1, ?2) "
        "ON CONFLICT (key) DO UPDATE SET value = excluded.value",
        "DELETE FROM entries WHERE key = ?1",
        "SELECT key, value FROM entries ORDER BY key",
    };
    int code =
        sqlite3_prepare_v3(_db, kSql[size_t(which)], -1, SQLITE_PREPARE_PERSISTENT, &slot, nullptr);
    if (code == SQLITE_OK) return slot;
    // An empty slot makes the next call prepare again, so reads start to work once the first write
    // has made the table.
    slot = nullptr;
    // A file that has never been written holds no table yet: it reads as empty.
    std::string_view message = sqlite3_errmsg(_db);
    if ((code & 0xff) == SQLITE_ERROR && message.starts_with("no such table")) return nullptr;
    status = FailWithCode("cannot read its table", code);
    return nullptr;
}

// sqlite3_errmsg speaks of the latest call on the connection, so this has to run before any other
// SQLite call, a rollback or reset included.
std::string KeyValueStore::Describe(std::string_view action) const {
    return Str(Named(_path), ": ", action, ": ", sqlite3_errmsg(_db));
}

StoreStatus KeyValueStore::Fail(std::string message, StoreProblem problem) const {
    // Logging happens here and not in the callers, which is why Get and Has can drop the returned
    // status. The message must not be empty, since an empty one reads as success.
    if (_logging == StoreLogging::Errors) Log::Error(message);
    return {std::move(message), problem};
}

StoreStatus KeyValueStore::FailWithCode(std::string_view action, int code) const {
    return Fail(Describe(action), ProblemOf(code));
}

namespace {

// Binding with SQLITE_STATIC is safe: every statement is stepped and reset before the call
// that bound the caller's text returns.
void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // The length is passed along, so the text needs no closing zero and may contain zero bytes.
    sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    // Copied by size so that zero bytes inside a value survive. The pointer can be null for empty
    // content, and the result is then an empty string.
    const auto* text = static_cast<const char*>(sqlite3_column_blob(statement, column));
    int size = sqlite3_column_bytes(statement, column);
    return std::string(text ? text : "", size_t(size));
}

struct ResetOnExit {
    sqlite3_stmt* Statement;
    ~ResetOnExit() {
        if (!Statement) return;
        // A statement that was stepped cannot be bound again until it is reset, and an unfinished
        // SELECT would hold its read lock. Clearing the bindings drops the pointers to the
        // caller's text.
        sqlite3_reset(Statement);
        sqlite3_clear_bindings(Statement);
    }
};

// Rolls an open transaction back unless it was committed.
struct RollbackUnlessCommitted {
    sqlite3* Db;
    bool Committed = false;
    ~RollbackUnlessCommitted() {
        // The result is ignored: after some errors SQLite has already rolled back by itself, and
        // this then fails harmlessly.
        if (!Committed) Execute(Db, "ROLLBACK");
    }
};

}  // namespace

std::optional<std::string> KeyValueStore::Get(std::string_view key) {
    StoreStatus status;
    sqlite3_stmt* statement = Prepared(Statement::Get, status);
    if (!statement) return std::nullopt;
    ResetOnExit reset{statement};
    BindText(statement, 1, key);
    int code = sqlite3_step(statement);
    // The value is copied into the result before `reset` runs and ends the life of SQLite's
    // buffer.
    if (code == SQLITE_ROW) return ColumnText(statement, 0);
    if (code != SQLITE_DONE) FailWithCode(Str("cannot read key ", Quoted(key)), code);
    return std::nullopt;
}

bool KeyValueStore::Has(std::string_view key) {
    StoreStatus status;
    sqlite3_stmt* statement = Prepared(Statement::Has, status);
    if (!statement) return false;
    ResetOnExit reset{statement};
    BindText(statement, 1, key);
    int code = sqlite3_step(statement);
    if (code == SQLITE_ROW) return true;
    if (code != SQLITE_DONE) FailWithCode(Str("cannot read key ", Quoted(key)), code);
    return false;
}

std::optional<StoreEntries> KeyValueStore::Entries() {
    StoreStatus status;
    sqlite3_stmt* statement = Prepared(Statement::Entries, status);
    // No table yet gives an empty list, while a real failure gives none, so a caller can tell a
    // new store from one that cannot be read.
    if (!statement) return status ? std::optional<StoreEntries>(StoreEntries{}) : std::nullopt;
    ResetOnExit reset{statement};
    StoreEntries entries;
    int code;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW)
        entries.emplace_back(ColumnText(statement, 0), ColumnText(statement, 1));
    // Rows read before a failure are dropped, so a partial list is not mistaken for the whole
    // store.
    if (code != SQLITE_DONE) {
        FailWithCode("cannot read its entries", code);
        return std::nullopt;
    }
    return entries;
}

StoreStatus KeyValueStore::Set(std::string_view key, std::string_view value) {
    const StoreChange change{std::string(key), std::string(value)};
    // The span points at the local change, which lives until Apply returns.
    return Apply({&change, 1});
}

StoreStatus KeyValueStore::Delete(std::string_view key) {
    const StoreChange change{std::string(key), std::nullopt};
    return Apply({&change, 1});
}

StoreStatus KeyValueStore::SetUpForWriting() {
    if (IsReadOnly())
        return Fail(Str(Named(_path), ": cannot write: ", _readOnlyReason), StoreProblem::ReadOnly);
    // Set after the first success or by the inspection, so the mode is requested at most once per
    // store when it succeeds.
    if (_walReady) return {};
    // Outside any transaction, as SQLite requires; the first write of a fresh file makes it.
    ScalarResult mode = QueryText(_db, "PRAGMA journal_mode=WAL");
    if (mode.Code != SQLITE_OK) return FailWithCode("cannot start its write-ahead log", mode.Code);
    // SQLite may keep the old mode without reporting an error and simply answer with its name,
    // such as "delete"; the answer has to be compared, not just the code.
    if (mode.Text != "wal")
        return Fail(Str(Named(_path), ": cannot start its write-ahead log: the journal stays '",
                        mode.Text.value_or(""), "'"),
                    StoreProblem::Failed);
    _walReady = true;
    return {};
}

// An empty batch still runs a transaction, and on an unmarked file it creates the table and the
// mark.
StoreStatus KeyValueStore::Apply(std::span<const StoreChange> changes) {
    if (StoreStatus ready = SetUpForWriting(); !ready) return ready;
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not after some changes have been made. If it fails there is no transaction, hence the guard
    // comes after it.
    if (int code = Execute(_db, "BEGIN IMMEDIATE"); code != SQLITE_OK)
        return FailWithCode(changes.size() == 1 ? Str("cannot write key ", Quoted(changes[0].Key))
                                                : std::string("cannot write"),
                            code);
    // On an early return the status is built first, while SQLite's message is still that of the
    // failure; then the statement is reset, and last of all this guard rolls back.
    RollbackUnlessCommitted transaction{_db};

    // The table and the mark come with the first write, in its transaction.
    if (!_marked) {
        if (int code = Execute(_db, kCreateTable); code != SQLITE_OK)
            return FailWithCode("cannot create its table", code);
        const std::string mark = Str("PRAGMA application_id=", ApplicationId);
        if (int code = Execute(_db, mark.c_str()); code != SQLITE_OK)
            return FailWithCode("cannot mark it as a key-value store", code);
    }

    for (const StoreChange& change : changes) {
        StoreStatus status;
        sqlite3_stmt* statement =
            Prepared(change.Value ? Statement::Set : Statement::Delete, status);
        // A good status here means "no table", which is fine for a read but would report a lost
        // write as success, so it is turned into a failure.
        if (!statement) return status ? FailWithCode("has no table", SQLITE_ERROR) : status;
        // Ends with each pass of the loop, so the next change can bind the same cached statement
        // again. With a set and then a delete of one key, the delete wins.
        ResetOnExit reset{statement};
        BindText(statement, 1, change.Key);
        if (change.Value) BindText(statement, 2, *change.Value);
        int code = sqlite3_step(statement);
        if (code != SQLITE_DONE)
            return FailWithCode(
                Str(change.Value ? "cannot write key " : "cannot delete key ", Quoted(change.Key)),
                code);
    }

    if (int code = Execute(_db, "COMMIT"); code != SQLITE_OK)
        return FailWithCode(changes.size() == 1 ? Str("cannot write key ", Quoted(changes[0].Key))
                                                : std::string("cannot write"),
                            code);
    // Set only after COMMIT succeeded: a commit that fails can leave the transaction open, and the
    // guard must then end it. The mark is remembered just as late, because a rollback takes the
    // table and the mark away again.
    transaction.Committed = true;
    _marked = true;
    return {};
}

StoreStatus KeyValueStore::ProbeWrite() {
    if (IsReadOnly())
        return Fail(Str(Named(_path), ": cannot write: ", _readOnlyReason), StoreProblem::ReadOnly);
    // Waits as long as the busy timeout allows. The answer holds for this moment only, as another
    // connection can take the lock right after the rollback. SetUpForWriting is not called,
    // because it could change the file's journal mode.
    if (int code = Execute(_db, "BEGIN IMMEDIATE"); code != SQLITE_OK)
        return FailWithCode("cannot take its write lock", code);
    Execute(_db, "ROLLBACK");
    return {};
}

}  // namespace stage
