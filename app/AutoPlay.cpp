/*
 * Plays the story without a player by answering transcript events with timed input. Events arrive
 * through OnEvent, which records what the story is doing and queues taps, confirmations,
 * screenshots and the final quit; Poll, called with the input, runs the queued steps whose time
 * has come. Poll also samples the game into ProgressWatch, which ends a run that no longer moves,
 * and lets AutoExplorer steer the character. The explorer reads the loaded rooms afresh whenever
 * it may walk, and turns its choice into held arrow keys and Space. The recorded events double as
 * the material for the message that says where a stuck run stopped.
 */
#include "app/AutoPlay.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScreenPoint.h"
#include "explore/CharacterControl.h"
#include "explore/SceneItem.h"
#include "explore/SceneLink.h"
#include "explore/ScenePrefabs.h"
#include "explore/SceneSwitchManager.h"
#include "game/GameManager.h"
#include "game/UITitlePanel.h"
#include "input/UIConfirmBlock.h"
#include "minigame/PlayerActor.h"
#include "story/NovelsConfig.h"
#include "story/NovelsManager.h"
#include "story_ui/UINovelsPanel.h"

AutoPlay::AutoPlay(stage::Scene& scene, Transcript& transcript, Settings settings,
                   std::function<void(std::string_view name)> shot)
    : _scene(scene),
      _transcript(transcript),
      _settings(settings),
      _shot(std::move(shot)),
      _progress(settings.StuckAfter),
      _explorer(settings.Explore) {
    // Registered last, when every member the callback touches has been initialised. The callback
    // holds `this`, so the observer has to go before the object does.
    _observer = _transcript.AddObserver([this](const Transcript::Event& event) { OnEvent(event); });
}

AutoPlay::~AutoPlay() {
    // Without this the transcript would keep calling OnEvent on a destroyed object.
    _transcript.RemoveObserver(_observer);
}

void AutoPlay::Schedule(double delay, Step what, std::string name) {
    // The delay becomes a fixed moment on the unscaled clock, the same clock Poll compares with.
    // The queue is not sorted: steps due in the same frame run in the order they were added, which
    // is why a screenshot is scheduled before the tap that would change the picture.
    _pending.push_back({_scene.GetTime().UnscaledTimeExact() + delay, what, std::move(name)});
}

