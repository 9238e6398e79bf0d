/*
 * Carries the window's size and full-screen state between the renderer, a short JSON text and the
 * save store. FromJson takes a text whole or not at all, so one bad field leaves the caller
 * without settings. The keeper compares the window with what it last wrote in every Render phase
 * and stores it when they differ.
 */
#include "app/WindowSettings.h"

#include "app/CommandLine.h"
#include "engine/data/Json.h"
#include "engine/render/Renderer.h"
#include "game/SaveManager.h"

std::string WindowSettings::ToJson() const {
    stage::Json out = {{"Width", Width}, {"Height", Height}, {"Fullscreen", Fullscreen}};
    return out.dump();
}

std::optional<WindowSettings> WindowSettings::FromJson(std::string_view text) {
    // Three fields take a few dozen bytes; anything long is not ours (nor parsed into depth).
    if (text.size() > 256) return std::nullopt;
    stage::Json in = stage::Json::parse(text, nullptr, false);
    if (!in.is_object()) return std::nullopt;
    const auto side = [&](const char* key) -> std::optional<int> {
        auto found = in.find(key);
        if (found == in.end() || !found->is_number_integer()) return std::nullopt;
        // A number too large for int64_t turns negative here and fails the lower bound.
        const int64_t value = found->get<int64_t>();
        if (value < 1 || value > CommandLine::MaxSide) return std::nullopt;
        return int(value);
    };
    std::optional<int> width = side("Width"), height = side("Height");
    if (!width || !height) return std::nullopt;
    WindowSettings settings{.Width = *width, .Height = *height};
    // A missing "Fullscreen" means false; one of another type spoils the whole text.
    if (auto fullscreen = in.find("Fullscreen"); fullscreen != in.end()) {
        if (!fullscreen->is_boolean()) return std::nullopt;
        settings.Fullscreen = fullscreen->get<bool>();
    }
    return settings;
}

std::optional<WindowSettings> WindowSettings::Stored(const stage::StoreEntries& entries) {
    // The first entry under Key decides: if it does not read, the result is empty, just as when
    // there is none.
    for (const auto& [key, value] : entries)
        if (key == Key) return FromJson(value);
    return std::nullopt;
}

WindowSettings WindowSettings::Of(const stage::Renderer& renderer) {
    return {.Width = renderer.WindowedWidth(),
            .Height = renderer.WindowedHeight(),
            .Fullscreen = renderer.IsFullscreen()};
}

WindowSettingsKeeper::WindowSettingsKeeper(stage::Scene& scene,
                                           std::optional<WindowSettings> stored)
    : _scene(scene), _written(stored) {}

void WindowSettingsKeeper::OnPhase(stage::FramePhase phase) {
    // After the renderer has followed this frame's resizes.
    if (phase != stage::FramePhase::Render) return;
    const stage::Renderer* renderer = stage::Renderer::Of(_scene);
    // Returning leaves _written as it was, so a change seen before the save manager exists is
    // stored in a later frame.
    if (!renderer || renderer->Headless() || !SaveManager::HasInstance()) return;
    const WindowSettings now = WindowSettings::Of(*renderer);
    // An empty _written equals no settings, so with nothing stored the first usable size is
    // written. Sides below 1 are skipped, as FromJson would refuse them.
    if (now.Width < 1 || now.Height < 1 || now == _written) return;
    SaveManager::Instance()->Store().Set(WindowSettings::Key, now.ToJson());
    _written = now;
}
