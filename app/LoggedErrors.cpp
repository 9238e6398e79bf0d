/*
 * Tallies the log's error lines through a hook and prints the tally as a report. The hook writes
 * on whichever thread logs, and readers copy the entries under the same mutex, so summing and
 * printing hold no lock.
 */
#include "app/LoggedErrors.h"

LoggedErrors::LoggedErrors() {
    _hook = stage::Log::AddHook([heard = _heard](std::string_view message, std::string_view,
                                                 stage::LogKind kind) {
        if (kind != stage::LogKind::Error && kind != stage::LogKind::Exception &&
            kind != stage::LogKind::Assert)
            return;
        std::lock_guard lock(heard->Mutex);
        // A new message gets the current size as its index, which is where the push puts it; a
        // repeat keeps its old one. Logging A, B, A leaves A at 0 with count 2 and B at 1 with
        // count 1. The kind stays that of the first arrival.
        auto [found, added] = heard->Index.try_emplace(std::string(message), heard->Entries.size());
        if (added) heard->Entries.push_back({kind, std::string(message), 0});
        ++heard->Entries[found->second].Count;
    });
}

LoggedErrors::~LoggedErrors() {
    stage::Log::RemoveHook(_hook);
}

std::vector<LoggedErrors::Entry> LoggedErrors::Entries() const {
    std::lock_guard lock(_heard->Mutex);
    return _heard->Entries;
}

int64_t LoggedErrors::Total() const {
    int64_t total = 0;
    for (const Entry& entry : Entries())
        total += entry.Count;
    return total;
}

void LoggedErrors::Report(std::ostream& out) const {
    const std::vector<Entry> entries = Entries();
    if (entries.empty()) return;
    const int64_t total = Total();
    out << "novels: --strict: the run logged " << total << (total == 1 ? " error" : " errors");
    // One message logged three times reads "3 errors" with no count of different ones.
    if (entries.size() > 1) out << ", " << entries.size() << " different ones";
    out << ":\n";
    for (const Entry& entry : entries)
        out << "  " << entry.Count << "x [" << stage::LogKindName(entry.Kind) << "] "
            << entry.Message << "\n";
    out.flush();
}
