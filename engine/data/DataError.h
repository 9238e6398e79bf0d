#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace stage {

// A mistake in authored data: the file (as the author would open it, "content/Config/A.json"),
// the JSON pointer of the offending value ("" for the file as a whole) and what is wrong.
struct DataError {
    std::string File;
    std::string Pointer;
    std::string Message;

    // "content/Config/A.json at /Chapters/0: expected a string, found a number (3)"
    std::string Text() const;
    bool operator==(const DataError&) const = default;
};

// Where data errors go: to the log, unless a collector is installed on this thread, which then
// takes them instead (lint, and tests that read the messages). Collectors nest.
class DataErrorCollector {
public:
    DataErrorCollector();
    ~DataErrorCollector();
    DataErrorCollector(const DataErrorCollector&) = delete;
    DataErrorCollector& operator=(const DataErrorCollector&) = delete;

    static DataErrorCollector* Current();

    void Add(DataError error);
    const std::vector<DataError>& Errors() const { return _errors; }
    // The errors so far, leaving none.
    std::vector<DataError> Take() { return std::exchange(_errors, {}); }
    // Every error's Text(), one per line.
    std::string Joined() const;

private:
    std::vector<DataError> _errors;
    DataErrorCollector* _previous;
};

void ReportDataError(DataError error);

// Valid names as a message lists them: all of them, in the order given, when there are few;
// otherwise the few nearest to what the author wrote, then how many more there are ("Label,
// Labels and 40 more").
std::string ListNames(std::string_view written, std::vector<std::string_view> names);

}  // namespace stage
