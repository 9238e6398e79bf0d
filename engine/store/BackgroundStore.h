#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/store/KeyValueStore.h"

namespace stage {

// What keeps the changes of a BackgroundStore from reaching its file now. Cheap to ask for
// every frame: the message went to the log when the problem began.
struct StoreHealth {
    StoreProblem Problem = StoreProblem::None;
    // Nothing this session writes can reach the file (it is read-only, refused, or there is
    // none): changes live in memory only. Otherwise the writer is retrying and may still land.
    bool Lasting = false;

    bool Ok() const { return Problem == StoreProblem::None; }
    bool operator==(const StoreHealth&) const = default;
};

struct BackgroundStoreDef {
    UnreadableFile Unreadable = UnreadableFile::Refuse;
    // How long closing goes on retrying changes that cannot land (a database locked by another
    // program) before it gives them up, saying so in the log.
    std::chrono::milliseconds CloseGrace{5000};
};

// A key-value store for a frame loop: reads and writes never wait on the disk or on another
// program's lock. Reads come from memory (what the file held at opening, with every change
// since); each change is applied there at once and committed to the file by a writer thread.
//
// The writer keeps the order of the changes and only the newest value per key: all changes that
// are waiting go into one transaction, so the file always holds the state after some prefix of
// the changes asked for, never a mix. A write that fails (a lock held by another program, a full
// disk) is retried, with growing pauses, until it lands; newer changes join it meanwhile.
//
// Opening always gives a store. A file that can be read but not written, another program's
// database, a path where no store can live: the store keeps its changes in memory and its
// Health says why, for the whole session. A file locked at opening is read around the lock if
// need be and written once the lock is gone.
//
// One thread (the frame's) uses the store; the writer has its own connection to the file. The
// writer never logs: problems are reported on the calling thread, once each, when they begin
// and when they end.
class BackgroundStore {
public:
    static std::unique_ptr<BackgroundStore> Open(const std::filesystem::path& path,
                                                 BackgroundStoreDef def = {});
    // Closes.
    ~BackgroundStore();
    BackgroundStore(const BackgroundStore&) = delete;
    BackgroundStore& operator=(const BackgroundStore&) = delete;

    std::optional<std::string> Get(std::string_view key) const;
    bool Has(std::string_view key) const;

    void Set(std::string_view key, std::string_view value);
    void Delete(std::string_view key);
    // Changes that land together, in one transaction.
    void Apply(std::vector<StoreChange> changes);

    // Waits until every change asked for so far is in the file, however long another program
    // holds the lock. False when they cannot be: the store keeps its changes in memory only, or
    // it was closed first.
    bool Flush();
    // Waits until the writer has made an attempt at every change asked for so far: true when
    // they landed, false when the attempt failed (Health then says why) or cannot be made.
    bool WaitUntilTried();
    // Waits for the changes asked for so far to land, giving up those that still cannot after
    // CloseGrace (the log names them), and stops the writer. Later changes stay in memory.
    // Closing twice does nothing.
    void Close();

    StoreHealth Health();
    // The number of changes asked for, and of those that are in the file.
    uint64_t Requested() const { return _requested; }
    uint64_t Landed() const { return _landed.load(); }

    const std::filesystem::path& Path() const { return _path; }

private:
    struct Pending {
        std::optional<std::string> Value;
        uint64_t Number = 0;
    };
    // What the writer last found, for the frame's thread to report.
    struct WriterState {
        StoreProblem Problem = StoreProblem::None;
        std::string Message;
        uint64_t Version = 0;
    };

    BackgroundStore(std::filesystem::path path, BackgroundStoreDef def);
    void Start(std::unique_ptr<KeyValueStore> connection);
    void Queue(std::vector<StoreChange> changes);
    void WriterLoop();
    // Opens the writer's connection and takes the lock once, when it has none: a store locked
    // at opening reports the lock before anything is written.
    StoreStatus Connect(std::unique_ptr<KeyValueStore>& connection);
    void Report(StoreProblem problem, std::string message);
    // Logs a change of the writer's state on the calling thread.
    void LogWriterState();

    const std::filesystem::path _path;
    const BackgroundStoreDef _def;
    std::map<std::string, std::string, std::less<>> _entries;
    StoreHealth _lasting;
    uint64_t _requested = 0;
    bool _closed = false;

    // Shared with the writer.
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _progress;
    std::map<std::string, Pending, std::less<>> _pending;
    uint64_t _queued = 0;
    uint64_t _tried = 0;
    bool _stopping = false;
    bool _stopped = false;
    std::chrono::steady_clock::time_point _giveUpAt;
    WriterState _writer;
    std::atomic<uint64_t> _landed = 0;
    std::atomic<uint64_t> _writerVersion = 0;

    // The frame thread's view of the writer.
    uint64_t _reportedVersion = 0;
    StoreProblem _reportedProblem = StoreProblem::None;

    std::thread _thread;
    std::unique_ptr<KeyValueStore> _initialConnection;
};

}  // namespace stage
