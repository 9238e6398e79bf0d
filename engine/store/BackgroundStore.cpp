#include "engine/store/BackgroundStore.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"

namespace stage {

namespace {

using Clock = std::chrono::steady_clock;

// A statement waits this long for another connection's lock before the attempt fails; short,
// so that opening at boot is not held up for long and newer changes join the next attempt.
constexpr int kBusyMilliseconds = 250;
// The pause after a failed attempt doubles from the first to the longest.
constexpr std::chrono::milliseconds kFirstPause{50};
constexpr std::chrono::milliseconds kLongestPause{1000};

std::string WriterNamed(const std::filesystem::path& path) {
    return path.empty() ? std::string("Store in memory") : Str("Store '", path.string(), "'");
}

}  // namespace

BackgroundStore::BackgroundStore(std::filesystem::path path, BackgroundStoreDef def)
    : _path(std::move(path)), _def(def) {}

std::unique_ptr<BackgroundStore> BackgroundStore::Open(const std::filesystem::path& path,
                                                       BackgroundStoreDef def) {
    std::unique_ptr<BackgroundStore> store(new BackgroundStore(path, def));
    // Read around a lock that keeps readers out: the player's save is offered even then, and
    // the writer takes the file once the lock is gone.
    StoreOpenResult opened =
        KeyValueStore::Open(path, StoreOpenDef{
                                      .Unreadable = def.Unreadable,
                                      .Locked = LockedFile::ReadAround,
                                      .BusyTimeoutMilliseconds = kBusyMilliseconds,
                                  });
    // Opening said why already (in the log).
    auto lasting = [&](StoreProblem problem) {
        store->_lasting = {problem, true};
        return std::move(store);
    };
    if (!opened.Store) return lasting(opened.Problem);

    // Writing over a file that could not be read would lose what it holds.
    std::optional<StoreEntries> entries = opened.Store->Entries();
    if (!entries) return lasting(StoreProblem::Unreadable);
    for (auto& [key, value] : *entries)
        store->_entries.emplace(std::move(key), std::move(value));

    if (opened.Problem == StoreProblem::Locked) {
        // Read around the lock: the writer makes its own connection once the lock is gone.
        store->Start(nullptr);
        return store;
    }
    if (opened.Store->IsReadOnly()) {
        Log::Warning(
            Str(WriterNamed(path), ": ", opened.Store->ReadOnlyReason(), "; nothing will be written"));
        return lasting(StoreProblem::ReadOnly);
    }
    store->Start(std::move(opened.Store));
    return store;
}

BackgroundStore::~BackgroundStore() {
    Close();
}

void BackgroundStore::Start(std::unique_ptr<KeyValueStore> connection) {
    // From here on the connection belongs to the writer, which never logs.
    if (connection) connection->SetLogging(StoreLogging::Quiet);
    _initialConnection = std::move(connection);
    _thread = std::thread([this] { WriterLoop(); });
}

std::optional<std::string> BackgroundStore::Get(std::string_view key) const {
    auto found = _entries.find(key);
    if (found == _entries.end()) return std::nullopt;
    return found->second;
}

bool BackgroundStore::Has(std::string_view key) const {
    return _entries.find(key) != _entries.end();
}

void BackgroundStore::Set(std::string_view key, std::string_view value) {
    std::vector<StoreChange> changes;
    changes.push_back({std::string(key), std::string(value)});
    Apply(std::move(changes));
}

void BackgroundStore::Delete(std::string_view key) {
    std::vector<StoreChange> changes;
    changes.push_back({std::string(key), std::nullopt});
    Apply(std::move(changes));
}

void BackgroundStore::Apply(std::vector<StoreChange> changes) {
    // Memory first: every read from now on sees the change, whenever it lands.
    for (const StoreChange& change : changes) {
        if (change.Value) {
            auto found = _entries.find(change.Key);
            if (found == _entries.end())
                _entries.emplace(change.Key, *change.Value);
            else
                found->second = *change.Value;
        } else if (auto found = _entries.find(change.Key); found != _entries.end()) {
            _entries.erase(found);
        }
    }
    if (!_thread.joinable() || _closed) {
        // No writer: the store cannot write this session (it said why), or it was closed.
        _requested += changes.size();
        if (_closed && _lasting.Ok() && !changes.empty())
            Log::Error(Str(WriterNamed(_path), ": a change to '", changes[0].Key,
                           "' came after the store was closed; it is kept in memory only"));
        return;
    }
    Queue(std::move(changes));
    LogWriterState();
}

void BackgroundStore::Queue(std::vector<StoreChange> changes) {
    {
        std::lock_guard lock(_mutex);
        for (StoreChange& change : changes) {
            auto found = _pending.find(change.Key);
            if (found == _pending.end())
                found = _pending.emplace(std::move(change.Key), Pending{}).first;
            found->second.Value = std::move(change.Value);
            found->second.Number = ++_queued;
        }
        _requested = _queued;
    }
    _wake.notify_one();
}

bool BackgroundStore::Flush() {
    LogWriterState();
    if (!_thread.joinable()) return _landed.load() >= _requested;
    const uint64_t target = _requested;
    {
        std::unique_lock lock(_mutex);
        _progress.wait(lock, [&] { return _landed.load() >= target || _stopped; });
    }
    LogWriterState();
    return _landed.load() >= target;
}

bool BackgroundStore::WaitUntilTried() {
    LogWriterState();
    if (!_thread.joinable()) return _landed.load() >= _requested;
    const uint64_t target = _requested;
    {
        std::unique_lock lock(_mutex);
        _progress.wait(lock, [&] { return _tried >= target || _stopped; });
    }
    LogWriterState();
    return _landed.load() >= target;
}

void BackgroundStore::Close() {
    if (_closed) return;
    _closed = true;
    if (!_thread.joinable()) return;
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _giveUpAt = Clock::now() + _def.CloseGrace;
    }
    _wake.notify_all();
    _thread.join();
    LogWriterState();

