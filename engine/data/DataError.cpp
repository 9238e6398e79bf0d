/*
 * Routes mistakes in authored data to the current thread's listener and words them for the author.
 * Collectors form a stack through a thread-local pointer: the newest takes each reported error,
 * the ones below it see nothing of it, and with none installed the error goes to the log as text.
 * A separate helper shortens lists of valid names by edit distance.
 */
#include "engine/data/DataError.h"

#include <algorithm>
#include <cctype>

#include "engine/core/Log.h"

namespace stage {

namespace {
thread_local DataErrorCollector* current = nullptr;
}

std::string DataError::Text() const {
    if (Pointer.empty()) return Str(File, ": ", Message);
    return Str(File, " at ", Pointer, ": ", Message);
}

DataErrorCollector::DataErrorCollector() : _previous(current) {
    current = this;
}

DataErrorCollector::~DataErrorCollector() {
    // Collectors must end in reverse order of creation, on the thread that made them, or this puts
    // back the wrong pointer.
    current = _previous;
}

DataErrorCollector* DataErrorCollector::Current() {
    return current;
}

void DataErrorCollector::Add(DataError error) {
    _errors.push_back(std::move(error));
}

std::string DataErrorCollector::Joined() const {
    std::string out;
    for (const DataError& error : _errors) {
        out += error.Text();
        out += '\n';
    }
    return out;
}

namespace {

// Edits (insert, delete, replace; letters compared without case) from one name to the other.
size_t Distance(std::string_view a, std::string_view b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // A single row is reused, so the previous row's entry for j - 1 is kept here before it is
        // overwritten; a replacement is priced from it.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t above = row[j];
            bool same = std::tolower(uint8_t(a[i - 1])) == std::tolower(uint8_t(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

}  // namespace

std::string ListNames(std::string_view written, std::vector<std::string_view> names) {
    constexpr size_t kAll = 12, kNearest = 3;
    if (names.empty()) return "none";
    size_t shown = names.size();
    if (names.size() > kAll) {
        // Stable, so equally near names keep the order given.
        std::stable_sort(names.begin(), names.end(),
                         [written](std::string_view a, std::string_view b) {
                             return Distance(written, a) < Distance(written, b);
                         });
        shown = kNearest;
    }
    std::string out;
    for (size_t i = 0; i < shown; ++i)
        out += Str(i == 0 ? "" : ", ", names[i]);
    // With 13 names, three are listed, then " and 10 more".
    if (shown < names.size()) out += Str(" and ", names.size() - shown, " more");
    return out;
}

void ReportDataError(DataError error) {
    if (current) {
        current->Add(std::move(error));
        return;
    }
    Log::Error(error.Text());
}

}  // namespace stage
