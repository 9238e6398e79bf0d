#include "engine/data/DataError.h"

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

void ReportDataError(DataError error) {
    if (current) {
        current->Add(std::move(error));
        return;
    }
    Log::Error(error.Text());
}

}  // namespace stage