    // What the writer could not land within the grace is gone with the process: say what.
    std::lock_guard lock(_mutex);
    if (_pending.empty()) return;
    std::string keys;
    for (const auto& [key, pending] : _pending)
        keys += Str(keys.empty() ? "'" : ", '", key, "'");
    Log::Error(Str(WriterNamed(_path), ": closed with changes that could not be written (",
                   _writer.Message, "); lost: ", keys));
}

StoreHealth BackgroundStore::Health() {
    if (!_lasting.Ok()) return _lasting;
    LogWriterState();
    return {_reportedProblem, false};
}

void BackgroundStore::Report(StoreProblem problem, std::string message) {
    // Called by the writer with the mutex held.
    if (_writer.Problem == problem && _writer.Message == message) return;
    _writer.Problem = problem;
    _writer.Message = std::move(message);
    _writer.Version = _writerVersion.load() + 1;
    _writerVersion.store(_writer.Version, std::memory_order_release);
}

void BackgroundStore::LogWriterState() {
    if (_writerVersion.load(std::memory_order_acquire) == _reportedVersion) return;
    WriterState state;
    {
        std::lock_guard lock(_mutex);
        state = _writer;
    }
    _reportedVersion = state.Version;
    if (state.Problem == _reportedProblem) return;
    if (state.Problem != StoreProblem::None)
        Log::Warning(Str(state.Message, "; the changes are kept and the writer goes on trying"));
    else
        Log::Message(Str(WriterNamed(_path), ": writing again"));
    _reportedProblem = state.Problem;
}

StoreStatus BackgroundStore::Connect(std::unique_ptr<KeyValueStore>& connection) {
    if (!connection) {
        StoreOpenResult opened =
            KeyValueStore::Open(_path, StoreOpenDef{.Unreadable = UnreadableFile::Refuse,
                                                    .Locked = LockedFile::Fail,
                                                    .Logging = StoreLogging::Quiet,
                                                    .BusyTimeoutMilliseconds = kBusyMilliseconds});
        if (!opened.Store) return {opened.Error, opened.Problem};
        if (opened.Store->IsReadOnly())
            return {Str(WriterNamed(_path), ": cannot write: ", opened.Store->ReadOnlyReason()),
                    StoreProblem::ReadOnly};
        connection = std::move(opened.Store);
    }
    return connection->ProbeWrite();
}

void BackgroundStore::WriterLoop() {
    std::unique_ptr<KeyValueStore> connection = std::move(_initialConnection);
    bool ready = false;
    std::chrono::milliseconds pause = kFirstPause;

    std::unique_lock lock(_mutex);
    while (true) {
        // Work: changes to land, or a connection still to make (a file locked at opening).
        _wake.wait(lock, [&] { return _stopping || !_pending.empty() || !ready; });
        if (_stopping && _pending.empty()) break;

        std::map<std::string, Pending, std::less<>> batch = std::move(_pending);
        _pending.clear();
        const uint64_t upTo = _queued;
        lock.unlock();

        StoreStatus status;
        if (!ready) {
            status = Connect(connection);
            ready = status.Ok();
        }
        if (status.Ok() && !batch.empty()) {
            std::vector<StoreChange> changes;
            changes.reserve(batch.size());
            for (auto& [key, pending] : batch)
                changes.push_back({key, std::move(pending.Value)});
            status = connection->Apply(changes);
            if (!status.Ok()) {
                // The values go back into the batch, which goes back to the queue below.
                size_t i = 0;
                for (auto& [key, pending] : batch)
                    pending.Value = std::move(changes[i++].Value);
            }
        }

        lock.lock();
        _tried = upTo;
        if (status.Ok()) {
            _landed.store(upTo);
            pause = kFirstPause;
            Report(StoreProblem::None, {});
            _progress.notify_all();
            continue;
        }

        // Back under the changes asked for meanwhile: the newest value per key wins.
        for (auto& [key, pending] : batch)
            _pending.try_emplace(key, std::move(pending));
        Report(status.Problem, status.Error);
        _progress.notify_all();
        const Clock::time_point now = Clock::now();
        if (_stopping && now >= _giveUpAt) break;
        Clock::time_point resume = now + pause;
        if (_stopping) resume = std::min(resume, _giveUpAt);
        pause = std::min(pause * 2, kLongestPause);
        _wake.wait_until(lock, resume);
    }
    _stopped = true;
    _progress.notify_all();
    lock.unlock();
    // The connection closes on this thread, which used it last.
    connection.reset();
}

}  // namespace stage
