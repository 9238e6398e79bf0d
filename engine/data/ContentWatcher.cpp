/*
 * Gathers file changes below a root folder from one of two sources, inotify events or a comparison
 * of two scans, and merges them into one list. Check is the entry point: it empties the list, and
 * once the interval has passed it runs ReadNotifications or Poll, which both report through Note.
 * The constructor settles the source, and falls back to polling when StartNotify fails. In notify
 * mode _folders maps each watch to its folder's path, which is what turns an event into a file
 * name.
 */
#include "engine/data/ContentWatcher.h"

#include <errno.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/Log.h"

namespace stage {

namespace {

// What a folder is watched for: a file finished (closed after writing, or renamed into place),
// gone, and folders made, moved or removed.
constexpr uint32_t kWatchedEvents =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_CREATE | IN_ONLYDIR;
// Room for 64 events with the longest names: one read takes what an editor's save makes.
constexpr size_t kBufferBytes = 64 * (sizeof(inotify_event) + NAME_MAX + 1);

// The root is stored as an empty path, so a file in it becomes "a.json" and not "/a.json".
std::string Join(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string path = folder;
    path += '/';
    path += name;
    return path;
}

}  // namespace

ContentWatcher::ContentWatcher(ContentWatcherDef def) : _def(std::move(def)) {
    STAGE_ASSERT(_def.PollInterval > 0, "ContentWatcher: PollInterval must be above 0 seconds");
    STAGE_ASSERT(_def.NotifyInterval >= 0, "ContentWatcher: NotifyInterval is a time, not ",
                 _def.NotifyInterval);
    _method = _def.Method;
    if (_method == WatchMethod::Notify && !StartNotify()) _method = WatchMethod::Poll;
    // This first scan is the baseline; without it the first Poll would report every existing file
    // as changed.
    if (_method == WatchMethod::Poll) Scan(_stamps);
}

ContentWatcher::~ContentWatcher() {
    if (_fd >= 0) close(_fd);
}

std::span<const ContentChange> ContentWatcher::Check(double now) {
    // Clearing comes before the time test, so a check that is not due returns an empty span
    // instead of repeating old changes. With a PollInterval of 1, a check at 5.0 sets the next to
    // 6.0, and one at 5.9 returns here.
    _changes.clear();
    _created.clear();
    if (now < _nextPoll) return _changes;
    if (_method == WatchMethod::Notify) {
        _nextPoll = now + _def.NotifyInterval;
        ReadNotifications();
    } else {
        _nextPoll = now + _def.PollInterval;
        Poll();
    }
    return _changes;
}

// Keeps one entry per file, at the place where it was first seen, with the latest state. _created
// runs parallel to _changes, so both must grow and shrink together.
void ContentWatcher::Note(std::string file, bool removed, bool created) {
    for (size_t i = 0; i < _changes.size(); ++i) {
        if (_changes[i].File != file) continue;
        // Made and gone again between two checks (an editor's temporary file): nothing to tell.
        if (removed && _created[i]) {
            _changes.erase(_changes.begin() + std::ptrdiff_t(i));
            _created.erase(_created.begin() + std::ptrdiff_t(i));
            return;
        }
        // _created keeps its first value: an existing file deleted, made again and deleted once
        // more still ends as removed, because it was there at the last check.
        _changes[i].Removed = removed;
        return;
    }
    _changes.push_back({std::move(file), removed});
    _created.push_back(created);
}

// --- Notify ------------------------------------------------------------------------------

bool ContentWatcher::StartNotify() {
    // IN_NONBLOCK lets ReadNotifications drain the queue and return; a blocking read would stall
    // Check until something changed.
    _fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (_fd < 0) {
        _problem = Str("the kernel does not notify changes (", std::strerror(errno), ")");
        return false;
    }
    _buffer = std::make_unique<char[]>(kBufferBytes);
    WatchTree("", false);
    // WatchTree returns nothing, so _problem is how it signals failure. One folder that cannot be
    // watched gives up the whole attempt, and the descriptors in _folders mean nothing once _fd is
    // closed.
    if (!_problem.empty()) {
        close(_fd);
        _fd = -1;
        _folders.clear();
        return false;
    }
    return true;
}

void ContentWatcher::WatchTree(const std::filesystem::path& relative, bool reportFiles) {
    const std::filesystem::path folder = relative.empty() ? _def.Root : _def.Root / relative;
    // The watch is added before the folder is listed. A file arriving in between is then seen by
    // the listing, by an event or by both, and Note merges the two; listing first could miss it.
    const int watch = inotify_add_watch(_fd, folder.c_str(), kWatchedEvents);
    if (watch < 0) {
        // A folder removed before it could be watched is simply gone; anything else (the limit
        // of watches) leaves part of the tree unwatched, which polling would not.
        if (errno != ENOENT && errno != ENOTDIR)
            _problem = Str("cannot watch ", folder.string(), " (", std::strerror(errno), ")");
        return;
    }
    _folders[watch] = relative.generic_string();

    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::filesystem::path child = relative / entry->path().filename();
        if (entry->is_directory(error))
            WatchTree(child, reportFiles);
        else if (reportFiles)
            Note(child.generic_string(), false);
    }
}

