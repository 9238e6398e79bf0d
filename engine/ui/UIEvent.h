#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace stage {

// A list of reactions that code adds and removes: a button's click, a slider's value change.
// Adding returns an id that removes the reaction again. A reaction may add or remove reactions
// (itself included) while the event runs: one added then first runs at the next Invoke, and one
// removed does not run any more.
template <typename... Args>
class UIEvent {
public:
    using Reaction = std::function<void(Args...)>;
    using ReactionId = uint64_t;

    ReactionId AddListener(Reaction reaction) {
        if (!reaction) return 0;
        ReactionId id = _nextId++;
        _reactions.push_back({id, std::move(reaction)});
        return id;
    }
    // Returns whether there was such a reaction.
    bool RemoveListener(ReactionId id) {
        for (Entry& entry : _reactions) {
            if (entry.Id != id || !entry.Run) continue;
            entry.Run = nullptr;
            _hasRemoved = true;
            if (_invoking == 0) Compact();
            return true;
        }
        return false;
    }
    void RemoveAllListeners() {
        for (Entry& entry : _reactions)
            entry.Run = nullptr;
        _hasRemoved = true;
        if (_invoking == 0) Compact();
    }
    size_t ListenerCount() const {
        size_t count = 0;
        for (const Entry& entry : _reactions)
            if (entry.Run) ++count;
        return count;
    }

    void Invoke(Args... args) {
        ++_invoking;
        size_t count = _reactions.size();
        for (size_t i = 0; i < count; ++i) {
            // Copied: the reaction may remove itself, or add others and move the list.
            if (!_reactions[i].Run) continue;
            Reaction run = _reactions[i].Run;
            run(args...);
        }
        if (--_invoking == 0 && _hasRemoved) Compact();
    }

private:
    struct Entry {
        ReactionId Id;
        Reaction Run;
    };

    void Compact() {
        std::erase_if(_reactions, [](const Entry& e) { return !e.Run; });
        _hasRemoved = false;
    }

    std::vector<Entry> _reactions;
    ReactionId _nextId = 1;
    int _invoking = 0;
    bool _hasRemoved = false;
};

}  // namespace stage
