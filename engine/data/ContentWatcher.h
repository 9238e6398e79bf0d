#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace stage {

// How a watcher learns of changes.
enum class WatchMethod {
    Notify,  // the kernel tells it (inotify): a change is seen at the next check, at no cost
    Poll,    // it compares the files' times and sizes, at most once per PollInterval
};

struct ContentWatcherDef {
    std::filesystem::path Root;
    // Notify unless the kernel refuses it (too many watches, no inotify), then Poll.
    WatchMethod Method = WatchMethod::Notify;
    // Seconds between two scans of the folder when polling.
    double PollInterval = 1;
    // Seconds between two reads of the kernel's notifications: a check in between costs a
    // comparison, not a system call, and a change still shows within a tenth of a second.
    double NotifyInterval = 0.1;
};

// A file under the root that was written, made, moved in or removed since the last check, as
// a path relative to the root with '/' between its parts and its extension
// ("Story/Ch0/Prologue.json").
struct ContentChange {
    std::string File;
    bool Removed = false;
};

// Watches a folder and everything below it for files that change on disk, for a program that
// picks up an author's edits while it runs. It knows no kind of file: the caller decides what a
// change means. Changes gather between checks and are reported once each, in the order they
// were first seen. A file written by an editor that saves through a temporary file and a rename
// is reported by its own name, once the rename is done; a folder made or moved in is watched
// from then on and the files already in it are reported.
//
// Checking when nothing changed costs a comparison until a read (Notify) or a scan (Poll) is due,
// then one system call (Notify), and allocates nothing. Everything runs on the thread that
// checks.
class ContentWatcher {
public:
    explicit ContentWatcher(ContentWatcherDef def);
    ~ContentWatcher();
    ContentWatcher(const ContentWatcher&) = delete;
    ContentWatcher& operator=(const ContentWatcher&) = delete;

    const std::filesystem::path& Root() const { return _def.Root; }
    // What the watcher uses: Poll when Notify was asked for and refused.
    WatchMethod Method() const { return _method; }
    // Why the kernel's notification could not be used, or empty.
    const std::string& Problem() const { return _problem; }

    // The changes since the last check; `now` is the caller's clock in seconds, which decides
    // when a poll is due. The span stays valid until the next call.
    std::span<const ContentChange> Check(double now);

private:
    // `created`: the file did not exist at the last check.
    void Note(std::string file, bool removed, bool created = false);
    // Notify.
    bool StartNotify();
    void WatchTree(const std::filesystem::path& relative, bool reportFiles);
    void ReadNotifications();
    // Poll.
    struct Stamp {
        std::filesystem::file_time_type Time;
        uintmax_t Size = 0;
    };
    void Scan(std::map<std::string, Stamp>& into) const;
    void Poll();

    ContentWatcherDef _def;
    WatchMethod _method = WatchMethod::Notify;
    std::string _problem;
    std::vector<ContentChange> _changes;
    std::vector<bool> _created;  // beside each change

    int _fd = -1;
    std::unordered_map<int, std::string> _folders;  // watch descriptor -> folder, relative
    std::unique_ptr<char[]> _buffer;

    std::map<std::string, Stamp> _stamps;
    double _nextPoll = 0;  // or the next read of the notifications
};

}  // namespace stage
