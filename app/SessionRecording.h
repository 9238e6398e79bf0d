#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/App.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/store/KeyValueStore.h"

namespace stage {
class Platform;
class Renderer;
}  // namespace stage

// What a recorded session started from.
struct RecordedStart {
    // The screen's size in pixels when the first frame ran (a window may have been shrunk to fit
    // the display, so this is what the player had, not what was asked for).
    int Width = 1920;
    int Height = 1080;
    uint64_t Seed = 1;
    // The author's shortcut (--start CHAPTER SECTION), when the session was started with it.
    std::optional<std::pair<int32_t, int32_t>> StartAt;
    // Fast-forward from the start (--fast-forward): the lines it let go on had no confirmation.
    bool FastForward = false;
    // The save database as the session opened it: what decides Continue and the settings.
    stage::StoreEntries Store;
};

// One frame as it was played: its clock, the screen's size when it changed in that frame, and
// the input events fed to it (in the order they came, from the window or an input source).
struct RecordedFrame {
    stage::FrameDelta Delta;
    std::optional<std::pair<int, int>> Size;
    std::vector<stage::InputEvent> Events;
};

// A session as --record writes it and --replay reads it: JSON lines, the first naming the format
// and its version with what the session started from, then one line per frame, then an end line
// (docs/GAME.md, "Record and replay").
struct SessionRecording {
    static constexpr int Version = 1;

    RecordedStart Start;
    std::vector<RecordedFrame> Frames;
    // The end line was there: the recorded run ended as runs end (not cut off by a crash).
    bool Ended = false;

    // The recording in `file`, or none with `error` saying why: a file that is not a recording
    // of this game, a recording of another version, a line that does not read (by its number).
    // A last line cut off in the middle (the recording process died while writing it) is left
    // out, and the recording counts as not ended.
    static std::optional<SessionRecording> Load(const std::filesystem::path& file,
                                                std::string& error);
    // The same, from text; `name` is how errors name it.
    static std::optional<SessionRecording> Parse(std::string_view text, std::string_view name,
                                                 std::string& error);
};

// Writes a session down while it is played: the start line at once, and in every frame's Input
// phase a line with the frame's delta (through the app's frame clock), the screen's size when it
// changed and every input event fed since the last frame's line (through the input layer's feed
// observer). Added to the scene after the platform's systems, so that the frame's events from
// the window and the input source are in when it writes; events fed later in a frame take
// effect in the next one, and are written with it. Each line is flushed as it is written, so a
// session that crashes leaves a recording of every frame it ran.
//
// The hooks it installs on the app and the input layer point at it: it lives with the scene,
// which ends with the app, and nothing steps a frame after that.
class SessionRecorder : public stage::System {
public:
    // `name` is how a failure to write names the file ("the recording PATH").
    SessionRecorder(stage::Platform& platform, std::unique_ptr<std::ostream> out, std::string name,
                    RecordedStart start);

    void OnPhase(stage::FramePhase phase) override;
    // Writes the end line: the session ended as runs end.
    void Finish();
    int64_t FramesWritten() const { return _frames; }
    // A line could not be written: logged when it happened, nothing written after it.
    bool WriteFailed() const { return _writeFailed; }

private:
    void WriteLine(const std::string& line);

    stage::Renderer& _renderer;
    std::unique_ptr<std::ostream> _out;
    std::string _name;
    stage::FrameDelta _delta;
    std::vector<stage::InputEvent> _events;
    std::pair<int, int> _size;
    int64_t _frames = 0;
    bool _writeFailed = false;
    bool _finished = false;
};

// Plays a recording back, frame for frame: frame i runs with the delta recorded for frame i (the
// app's frame clock) and is fed the input events recorded for it, after the screen takes the
// size recorded for it (the input source). Beyond the recorded frames, frames run on the
// measured clock with no input: the run is meant to stop there (its frame limit).
class SessionReplay {
public:
    explicit SessionReplay(std::shared_ptr<const SessionRecording> recording)
        : _recording(std::move(recording)) {}

    const SessionRecording& Recording() const { return *_recording; }

    // Installs the frame clock on the app that will run the replay.
    static void DriveClock(const std::shared_ptr<SessionReplay>& replay, stage::App& app);
    // The input source of the replay's platform.
    static std::unique_ptr<stage::InputSource> MakeInput(
        const std::shared_ptr<SessionReplay>& replay, stage::Renderer& renderer);

private:
    class Source;

    std::shared_ptr<const SessionRecording> _recording;
    size_t _clockFrame = 0;
};
