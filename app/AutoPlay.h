#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/input/Input.h"
#include "engine/ui/Graphic.h"
#include "game/Transcript.h"

// Plays the story by itself, as a player who reads everything would: it taps Start on the
// title, taps the confirm catcher at every line once it is shown, takes a screenshot at the
// first line of every section, taps Continue when the story returns to the title with its save
// kept (a chapter break), and ends the run when the story returns to a title with no save (the
// ending). It follows the story through the transcript's events, so it knows nothing of how the
// story is built.
//
// When the story hands the walking character to the player, it explores (AutoExplorer).
//
// It is what `novels` does with no display and no input script, so that the game shows itself
// on any machine.
class CharacterControl;
class SceneSwitchManager;

// Explores for a player who is not there, while the story hands the walking character to the
// player: it looks at the loaded story scene (its rooms, the items still there and the doors
// between them), walks with the arrow keys to the nearest item of the current room, or else to
// the door on the shortest way to a room that still holds one, and confirms there with Space.
// An item the character cannot reach (beyond the room's borders) is left alone. It knows nothing
// of the story: the autoplay and the whole-game tests' readers use it alike.
class AutoExplorer {
public:
    struct Settings {
        // Seconds it leaves the character alone after it has confirmed at an item or a door,
        // while the item's section or the door takes over.
        double ConfirmPause = 1.5;
        // The first walk of an exploration waits this long, so that its room is seen first.
        double StartDelay = 0.5;
    };

    AutoExplorer();
    explicit AutoExplorer(Settings settings);

    // The transcript's "explore" event: started (true) or ended, at `time`.
    void OnExplore(bool started, double time);
    // One frame: holds or releases a walking key, or confirms, through `input`.
    void Poll(stage::Input& input, double now);
    // Lets go of the walking key it holds.
    void Release(stage::Input& input) { Walk(input, 0); }

private:
    // What to walk to in the current room: its nearest reachable live item, else the door that
    // starts the shortest way to a room with one. None when there is nothing left.
    stage::SceneObject* NextTarget(const CharacterControl& character,
                                   const SceneSwitchManager& switcher) const;
    void Walk(stage::Input& input, int direction);

    Settings _settings;
    // The walking key held (-1 left, 1 right, 0 none), and when the character may be walked.
    int _walking = 0;
    double _walkAt = 0;
    bool _exploring = false;
    stage::Key _left, _right, _space;
};

// Tells whether a story still moves. A story is stuck once, for `after` seconds of game time, no
// transcript event has come, the story's timeline playhead has stood still and neither the
// walking character nor a chase actor has moved. Samples may come as often or as seldom as the
// caller likes; the time is the one it gives.
class ProgressWatch {
public:
    struct Sample {
        // Transcript events so far.
        int64_t Events = 0;
        // The playhead of the story's timeline, when there is one.
        std::optional<double> Timeline = {};
        // Where the walking character and the chase actors stand.
        std::vector<stage::Vec2> Movers = {};
    };

    explicit ProgressWatch(double after) : _after(after) {}

    // Takes the story's state at `now`; true once nothing has moved for `after` seconds.
    bool Stuck(double now, const Sample& sample);
    // When something last moved.
    double LastProgress() const { return _lastProgress; }

private:
    bool Moved(const Sample& sample) const;

    double _after;
    double _lastProgress = 0;
    std::optional<Sample> _last;
};

class AutoPlay : public stage::InputSource {
public:
    struct Settings {
        // Seconds of unscaled time between an event and the tap that answers it.
        double TitleDelay = 1.0;
        double LineDelay = 0.3;
        // Seconds after the story has returned to the title for good before the run ends.
        double EndDelay = 1.0;
        // Seconds of game time without progress (ProgressWatch) after which the story is taken
        // to be stuck.
        double StuckAfter = 30.0;
        // Seconds between two looks at the story's timeline and at what moves.
        double SampleEvery = 0.25;
        AutoExplorer::Settings Explore;
    };

    // Shot(name) takes a screenshot named `name`; it may be empty.
    AutoPlay(stage::Scene& scene, Transcript& transcript, Settings settings,
             std::function<void(std::string_view name)> shot);
    ~AutoPlay() override;
    AutoPlay(const AutoPlay&) = delete;
    AutoPlay& operator=(const AutoPlay&) = delete;

    void Poll(stage::Input& input, stage::Scene& scene) override;

    // Why the run ended: empty while it goes on, and for a story played to its end.
    const std::string& Problem() const { return _problem; }
    bool ReachedEnd() const { return _reachedEnd; }
    // The run ended because the story stopped moving, or because it went round: the title
    // offered Continue with the save where the last Continue began (Problem says where and on
    // what).
    bool Stuck() const { return _stuck; }

private:
    enum class Step { Tap, Confirm, Shot, Quit };
    struct Pending {
        double Time;
        Step What;
        // The object to tap, or the screenshot's name.
        std::string Name;
    };

    void OnEvent(const Transcript::Event& event);
    void Schedule(double delay, Step what, std::string name = {});
    // The title shows its Continue: a save is kept.
    bool ContinueOffered() const;
    void Tap(stage::Input& input, stage::Scene& scene, std::string_view objectName);
    void TapAt(stage::Input& input, stage::Vec2 at);
    void Confirm(stage::Input& input, stage::Scene& scene);
    ProgressWatch::Sample TakeSample() const;
    // "chapter 1, section 2 (Story/Ch1/Keeper)", from the indexes as the transcript gives them.
    static std::string DescribeSection(const std::string& chapter, const std::string& section);
    // Ends the run as stuck: Continue would begin where it began the last time.
    void GoingRound();
    // "the story is stuck at chapter 1, section 2 (Story/Ch1/Keeper) ... it waited for ...".
    std::string DescribeStuck() const;

    stage::Scene& _scene;
    Transcript& _transcript;
    Transcript::ObserverId _observer = 0;
    Settings _settings;
    std::function<void(std::string_view name)> _shot;
    std::vector<Pending> _pending;
    ProgressWatch _progress;
    double _sampledAt = -1e300;
    // What the story was doing, as its events told: the section, the latest command begun, the
    // latest line shown, and whether an exploration, the chase or a paused timeline was under way.
    std::string _chapter, _section;
    std::string _lastCommand, _lastLine, _lastRoom;
    std::string _lastEvent;
    bool _exploring = false, _chasing = false;
    std::optional<std::string> _timelinePausedAt;
    bool _stuck = false;
    int _titlesEntered = 0;
    // The story position of the latest save write (chapter, section), and the one the save held
    // when Continue was last pressed (none before the first press).
    std::optional<std::pair<std::string, std::string>> _savedAt;
    std::optional<std::optional<std::pair<std::string, std::string>>> _continuedFrom;
    bool _storyPlayed = false;
    bool _reachedEnd = false;
    // The section whose screenshot waits for its first line.
    std::optional<std::string> _sectionShot;
    int64_t _nextTapId = 1000;
    std::string _problem;
    std::vector<stage::Graphic*> _hits;
    AutoExplorer _explorer;
};