void AutoPlay::OnEvent(const Transcript::Event& event) {
    // A missing field reads as empty text, so the comparisons below simply fail for it. The view
    // points into the event, so whatever must outlast this call is copied into a string.
    const auto value = [&event](std::string_view key) -> std::string_view {
        const Transcript::Field* field = event.Find(key);
        return field ? field->Value : std::string_view();
    };
    // Shots and warnings are the autoplay's own; what the story did is the rest.
    if (event.Name != "shot" && event.Name != "warning") _lastEvent = event.Name;
    if (event.Name == "command") _lastCommand = value("type");
    if (event.Name == "room") _lastRoom = value("room");
    // Any state other than "started" ends the chase here; the explore event below is read the same
    // way.
    if (event.Name == "minigame") _chasing = value("state") == "started";
    if (event.Name == "timeline") {
        if (value("state") == "played")
            _timelinePausedAt.reset();
        else
            _timelinePausedAt = std::string(value("at"));
    }

    if (event.Name == "save") {
        // Kept as text, exactly as the event gives it, because it is compared for equality and put
        // into messages, not counted with.
        _savedAt =
            std::pair(std::string(value("ChapterIndex")), std::string(value("SectionIndex")));
        return;
    }
    if (event.Name == "title" && value("state") == "entered") {
        ++_titlesEntered;
        // Start is tapped at the first title, unless a section beyond chapter 0, section 0 has
        // already played. A run that began inside the story thus treats its first title as a
        // return to it, and goes on to the Continue or the ending case.
        if (!_storyPlayed && _titlesEntered == 1) {
            Schedule(_settings.TitleDelay, Step::Shot, "title");
            Schedule(_settings.TitleDelay, Step::Tap, "Button_Start");
            return;
        }
        // Back at the title with the save kept (a chapter break): the story goes on from it, as
        // a player goes on with Continue. The title is entered with Continue decided.
        if (ContinueOffered()) {
            // The save has not moved since the last Continue: Continue would play the same
            // sections and come back here, for ever.
            if (_continuedFrom && *_continuedFrom == _savedAt) {
                GoingRound();
                return;
            }
            // Remembered when the tap is scheduled, so it holds the save position this Continue
            // starts from, before later save events change `_savedAt`.
            _continuedFrom = _savedAt;
            Schedule(_settings.TitleDelay, Step::Shot, stage::Str("title", _titlesEntered));
            Schedule(_settings.TitleDelay, Step::Tap, "Button_Continue");
            return;
        }
        // Back at the title with no save: the story has been played to its end.
        _reachedEnd = true;
        // Both steps get the same delay and fall due together; the picture comes first in the
        // queue, so it is taken before Quit ends the loop in Poll. `_reachedEnd` also stops the
        // sampling there, so waiting at the last title is not taken for a stall.
        Schedule(_settings.EndDelay, Step::Shot, "end");
        Schedule(_settings.EndDelay, Step::Quit);
        return;
    }
    if (event.Name == "section") {
        const std::string chapter(value("chapter")), section(value("section"));
        _chapter = chapter;
        _section = section;
        // Chapter 0, section 0 alone does not count as the story having been played, so a title
        // entered after it for the first time still gets its Start.
        if (chapter != "0" || section != "0") _storyPlayed = true;
        // A section without a line still gets its picture, when the next one begins.
        if (_sectionShot && _shot) _shot(*_sectionShot);
        // The picture is held back until the first line, so that the section has something to
        // show. Chapter 1, section 2 gives "chapter1-section2".
        _sectionShot = "chapter" + chapter + "-section" + section;
        return;
    }
    if (event.Name == "explore") {
        _exploring = value("state") == "started";
        // The explorer compares this time with the `now` that Poll hands it, so both must come
        // from one clock.
        _explorer.OnExplore(_exploring, event.Time);
        return;
    }
    if (event.Name == "line") {
        _lastLine = value("text");
        // Reset after the first line, so the later lines of the section take no further picture.
        if (_sectionShot) {
            if (_shot) _shot(*_sectionShot);
            _sectionShot.reset();
        }
        Schedule(_settings.LineDelay, Step::Confirm);
    }
}

