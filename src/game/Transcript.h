#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Scene.h"

class INovelsSet;
struct SaveConfig;

// The record of a run (`novels --transcript FILE`): one compact JSON object per line for each
// story event, stamped with the frame and the unscaled time it happened in:
//
//     {"frame":12,"time":0.200,"event":"title","state":"entered"}
//     {"frame":90,"time":1.500,"event":"section","chapter":1,"section":0}
//     {"frame":91,"time":1.517,"event":"save","record":{"ChapterIndex":1,...}}
//     {"frame":140,"time":2.333,"event":"line","kind":"dialog","text":"Hello.","speaker":"Mia"}
//     {"frame":141,"time":2.350,"event":"command","type":"LeaveTitle"}
//     {"frame":200,"time":3.333,"event":"shot","name":"title"}
//     {"frame":201,"time":3.350,"event":"warning","message":"..."}
//     {"frame":300,"time":5.000,"event":"quit"}
//     {"frame":320,"time":5.333,"event":"timeline","state":"played","at":0.000}
//     {"frame":620,"time":10.333,"event":"signal","name":"Pause"}
//
// The timeline events come from every timeline player of the scene: a transcript watches the
// scene's timeline system (stage::TimelineSystem::Watch) from the moment it is made.
// Exploration adds `room`, `item` and `explore` events (src/explore/ExploreEvents.h), described
// in docs/GAME.md, "Transcript events of exploration"; the chase adds
// `{"event":"minigame","state":"started"|"ended"}` (docs/GAME.md, "The chase"); the in-story
// menu adds `menu`, `history` and `confirm` events (src/menu/MenuEvents.h).
//
// It is a system of the scene, so a test builds its own world with its own transcript. The game
// reports through the static functions, which write to the transcript of Scene::Current() and
// do nothing when that scene has none (a run without --transcript, a unit test): callers never
// test for one. Observers hear every event whether or not anything is written, which is how the
// input script's `after EVENT KEY=VALUE` lines and the autoplay follow the story.
class Transcript : public stage::System {
public:
    enum class TitleState { Entered, Left };
    enum class LineKind { Dialog, Black };
    enum class MiniGameState { Started, Ended };
    enum class TimelineState { Played, Paused, Stopped };

    // --- What the game reports -------------------------------------------------------------

    // Whether the current scene keeps a transcript (written or observed): a caller may skip
    // building a text that nobody would read.
    static bool Enabled();

    // The title panel was shown (EnterTitle, BackTitle) or the game left it (Start, Continue).
    static void Title(TitleState state);
    // The story runner began a section (after recording its position).
    static void Section(int32_t chapter, int32_t section);
    // The save record was written to the store, as written.
    static void Save(const SaveConfig& record);
    // A line's whole text is on screen: after its typing or its fade, before the wait for the
    // player. `text` is the line's own text (not the cache it joins), `speaker` the name shown
    // on the name plate, empty for none (black-screen text has none).
    static void Line(LineKind kind, std::string_view text, std::string_view speaker);
    // The same with the kind as written: "dialog" or "black".
    static void Line(std::string_view kind, std::string_view text, std::string_view speaker);
    // A story command began; `type` is its class name as authored ("LeaveTitle").
    static void Command(std::string_view type);
    // The same for the command about to run, by the name its class is registered under ("?" for
    // a class the field registry does not know). Both the command nodes and the event contents
    // report through it.
    static void Command(const INovelsSet& command);
    // The chase mini game started, or ended (its finish reached, or stopped before it).
    static void MiniGame(MiniGameState state);
    // A timeline player began or went on playing, paused, or stopped, with its playhead `at`
    // seconds into its timeline.
    static void Timeline(TimelineState state, double at);
    // A timeline player emitted the signal of a marker it passed.
    static void Signal(std::string_view name);
    // A screenshot was written under this name.
    static void Shot(std::string_view name);
    // A frame was drawn for an input script's `frame` line; `hash` is the hash of its pixels
    // (16 hexadecimal digits, see stage::Renderer::FrameHash).
    static void Frame(std::string_view name, std::string_view hash);
    // Something in the run did not do what it was asked to (a scripted tap on a missing object).
    static void Warning(std::string_view message);
    // The run ends.
    static void Quit();

    // --- The service ---------------------------------------------------------------------------

    // One field of an event as observers see it: its key and its value as text (a string's own
    // text, a number as written in the line). A save event lists the six record fields.
    struct Field {
        std::string_view Key;
        std::string_view Value;
    };
    struct Event {
        std::string_view Name;
        std::span<const Field> Fields;
        int64_t Frame = 0;
        double Time = 0;

        // The value of `key`, or none.
        const Field* Find(std::string_view key) const;
    };
    using Observer = std::function<void(const Event& event)>;
    using ObserverId = int;

    // Writes to `out` when given (the transcript owns it); without one only observers hear.
    // `name` is how a failure to write names it ("the transcript run.jsonl").
    explicit Transcript(stage::Scene& scene, std::unique_ptr<std::ostream> out = nullptr,
                        std::string name = {});
    ~Transcript() override;

    // The transcript of a scene, or none.
    static Transcript* Of(stage::Scene& scene);
    // A file to write a transcript to (its folder is created); none, with `error` set, when it
    // cannot be opened.
    static std::unique_ptr<std::ostream> OpenFile(const std::filesystem::path& file,
                                                  std::string& error);

    // Observers are called in the order they were added, within the call that reports the
    // event. One may add or remove observers while it runs (taking effect from the next event).
    ObserverId AddObserver(Observer observer);
    void RemoveObserver(ObserverId id);

    // The lines written so far are on disk.
    void Flush();
    // A line could not be written (a full disk, a closed pipe): it was logged as an error when
    // it happened, nothing after it was written, and the run should fail at its end.
    bool WriteFailed() const { return _writeFailed; }
    int64_t EventCount() const { return _eventCount; }

    void OnPhase(stage::FramePhase phase) override;

    // Reports an event to this transcript. Each field's value is written as a JSON string when
    // `Quoted`, else as it stands (a number, or `Raw` JSON such as the save record).
    struct WriteField {
        std::string_view Key;
        std::string_view Value;
        enum class Form { Quoted, Number, Raw } Kind = Form::Quoted;
    };
    void Write(std::string_view event, std::span<const WriteField> fields,
               std::span<const Field> observed = {});

private:
    static Transcript* Current();
    void WriteTimeline(TimelineState state, double at);
    void WriteSignal(std::string_view name);
    // Reports what the scene's timeline players do (TimelineSystem::Watch).
    void WatchTimelines();
    // After a write or a flush: the first failure is logged and stops the writing.
    void CheckWritten();

    stage::Scene& _scene;
    std::unique_ptr<std::ostream> _out;
    std::string _name;
    bool _writeFailed = false;
    struct ObserverEntry {
        ObserverId Id;
        Observer Call;
    };
    std::vector<ObserverEntry> _observers;
    ObserverId _nextObserverId = 1;
    int64_t _eventCount = 0;
    std::string _line;  // reused, so a steady run of events does not allocate per line
};
