#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/Scene.h"
#include "engine/store/KeyValueStore.h"

namespace stage {
class Renderer;
}

// The window as the player left it: its size out of full screen and whether it was full screen,
// stored under a key of its own in the save database ("Window", beside "Save" and "Settings",
// never inside the save record), as one flat JSON object:
//
//     {"Width":1280,"Height":720,"Fullscreen":false}
//
// A windowed run opens at what is stored unless --size is given; anything stored that is not
// such an object (or a side outside 1..8192) is ignored and the window opens as it would have.
struct WindowSettings {
    static constexpr std::string_view Key = "Window";

    int Width = 0;
    int Height = 0;
    bool Fullscreen = false;

    std::string ToJson() const;
    static std::optional<WindowSettings> FromJson(std::string_view text);
    // What the store's entries hold under Key, if it is readable.
    static std::optional<WindowSettings> Stored(const stage::StoreEntries& entries);
    // The window of `renderer` as it is now.
    static WindowSettings Of(const stage::Renderer& renderer);

    bool operator==(const WindowSettings&) const = default;
};

// Writes the window's settings to the save owner's store whenever they change (a resize, full
// screen on or off), so that the last one is there however the session ends. Added to a
// windowed session only: a headless run has no window to remember.
class WindowSettingsKeeper : public stage::System {
public:
    // `stored`: what the store held when the session opened (nothing is written until the
    // window differs from it).
    WindowSettingsKeeper(stage::Scene& scene, std::optional<WindowSettings> stored);
    void OnPhase(stage::FramePhase phase) override;

private:
    stage::Scene& _scene;
    std::optional<WindowSettings> _written;
};
