/*
 * Drives the game for tests in two ways: a live session stepped frame by frame, and a whole run
 * whose transcript file is parsed afterwards. Open must succeed before the stepping, clock and
 * input methods are used, as they go through `game` without a check. An observer on the transcript
 * then fills `events` and `times` together, and the query methods search `events`. TapAt only
 * feeds input and needs later frames to take effect, while Key steps the game itself.
 */
#include "tests/support/PlaySession.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>

#include "app/GameRun.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/ui/ScreenPoint.h"
#include "explore/CharaterData.h"
#include "minigame/MiniGameConfigData.h"
#include "minigame/MiniGameData.h"

namespace testsupport {

void PlayWorld::SetUp() {
    GameWorld::SetUp();
    CharaterData::CollectItemCount = 0;
    CharaterData::IsExplore = false;
    MiniGameData::SetInstance(nullptr);
    MiniGameConfigData::GameEnd = false;
}

bool PlaySession::Open(GameSessionDef def, Describer describe) {
    // The old session goes before the new one is opened, so the two do not overlap.
    game.reset();
    events.clear();
    times.clear();
    def.KeepTranscript = true;
    std::string error;
    game = GameSession::Open(std::move(def), error);
    if (!game) {
        ADD_FAILURE() << "the game does not start: " << error;
        return false;
    }
    game->GetTranscript()->AddObserver(
        [this, describe = std::move(describe)](const Transcript::Event& event) {
            events.push_back(describe(event));
            times.push_back(event.Time);
        });
    return true;
}

bool PlaySession::RunUntil(const std::function<bool()>& done, int limit) {
    // Zero is a real limit: no frame runs and the result is false. Above zero at least one frame
    // runs, even if `done` held beforehand.
    if (limit < 0) limit = _frameLimit;
    for (int frame = 0; frame < limit; ++frame) {
        if (beforeFrame) beforeFrame();
        game->Step();
        if (done()) return true;
    }
    return false;
}

void PlaySession::RunFor(double seconds) {
    const double until = Now() + seconds;
    // The margin absorbs rounding in the clock, so a time a hair under `until` does not cost
    // another frame. The frame limit still applies, and reaching it is not reported.
    RunUntil([&] { return Now() >= until - 1e-9; });
}

void PlaySession::RunFrames(int count) {
    RunUntil([] { return false; }, count);
}

double PlaySession::Now() const {
    return game->GetScene().GetTime().UnscaledTimeExact();
}

size_t PlaySession::Count(const std::string& event) const {
    return size_t(std::count(events.begin(), events.end(), event));
}

size_t PlaySession::Find(const std::string& event, size_t from) const {
    // Clamping keeps the start iterator inside the list; a `from` past the end gives
    // events.size().
    from = std::min(from, events.size());
    return size_t(std::find(events.begin() + std::ptrdiff_t(from), events.end(), event) -
                  events.begin());
}

bool PlaySession::Heard(std::string_view part) const {
    return std::any_of(events.begin(), events.end(),
                       [&](const std::string& event) { return event.find(part) != event.npos; });
}

stage::Scene& PlaySession::Scene() const {
    return game->GetScene();
}

stage::Input& PlaySession::Input() const {
    return game->GetPlatform().GetInput();
}

bool PlaySession::Tap(const stage::SceneObject& object) {
    std::optional<stage::Vec2> at = stage::ScreenCenterOf(object);
    if (!at) {
        ADD_FAILURE() << object.Name() << " is not on screen";
        return false;
    }
    TapAt(*at);
    return true;
}

void PlaySession::TapAt(stage::Vec2 at) {
    const int64_t touch = NewTouch();
    Input().Feed(stage::InputEvent::TouchDown(touch, at));
    Input().Feed(stage::InputEvent::TouchUp(touch, at));
}

void PlaySession::Key(const char* name, const std::vector<const char*>& held) {
    for (const char* key : held)
        Input().Feed(stage::InputEvent::KeyDown(stage::Key::FromName(key)));
    // Down and up are both fed before the step and the held keys are released after it, so that
    // frame gets the whole combination. These direct steps do not run `beforeFrame`.
    Input().Feed(stage::InputEvent::KeyDown(stage::Key::FromName(name)));
    Input().Feed(stage::InputEvent::KeyUp(stage::Key::FromName(name)));
    game->Step();
    for (const char* key : held)
        Input().Feed(stage::InputEvent::KeyUp(stage::Key::FromName(key)));
    game->Step();
}

CommandLine HeadlessRun(const std::filesystem::path& folder) {
    CommandLine options;
    options.Headless = true;
    options.FixedDt = 0.0166;
    options.TranscriptPath = (folder / "transcript.jsonl").string();
    options.SavePath = (folder / "save.db").string();
    return options;
}

size_t RunEvents::IndexOf(std::string_view part, size_t from) const {
    const auto found =
        std::find_if(Events.begin() + std::ptrdiff_t(std::min(from, Events.size())), Events.end(),
                     [&](const std::string& e) { return e.find(part) != e.npos; });
    return size_t(found - Events.begin());
}

RunEvents PlayRun(const CommandLine& options) {
    EXPECT_EQ(RunGame(options), 0);
    RunEvents run;
    std::ifstream in(options.TranscriptPath);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find("\"event\"");
        if (at == std::string::npos) continue;
        // The length drops the line's last character, its closing brace: {"time":1.5,"event":"x"}
        // becomes "event":"x".
        run.Events.push_back(line.substr(at, line.size() - at - 1));
        const size_t time = line.find("\"time\":");
        // 7 is the length of "time": with quotes and colon, and stod stops at the comma. A missing
        // time becomes 0, which keeps both lists the same length.
        run.Times.push_back(time == std::string::npos ? 0 : std::stod(line.substr(time + 7)));
    }
    return run;
}

}  // namespace testsupport
