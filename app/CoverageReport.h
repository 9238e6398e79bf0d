#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "game/Transcript.h"

// What a run of the story reached (`novels --report FILE`): the sections reached out of all the
// story's configuration lists, the items acted on out of all the items of the story scenes the
// run loaded, the rooms visited out of theirs, the timeline pauses reached, the lines shown, and
// the warnings and errors logged. It follows the run through the transcript's events and the log,
// so it reports on any run: the autoplay's, a script's, a player's.
//
// A story whose run misses a section, logs an error or gets stuck is a failing story
// (docs/GAME.md, "The coverage report").
class CoverageReport {
public:
    // Hears the log from here on, so that the errors of the boot count.
    CoverageReport();
    ~CoverageReport();
    CoverageReport(const CoverageReport&) = delete;
    CoverageReport& operator=(const CoverageReport&) = delete;

    // Follows the session's transcript; the story's sections are those of the configuration
    // loaded then. Unwatch before the transcript goes.
    void Watch(Transcript& transcript);
    void Unwatch();

    // How the run ended, as the report says it.
    struct RunEnd {
        // "end" (back at the title after the story), "stuck" or "stopped" (the frame limit, a
        // quit, the window closed).
        std::string Ending = "stopped";
        // Where the story got stuck, for "stuck".
        std::string Stuck;
        int64_t Frames = 0;
        double GameSeconds = 0;
        double WallSeconds = 0;
    };
    void SetEnd(RunEnd end) { _end = std::move(end); }

    // Why the story fails: a section not reached, an error logged, a stuck run. Empty: it passes.
    std::vector<std::string> Failures() const;
    bool Failing() const { return !Failures().empty(); }

    // The report as one JSON object (docs/GAME.md, "The coverage report").
    std::string Json() const;
    // A few lines for a person: the counts, then what was missed.
    std::string Summary() const;

    // The process's peak resident memory so far, in KiB (0 where the system does not say).
    static int64_t PeakMemoryKiB();

private:
    struct Section {
        int32_t Chapter = 0, Index = 0;
        std::string Path;
        bool Reached = false;
        int64_t Frame = 0;
        // The peak memory when it was first entered.
        int64_t PeakKiB = 0;
    };
    struct Thing {
        std::string Scene, Name;
        bool Done = false;
    };
    struct Pause {
        std::string Chapter, Section, At;
        // Paused by a "Pause" signal (the story's pause), not by a clip holding the timeline.
        bool AtSignal = false;
    };
    struct Message {
        stage::LogKind Kind;
        std::string Text;
        int64_t Count = 0;
    };

    void OnEvent(const Transcript::Event& event);
    // Takes in the items and rooms of the story scene when it is not the one seen last.
    void LookAtScene();
    // The story scene's name ("Scene_Cottage"), or empty outside one.
    static std::string CurrentSceneName();
    static void Mark(std::vector<Thing>& things, const std::string& scene, std::string_view name);
    // The timeline pauses a "Pause" signal made.
    int64_t SignalPauses() const;

    Transcript* _transcript = nullptr;
    Transcript::ObserverId _observer = 0;
    std::vector<Section> _sections;
    std::vector<Thing> _items, _rooms;
    std::vector<Pause> _pauses;
    std::string _chapter, _section;
    int64_t _lines = 0;
    int64_t _signalFrame = -1;
    stage::ObjectId _sceneSeen{};
    // The peak memory when each chapter was left (the next one began, or the run ended).
    std::vector<std::pair<std::string, int64_t>> _chapterPeaks;
    RunEnd _end;

    // Warnings and errors, kept apart from the log's hook, which may call from any thread.
    struct Heard;
    std::shared_ptr<Heard> _heard;
    stage::Log::HookId _hook = 0;
};