void ContentWatcher::ReadNotifications() {
    for (;;) {
        const ssize_t bytes = read(_fd, _buffer.get(), kBufferBytes);
        if (bytes <= 0) return;  // EAGAIN: nothing (more) happened
        for (ssize_t at = 0; at < bytes;) {
            const auto* event = reinterpret_cast<const inotify_event*>(_buffer.get() + at);
            // Moves on before any continue below. Events vary in size, since len counts the name
            // with its padding and is 0 when there is none.
            at += ssize_t(sizeof(inotify_event) + event->len);

            // An overflow event belongs to no watch, so it must be handled before the lookup in
            // _folders.
            if (event->mask & IN_Q_OVERFLOW) {
                // Events were lost: every file may have changed.
                std::map<std::string, Stamp> files;
                Scan(files);
                for (const auto& [file, stamp] : files)
                    Note(file, false);
                continue;
            }
            if (event->mask & IN_IGNORED) {
                _folders.erase(event->wd);
                continue;
            }
            auto folder = _folders.find(event->wd);
            // Events still queued for a folder dropped below no longer find it; those without a
            // name concern the watched folder itself.
            if (folder == _folders.end() || event->len == 0) continue;
            std::string path = Join(folder->second, event->name);

            if (event->mask & IN_ISDIR) {
                // Files may have landed in the folder before its watch existed, so the walk
                // reports what it finds.
                if (event->mask & (IN_CREATE | IN_MOVED_TO)) WatchTree(path, true);
                if (event->mask & IN_MOVED_FROM) {
                    // A folder moved away keeps its watches under their old names: drop them.
                    const std::string prefix = path + '/';
                    for (auto it = _folders.begin(); it != _folders.end();) {
                        // The slash keeps siblings out: moving "Story/Ch0" drops it and
                        // "Story/Ch0/Art", but not "Story/Ch01".
                        if (it->second == path || it->second.starts_with(prefix)) {
                            inotify_rm_watch(_fd, it->first);
                            it = _folders.erase(it);
                        } else {
                            ++it;
                        }
                    }
                }
                continue;
            }
            // Only IN_CREATE marks a file as new. A rename may have replaced an existing file, so
            // its later removal must still be reported.
            if (event->mask & IN_CREATE)
                Note(std::move(path), false, true);
            else if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO))
                Note(std::move(path), false);
            else if (event->mask & (IN_DELETE | IN_MOVED_FROM))
                Note(std::move(path), true);
        }
    }
}

// --- Poll --------------------------------------------------------------------------------

void ContentWatcher::Scan(std::map<std::string, Stamp>& into) const {
    std::error_code error;
    auto options = std::filesystem::directory_options::skip_permission_denied;
    for (std::filesystem::recursive_directory_iterator entry(_def.Root, options, error), end;
         !error && entry != end; entry.increment(error)) {
        // Kept apart from the iterator's error, so a file that vanishes during the scan is skipped
        // without ending the walk.
        std::error_code fileError;
        if (!entry->is_regular_file(fileError)) continue;
        Stamp stamp{entry->last_write_time(fileError), entry->file_size(fileError)};
        if (fileError) continue;
        into[entry->path().lexically_relative(_def.Root).generic_string()] = stamp;
    }
}

void ContentWatcher::Poll() {
    std::map<std::string, Stamp> now;
    Scan(now);
    for (const auto& [file, stamp] : now) {
        auto before = _stamps.find(file);
        // Any difference in time counts, not just a later one, so putting back an older copy is
        // noticed too.
        if (before == _stamps.end() || before->second.Time != stamp.Time ||
            before->second.Size != stamp.Size)
            Note(file, false);
    }
    for (const auto& [file, stamp] : _stamps)
        if (!now.contains(file)) Note(file, true);
    // Replaces the baseline only after both loops have compared against the old one.
    _stamps = std::move(now);
}

}  // namespace stage
