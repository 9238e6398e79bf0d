#pragma once

// The game on its real content played as a player plays it, in the test's own process: a
// GameSession opened as `novels` opens it, heard through its transcript and played with taps and
// keys (PlaySession), or a whole run of the game on an input script whose transcript is read
// back (PlayRun), in a world with none of the game's state an earlier test left (PlayWorld).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/CommandLine.h"
#include "app/GameSession.h"
#include "engine/core/Math.h"
#include "game/Transcript.h"
#include "tests/support/GameWorld.h"

namespace stage {
class Input;
class Scene;
class SceneObject;
}  // namespace stage

namespace testsupport {

// A game world whose process-wide state also holds the exploration's and the chase's, as the
// whole game has them: cleared before each test too.
class PlayWorld : public GameWorld {
protected:
    using GameWorld::GameWorld;
    void SetUp() override;
};

// One session of the game, the events its transcript told so far (each as the test describes
// it, with its time) and the hands of a player. Taps and keys go through the platform's input,
// as a device's would.
class PlaySession {
public:
    using Describer = std::function<std::string(const Transcript::Event&)>;

    // `frameLimit`: the most frames RunUntil runs, far more than the test needs, so that a stuck
    // story fails rather than hangs.
    explicit PlaySession(int frameLimit) : _frameLimit(frameLimit) {}
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

    // Opens a new session, closing the one before (and with it its save owner), and hears its
    // events from the first. False, with the reason as a failure of the test, when the game
    // does not start.
    bool Open(GameSessionDef def, Describer describe);

    // Runs frames until `done` holds (checked after every frame) or `limit` frames (the frame
    // limit when negative); `beforeFrame`, when set, runs before each of them.
    bool RunUntil(const std::function<bool()>& done, int limit = -1);
    // Frames until the session's clock has moved on `seconds`.
    void RunFor(double seconds);
    void RunFrames(int count);
    // The session's clock, unscaled.
    double Now() const;

    // How many events are `event`; the index of the first at or after `from` (the number of
    // events when there is none); whether any holds `part`.
    size_t Count(const std::string& event) const;
    size_t Find(const std::string& event, size_t from = 0) const;
    bool Heard(std::string_view part) const;

    stage::Scene& Scene() const;
    stage::Input& Input() const;
    // A finger's tap at the centre of an object: down in the next frame, lifted in the one
    // after. False, failing the test, when the object is not on screen.
    bool Tap(const stage::SceneObject& object);
    void TapAt(stage::Vec2 at);
    // A touch id no earlier touch of the session used.
    int64_t NewTouch() { return _nextTouch++; }
    // A key pressed for one frame, with `held` keys down around it, and a frame after.
    void Key(const char* name, const std::vector<const char*>& held = {});

    std::unique_ptr<GameSession> game;
    std::vector<std::string> events;
    std::vector<double> times;
    std::function<void()> beforeFrame;

private:
    int _frameLimit;
    int64_t _nextTouch = 1;
};

// A whole run of the game headless, as `novels --headless --fixed-dt 0.0166` runs it, with its
// transcript and save in `folder`.
CommandLine HeadlessRun(const std::filesystem::path& folder);

// A run's transcript read back: each line cut to what follows its time ("event":...), and the
// times.
struct RunEvents {
    std::vector<std::string> Events;
    std::vector<double> Times;

    // The index of the first event holding `part` at or after `from`, or the number of events.
    size_t IndexOf(std::string_view part, size_t from = 0) const;
};

// Runs the game with `options`, which must end with status 0, and reads back its transcript.
RunEvents PlayRun(const CommandLine& options);

}  // namespace testsupport
