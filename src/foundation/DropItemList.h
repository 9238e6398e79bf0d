#pragma once

#include <string>
#include <vector>

// The choices an authoring tool offers for a field (the keys of a map in the global
// configuration). It is a live view: the list is read from its source each time it is asked for,
// so it follows later changes of the map, and making a record that holds one loads nothing.
// Play never reads it.
class DropItemList {
public:
    using Source = std::vector<std::string> (*)();

    DropItemList() = default;
    explicit DropItemList(Source source) : _source(source) {}

    // No source: the list is none.
    bool IsSet() const { return _source != nullptr; }
    std::vector<std::string> Items() const {
        return _source ? _source() : std::vector<std::string>{};
    }

private:
    Source _source = nullptr;
};
