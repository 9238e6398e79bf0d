/*
 * Records log lines for a test through a hook on the log while the stderr echo is switched off.
 * The hook appends to a buffer under that buffer's mutex, and the readers start from a locked copy
 * of it, so they can count and filter while other threads go on logging. A second mutex guards the
 * number of living captures, which decides when the echo changes.
 */
#include "tests/support/LogCapture.h"

#include <algorithm>

namespace testsupport {

namespace {

// How many captures live: the echo is off while any does.
std::mutex captureMutex;
int liveCaptures = 0;

}  // namespace

LogCapture::LogCapture() {
    {
        std::lock_guard lock(captureMutex);
        if (liveCaptures++ == 0) stage::Log::SetEcho(false);
    }
    // The lambda owns a share of the buffer instead of holding `this`, and copies the message
    // because a string_view does not keep its text alive.
    _hook = stage::Log::AddHook(
        [captured = _captured](std::string_view message, std::string_view, stage::LogKind kind) {
            std::lock_guard lock(captured->Mutex);
            captured->Lines.push_back({kind, std::string(message)});
        });
}

LogCapture::~LogCapture() {
    stage::Log::RemoveHook(_hook);
    std::lock_guard lock(captureMutex);
    // With two captures alive, the first to go brings the count to 1 and leaves the echo off; the
    // second brings it to 0.
    if (--liveCaptures == 0) stage::Log::SetEcho(true);
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(_captured->Mutex);
    return _captured->Lines;
}

std::vector<std::string> LogCapture::Messages() const {
    std::vector<std::string> out;
    for (const Line& line : Lines())
        out.push_back(line.Message);
    return out;
}

std::vector<std::string> LogCapture::Messages(std::initializer_list<stage::LogKind> kinds) const {
    std::vector<std::string> out;
    for (const Line& line : Lines())
        if (std::find(kinds.begin(), kinds.end(), line.Kind) != kinds.end())
            out.push_back(line.Message);
    return out;
}

int LogCapture::Count(stage::LogKind kind) const {
    // One named copy supplies both iterators; two calls of Lines() would give iterators of
    // different vectors.
    const std::vector<Line> lines = Lines();
    return int(std::count_if(lines.begin(), lines.end(),
                             [kind](const Line& line) { return line.Kind == kind; }));
}

int LogCapture::Mentioning(std::string_view text) const {
    const std::vector<Line> lines = Lines();
    return int(std::count_if(lines.begin(), lines.end(), [text](const Line& line) {
        return line.Message.find(text) != std::string::npos;
    }));
}

int LogCapture::Mentioning(stage::LogKind kind, std::string_view text) const {
    const std::vector<Line> lines = Lines();
    return int(std::count_if(lines.begin(), lines.end(), [kind, text](const Line& line) {
        return line.Kind == kind && line.Message.find(text) != std::string::npos;
    }));
}

std::string LogCapture::All() const {
    std::string out;
    for (const Line& line : Lines())
        out.append("[")
            .append(stage::LogKindName(line.Kind))
            .append("] ")
            .append(line.Message)
            .append("\n");
    return out;
}

void LogCapture::Clear() {
    std::lock_guard lock(_captured->Mutex);
    _captured->Lines.clear();
}

}  // namespace testsupport