void AutoPlay::Poll(stage::Input& input, stage::Scene& scene) {
    const double now = scene.GetTime().UnscaledTimeExact();
    // `_sampledAt` starts at -1e300, so the first Poll samples at once; after that the looks are
    // at least SampleEvery apart.
    if (!_reachedEnd && now - _sampledAt >= _settings.SampleEvery) {
        _sampledAt = now;
        if (_progress.Stuck(now, TakeSample())) {
            _stuck = true;
            _problem = DescribeStuck();
            // A walking key still held is let go before the run ends, so that the input is not
            // left with a key down.
            _explorer.Release(input);
            scene.Quit();
            return;
        }
    }
    // In the order they were asked for; a step may ask for more (they wait for the next frame).
    std::vector<Pending> due;
    for (auto it = _pending.begin(); it != _pending.end();) {
        // The small tolerance keeps a step from slipping a whole frame when summed frame times
        // land a rounding error short of its moment. Due steps are moved out of the queue before
        // they run, so the loop below never walks a vector that a screenshot or a tap may cause to
        // grow.
        if (it->Time <= now + 1e-7) {
            due.push_back(std::move(*it));
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    // The explorer has its turn before the steps, so a Quit among them, which returns early and
    // drops the steps behind it, does not skip it.
    _explorer.Poll(input, now);
    for (Pending& step : due) {
        switch (step.What) {
            case Step::Tap:
                Tap(input, scene, step.Name);
                break;
            case Step::Confirm:
                Confirm(input, scene);
                break;
            case Step::Shot:
                if (_shot) _shot(step.Name);
                break;
            case Step::Quit:
                scene.Quit();
                return;
        }
    }
}

bool AutoPlay::ContinueOffered() const {
    UITitlePanel* title = UITitlePanel::Instance();
    // No title panel, or a title without the button, counts as no Continue. The answer holds for
    // the moment of the call, so it relies on the title having shown or hidden its button before
    // it sends the "entered" event.
    stage::Button* button = title ? title->Button_Continue.get() : nullptr;
    return button && button->Object().ActiveInHierarchy();
}

void AutoPlay::Tap(stage::Input& input, stage::Scene& scene, std::string_view objectName) {
    // The object is looked up when the tap is due, not when it was scheduled, as it may have
    // appeared or gone in between. If it cannot be found or has no screen position, a warning is
    // left and no input is sent; the run goes on, and the progress watch ends it if nothing else
    // moves.
    stage::SceneObject* object = scene.Find(objectName);
    std::optional<stage::Vec2> at = object ? stage::ScreenCenterOf(*object) : std::nullopt;
    if (!at) {
        std::string message = stage::Str("autoplay: there is no ", objectName, " to tap");
        stage::Log::Warning(message);
        Transcript::Warning(message);
        return;
    }
    TapAt(input, *at);
}

void AutoPlay::TapAt(stage::Input& input, stage::Vec2 at) {
    // Each tap gets an id of its own, shared by its down and its up, so two taps fed in the same
    // frame remain two separate touches.
    const int64_t id = _nextTapId++;
    input.Feed(stage::InputEvent::TouchDown(id, at));
    input.Feed(stage::InputEvent::TouchUp(id, at));
}

void AutoPlay::Confirm(stage::Input& input, stage::Scene& scene) {
    // A tap on the story's confirm catcher, as a player's finger, at a point where nothing lies
    // over it (a popup picture, the settings button); the space key when there is none.
    UIConfirmBlock* catcher = scene.FindBehaviour<UIConfirmBlock>();
    stage::EventSystem* events = stage::EventSystem::Current(scene);
    if (catcher && events) {
        const stage::Rect view = stage::Renderer::ViewRectOf(scene);
        constexpr stage::Vec2 kFractions[] = {
            {0.5f, 0.5f}, {0.5f, 0.85f}, {0.15f, 0.5f}, {0.85f, 0.5f}, {0.5f, 0.15f}};
        for (stage::Vec2 fraction : kFractions) {
            // The fractions are tried from the centre outwards. For a view of 1920 by 1080 that
            // starts at the origin, the first point is (960, 540) and the second (960, 918).
            const stage::Vec2 point = view.Min() + stage::Vec2::Scale(view.Size(), fraction);
            _hits.clear();
            events->RaycastAll(point, _hits);
            // The point is good only if the first hit is the catcher's own object; anything else
            // in front would receive the tap instead. When all five points are covered, the code
            // falls through to the space key.
            if (_hits.empty() || &_hits.front()->Object() != &catcher->Object()) continue;
            TapAt(input, point);
            return;
        }
    }
    const stage::Key space = stage::Key::FromName("Space");
    input.Feed(stage::InputEvent::KeyDown(space));
    input.Feed(stage::InputEvent::KeyUp(space));
}

bool ProgressWatch::Moved(const Sample& sample) const {
    // With nothing to compare against, the first sample counts as movement, so the waiting time
    // starts there and not at time zero.
    if (!_last) return true;
    if (sample.Events != _last->Events ||
        sample.Timeline.has_value() != _last->Timeline.has_value())
        return true;
    // The check above has made sure that both samples have a timeline or neither has, so the
    // earlier one can be read here. A playhead that jumps backwards counts as movement too.
    if (sample.Timeline && std::abs(*sample.Timeline - *_last->Timeline) > 1e-6) return true;
    // Positions are compared index by index, which needs equal lengths and the fixed order
    // TakeSample fills them in. A mover that appears or goes is progress in itself.
    if (sample.Movers.size() != _last->Movers.size()) return true;
    for (size_t i = 0; i < sample.Movers.size(); ++i) {
        const stage::Vec2 from = _last->Movers[i], to = sample.Movers[i];
        // The comparison is with the previous sample, not with the place of the last progress: at
        // four samples a second, a drift below about 0.0004 units a second on each axis counts as
        // standing still.
        if (std::abs(from.x - to.x) > 1e-4f || std::abs(from.y - to.y) > 1e-4f) return true;
    }
    return false;
}

bool ProgressWatch::Stuck(double now, const Sample& sample) {
    // `_last` has to be replaced after Moved has read it, or each sample would be compared with
    // itself. With a limit of 30 seconds and the last movement seen at 10, the answer turns true
    // at 40; the tiny allowance absorbs rounding in the subtraction.
    if (Moved(sample)) _lastProgress = now;
    _last = sample;
    return now - _lastProgress >= _after - 1e-9;
}

namespace {

// The chase's actors under `at`, in the order of the tree.
void CollectActors(const stage::Transform& at, std::vector<stage::Vec2>& positions) {
    for (stage::Transform* child : at.Children()) {
        // An inactive actor is left out, but the search still goes down into its children. An
        // actor switched on or off changes the count, which Moved takes as progress.
        if (PlayerActor* actor = child->Object().Get<PlayerActor>();
            actor && child->Object().ActiveInHierarchy())
            positions.push_back(actor->PlayerPos());
        CollectActors(*child, positions);
    }
}

}  // namespace

ProgressWatch::Sample AutoPlay::TakeSample() const {
    ProgressWatch::Sample sample;
    // The character, if there is one, goes in before the actors, and the actors follow in tree
    // order; Moved depends on this order staying the same between samples.
    sample.Events = _transcript.EventCount();
    if (NovelsManager* runner = NovelsManager::Instance())
        if (stage::TimelinePlayer* timeline = runner->CurrentPlayable.get())
            sample.Timeline = timeline->Time();
    if (CharacterControl* character = CharacterControl::Instance()) {
        const stage::Vec3 at = character->Object().GetTransform().Position();
        sample.Movers.push_back({at.x, at.y});
    }
    if (GameManager* game = GameManager::Instance())
        if (StoryScenePrefab* scene = game->CurrentScene.get())
            CollectActors(scene->Object().GetTransform(), sample.Movers);
    return sample;
}

std::string AutoPlay::DescribeSection(const std::string& chapterIndex,
                                      const std::string& sectionIndex) {
    std::string where = "chapter " + chapterIndex + ", section " + sectionIndex;
    const NovelsConfig* story = NovelsConfig::Instance();
    // Both indexes must be decimal text, as std::stoul throws on anything it cannot read. The
    // section's name is added only when both lie inside the loaded story; otherwise the numbers
    // stand alone.
    const size_t chapter = std::stoul(chapterIndex), section = std::stoul(sectionIndex);
    if (story && chapter < story->Chapters.size() &&
        section < story->Chapters[chapter].SectionNodes.size())
        where += " (" + story->Chapters[chapter].SectionNodes[section] + ")";
    return where;
}

void AutoPlay::GoingRound() {
    // The outcome is recorded at once, while the quit waits in the queue for EndDelay like the
    // ordinary ending. With no save event seen, the message names the title as the place the save
    // holds.
    _stuck = true;
    const std::string saved =
        _savedAt ? DescribeSection(_savedAt->first, _savedAt->second) : "the title";
    const std::string from =
        _chapter.empty() ? std::string("the story") : DescribeSection(_chapter, _section);
    _problem = stage::Str(
        "the story is going round: ", from,
        " went back to the title with the save kept (a chapter break), but the section after "
        "it in the story writes no checkpoint (it is a chapter's section 0, or there is none), "
        "so the save still holds ",
        saved,
        ", where the last Continue began; Continue would play the break again, for ever (put "
        "the break at section 0 of the chapter it opens onto); the run ends");
    Schedule(_settings.EndDelay, Step::Quit);
}

std::string AutoPlay::DescribeStuck() const {
    std::string where = "the story is stuck";
    if (!_chapter.empty()) where += " at " + DescribeSection(_chapter, _section);
    std::string waited;
    // The order of the cases matters: `_lastCommand` keeps its value after the command is over, so
    // the more specific states are asked first, and the command is blamed only when none of them
    // explains the wait.
    if (_exploring) {
        waited = "the exploration to end, with nothing left to walk to" +
                 (_lastRoom.empty() ? std::string() : " in the room " + _lastRoom);
    } else if (_chasing) {
        waited = "the chase to end";
    } else if (_lastEvent == "line") {
        // A line of 75 bytes is quoted as its first 60 followed by dots; one of exactly 60 is
        // quoted whole.
        waited = "the line \"" + _lastLine.substr(0, 60) + (_lastLine.size() > 60 ? "..." : "") +
                 "\" to go on after its confirmation";
    } else if (!_lastCommand.empty()) {
        waited = "the command " + _lastCommand + " to end";
        if (_timelinePausedAt)
            waited += ", with the story's timeline paused at " + *_timelinePausedAt + " s";
    } else {
        waited = "the story to begin";
    }
    return stage::Str(where, ": nothing moved for ", _settings.StuckAfter,
                      " s of game time (no transcript event, no timeline time, no character or "
                      "chase actor moving) while it waited for ",
                      waited, "; the run ends");
}

namespace {

// Every item and door under `at`, live or not.
void Collect(const stage::Transform& at, std::vector<SceneItem*>& items,
             std::vector<SceneLink*>& doors) {
    for (stage::Transform* child : at.Children()) {
        // Dead items and doors are gathered as well; the callers filter with Live. The object `at`
        // itself is not looked at, just what lies below it.
        if (SceneItem* item = child->Object().Get<SceneItem>()) items.push_back(item);
        if (SceneLink* door = child->Object().Get<SceneLink>()) doors.push_back(door);
        Collect(*child, items, doors);
    }
}

bool Live(const stage::Behaviour& behaviour) {
    // Both are needed: an object can be active while this one behaviour on it is switched off.
    return behaviour.Object().ActiveInHierarchy() && behaviour.Enabled();
}

float XOf(const stage::SceneObject& object) {
    return object.GetTransform().Position().x;
}

// How far from its centre the character still touches a thing, give or take: enough to tell a
// thing beyond a border from one at it.
constexpr float kReach = 0.8f;

// What one loaded room holds, gathered anew for each search. The pointers are borrowed from the
// scene and are not kept beyond it.
struct RoomContents {
    ESceneType Type = ESceneType::None;
    std::vector<SceneItem*> Items;
    std::vector<SceneLink*> Doors;
};

// The live items of a room between its borders, nearest to `x` first.
std::vector<SceneItem*> ReachableItems(const RoomContents& room, const ScenePrefabs& prefabs,
                                       float x) {
    // A room without a border on one side is open there: the limit lies so far out that no
    // ordinary position fails it.
    const float left = prefabs.Border_Left ? XOf(*prefabs.Border_Left) : -1e9f;
    const float right = prefabs.Border_Right ? XOf(*prefabs.Border_Right) : 1e9f;
    std::vector<SceneItem*> found;
    for (SceneItem* item : room.Items) {
        const float at = XOf(item->Object());
        // With borders at -5 and 5, items from -5.8 to 5.8 count as reachable.
        if (Live(*item) && at >= left - kReach && at <= right + kReach) found.push_back(item);
    }
    std::sort(found.begin(), found.end(), [x](SceneItem* a, SceneItem* b) {
        // Items at equal distance come in no particular order, as std::sort does not keep the
        // earlier one.
        return std::abs(XOf(a->Object()) - x) < std::abs(XOf(b->Object()) - x);
    });
    return found;
}

}  // namespace

AutoExplorer::AutoExplorer() : AutoExplorer(Settings{}) {}

AutoExplorer::AutoExplorer(Settings settings)
    : _settings(settings),
      _left(stage::Key::FromName("Left")),
      _right(stage::Key::FromName("Right")),
      _space(stage::Key::FromName("Space")) {}

void AutoExplorer::OnExplore(bool started, double time) {
    _exploring = started;
    // Ending an exploration leaves the key alone, since there is no input here; the next Poll sees
    // `_exploring` false and releases it.
    if (started) _walkAt = time + _settings.StartDelay;
}

stage::SceneObject* AutoExplorer::NextTarget(const CharacterControl& character,
                                             const SceneSwitchManager& switcher) const {
    std::vector<RoomContents> rooms;
    for (const auto& [type, prefabs] : switcher.SceneMap) {
        if (!prefabs) continue;
        // The reference is good until the next emplace_back. Pointers into `rooms` are taken
        // through roomOf after the loop, when the vector no longer grows.
        RoomContents& room = rooms.emplace_back();
        room.Type = type;
        Collect(prefabs->GetTransform(), room.Items, room.Doors);
    }
    const auto roomOf = [&](ESceneType type) -> RoomContents* {
        for (RoomContents& room : rooms)
            if (room.Type == type) return &room;
        return nullptr;
    };
    const auto prefabsOf = [&](ESceneType type) -> ScenePrefabs* {
        auto it = switcher.SceneMap.find(type);
        return it == switcher.SceneMap.end() ? nullptr : it->second.get();
    };
    RoomContents* here = roomOf(switcher.CurrentScene);
    ScenePrefabs* herePrefabs = prefabsOf(switcher.CurrentScene);
    if (!here || !herePrefabs) return nullptr;
    const float x = XOf(character.Object());
    // The current room is emptied before any door is considered.
    if (std::vector<SceneItem*> items = ReachableItems(*here, *herePrefabs, x); !items.empty())
        return &items.front()->Object();

    // The shortest way through the doors to a room that still holds an item: a search by rooms
    // from the current one, remembering the door each room was first reached through from here.
    std::vector<std::pair<ESceneType, SceneLink*>> frontier, next, seen;
    // Each entry pairs a room with the door to take from here, not with the door that leads into
    // that room.
    for (SceneLink* door : here->Doors)
        if (Live(*door)) frontier.emplace_back(door->TargeScene, door);
    // The current room counts as visited, so a door leading back does not send the search round in
    // circles. Since a room enters `seen` once, the search ends even when the doors form loops.
    seen.emplace_back(switcher.CurrentScene, nullptr);
    while (!frontier.empty()) {
        next.clear();
        for (auto [type, first] : frontier) {
            // When two doors lead to the same room, the one met first is kept and the other is
            // dropped.
            if (std::any_of(seen.begin(), seen.end(), [type](auto& s) { return s.first == type; }))
                continue;
            seen.emplace_back(type, first);
            RoomContents* room = roomOf(type);
            ScenePrefabs* prefabs = prefabsOf(type);
            if (!room || !prefabs) continue;
            // Only whether there is an item matters here, so the position passed for sorting is
            // arbitrary.
            if (!ReachableItems(*room, *prefabs, 0).empty()) return &first->Object();
            // The first door is handed on unchanged. If door a leads to an empty room and door b
            // leads from there to a room with an item, the result is a, the one the character can
            // walk to now.
            for (SceneLink* door : room->Doors)
                if (Live(*door)) next.emplace_back(door->TargeScene, first);
        }
        frontier.swap(next);
    }
    return nullptr;
}

void AutoExplorer::Walk(stage::Input& input, int direction) {
    // Poll asks for a direction every frame; input is sent only when it changes. A turn from left
    // to right releases Left before it presses Right, so the two are not held together.
    if (direction == _walking) return;
    if (_walking != 0) input.Feed(stage::InputEvent::KeyUp(_walking < 0 ? _left : _right));
    if (direction != 0) input.Feed(stage::InputEvent::KeyDown(direction < 0 ? _left : _right));
    _walking = direction;
}

void AutoExplorer::Poll(stage::Input& input, double now) {
    CharacterControl* character = CharacterControl::Instance();
    SceneSwitchManager* switcher = SceneSwitchManager::Instance();
    UINovelsPanel* panel = UINovelsPanel::Instance();
    // The character is the player's only while the panel shows its walking controls.
    const bool walkable = _exploring && character && switcher && panel && panel->PresenterPanel &&
                          panel->PresenterPanel->ActiveInHierarchy() &&
                          character->State == CharacterControl::EState::Move;
    if (!walkable || now < _walkAt) {
        // Also reached during the pauses and whenever the story takes the character back, so a
        // held key does not carry on into a dialogue.
        Walk(input, 0);
        return;
    }
    stage::SceneObject* target = NextTarget(*character, *switcher);
    if (!target) {
        Walk(input, 0);
        return;
    }
    const auto& touched = character->TouchSceneObjects();
    // Only the first touched object counts, so walking goes on while another thing is touched
    // ahead of the target.
    const bool atTarget = !touched.empty() && touched.front().Object == target->Id();
    if (!atTarget) {
        Walk(input, XOf(*target) > XOf(character->Object()) ? 1 : -1);
        return;
    }
    // There: an Auto item acts by itself; a door or a Confire item wants the player's yes.
    Walk(input, 0);
    SceneItem* item = target->Get<SceneItem>();
    // A target without a SceneItem is a door, as NextTarget returns nothing else.
    if (!item || item->TiggerType == ESceneTriggerType::Confire) {
        input.Feed(stage::InputEvent::KeyDown(_space));
        input.Feed(stage::InputEvent::KeyUp(_space));
    }
    // The pause applies to items that act by themselves too. Without it, the next frame would find
    // the character still touching the target and confirm again.
    _walkAt = now + _settings.ConfirmPause;
}
