/*
 * Gathers error lines through a log hook into a shared, mutex-guarded list until Take moves them
 * out; the flag lets callers skip the lock while nothing waits.
 */
#include "authoring/ErrorFeed.h"

ErrorFeed::ErrorFeed(stage::Scene&) {
    _hook = stage::Log::AddHook(
        [gathered = _gathered](std::string_view message, std::string_view, stage::LogKind kind) {
            if (kind != stage::LogKind::Error && kind != stage::LogKind::Exception &&
                kind != stage::LogKind::Assert)
                return;
            std::lock_guard lock(gathered->Mutex);
            gathered->New.emplace_back(message);
            gathered->HasNew.store(true, std::memory_order_release);
        });
}

ErrorFeed::~ErrorFeed() {
    stage::Log::RemoveHook(_hook);
}

ErrorFeed* ErrorFeed::Of(stage::Scene& scene) {
    return scene.GetSystem<ErrorFeed>();
}

void ErrorFeed::Take(std::vector<std::string>& into) {
    if (!HasNew()) return;
    std::lock_guard lock(_gathered->Mutex);
    for (std::string& message : _gathered->New)
        into.push_back(std::move(message));
    _gathered->New.clear();
    // Lowered before the lock is released: lowered later, it could hide an error added in between
    // until another arrived.
    _gathered->HasNew.store(false, std::memory_order_release);
}
