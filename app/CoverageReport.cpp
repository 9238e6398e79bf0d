/*
 * Builds a run's tallies as it plays and turns them into a list of failures, a JSON text and a
 * printed summary. Log messages come in through a hook set up in the constructor, story events
 * through an observer that lives from Watch to Unwatch. Each event first brings the totals up to
 * date with the current story scene, then marks what was reached. Unwatch also closes the last
 * chapter's memory figure, so call it, and SetEnd, before asking for the results. The log counts
 * sit behind a mutex, while the other tallies have no lock.
 */
#include "app/CoverageReport.h"

#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "explore/SceneItem.h"
#include "explore/SceneSwitchManager.h"
#include "game/GameManager.h"
#include "story/NovelsConfig.h"

// Warnings and Errors count each message heard, while Messages holds one entry per distinct kind
// and text. The same error logged three times gives Errors 3 and a single entry with Count 3.
struct CoverageReport::Heard {
    std::mutex Mutex;
    std::vector<Message> Messages;
    int64_t Warnings = 0, Errors = 0;
};

namespace {

// Every item under `at`, live or not: an item that a later one brings in counts from the start.
void CollectCoverageItems(const stage::Transform& at, std::vector<std::string>& names) {
    // Depth first, a parent before its children. Names may repeat here; the caller drops the
    // repeats, so two items of one name in a scene count as one.
    for (stage::Transform* child : at.Children()) {
        if (child->Object().Get<SceneItem>()) names.push_back(child->Object().Name());
        CollectCoverageItems(*child, names);
    }
}

// Checks the object itself, then its children depth first, and stops at the first manager found.
SceneSwitchManager* FindSwitcher(const stage::Transform& at) {
    if (SceneSwitchManager* found = at.Object().Get<SceneSwitchManager>()) return found;
    for (stage::Transform* child : at.Children())
        if (SceneSwitchManager* found = FindSwitcher(*child)) return found;
    return nullptr;
}

// Asserts and exceptions are tallied as errors, so either one fails the story too.
bool IsError(stage::LogKind kind) {
    return kind == stage::LogKind::Error || kind == stage::LogKind::Assert ||
           kind == stage::LogKind::Exception;
}

std::string Plural(int64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

}  // namespace

CoverageReport::CoverageReport() : _heard(std::make_shared<Heard>()) {
    // The hook captures the shared block and not the report, so the block lives as long as the
    // hook's closure does.
    _hook = stage::Log::AddHook(
        [heard = _heard](std::string_view message, std::string_view, stage::LogKind kind) {
            // Other kinds leave before the lock is taken, so ordinary logging never waits on the
            // report.
            if (kind != stage::LogKind::Warning && !IsError(kind)) return;
            std::lock_guard lock(heard->Mutex);
            (kind == stage::LogKind::Warning ? heard->Warnings : heard->Errors) += 1;
            // The kind is part of the match: one text logged as a warning and as an error makes
            // two entries.
            for (Message& seen : heard->Messages)
                if (seen.Kind == kind && seen.Text == message) {
                    ++seen.Count;
                    return;
                }
            heard->Messages.push_back({kind, std::string(message), 1});
        });
}

CoverageReport::~CoverageReport() {
    Unwatch();
    stage::Log::RemoveHook(_hook);
}

void CoverageReport::Watch(Transcript& transcript) {
    Unwatch();
    _transcript = &transcript;
    // The observer holds a bare pointer to this report, which is why the destructor calls Unwatch.
    _observer = transcript.AddObserver([this](const Transcript::Event& event) { OnEvent(event); });
    // Only the section list starts over; items, rooms, pauses and lines carry on from an earlier
    // Watch. With no configuration loaded the list stays empty, and no section can count as
    // missed.
    _sections.clear();
    if (const NovelsConfig* story = NovelsConfig::Instance())
        for (size_t chapter = 0; chapter < story->Chapters.size(); ++chapter)
            for (size_t section = 0; section < story->Chapters[chapter].SectionNodes.size();
                 ++section)
                _sections.push_back({int32_t(chapter), int32_t(section),
                                     story->Chapters[chapter].SectionNodes[section]});
}

void CoverageReport::Unwatch() {
    // A second call ends here, so an explicit Unwatch followed by the destructor records the last
    // chapter once.
    if (!_transcript) return;
    _transcript->RemoveObserver(_observer);
    _transcript = nullptr;
    // No later "section" event will close the chapter being played, so its peak is taken here.
    if (!_chapter.empty()) _chapterPeaks.emplace_back(_chapter, PeakMemoryKiB());
    _chapter.clear();
}

std::string CoverageReport::CurrentSceneName() {
    GameManager* game = GameManager::Instance();
    StoryScenePrefab* scene = game ? game->CurrentScene.get() : nullptr;
    return scene ? scene->Object().Name() : std::string();
}

void CoverageReport::Mark(std::vector<Thing>& things, const std::string& scene,
                          std::string_view name) {
    // Things match by scene name and thing name, so a scene loaded again shares its earlier
    // entries.
    for (Thing& thing : things)
        if (thing.Scene == scene && thing.Name == name) {
            thing.Done = true;
            return;
        }
    // One the scene did not hold when it was looked at: it counts as found and done.
    things.push_back({scene, std::string(name), true});
}

void CoverageReport::LookAtScene() {
    GameManager* game = GameManager::Instance();
    StoryScenePrefab* scene = game ? game->CurrentScene.get() : nullptr;
    const stage::ObjectId id = scene ? scene->Object().Id() : stage::ObjectId{};
    if (id == _sceneSeen) return;
    // Stored even when there is no scene: the id is then the default one, and the next scene to
    // load differs from it and gets looked at.
    _sceneSeen = id;
    if (!scene) return;
    const std::string name = scene->Object().Name();
    // Adds only what is not known yet. A scene of five items loaded twice still counts five, and
    // those already done stay done.
    const auto add = [&](std::vector<Thing>& things, const std::string& thing) {
        for (const Thing& known : things)
            if (known.Scene == name && known.Name == thing) return;
        things.push_back({name, thing, false});
    };
    std::vector<std::string> items;
    CollectCoverageItems(scene->Object().GetTransform(), items);
    for (const std::string& item : items)
        add(_items, item);
    // Rooms without prefabs are left out of the total. The names must be spelled as in the "room"
    // events, or Mark would add a second entry for the same room.
    if (SceneSwitchManager* switcher = FindSwitcher(scene->Object().GetTransform()))
        for (const auto& [room, prefabs] : switcher->SceneMap)
            if (prefabs) add(_rooms, std::string(RoomName(room)));
}

void CoverageReport::OnEvent(const Transcript::Event& event) {
    const auto value = [&event](std::string_view key) -> std::string_view {
        const Transcript::Field* field = event.Find(key);
        return field ? field->Value : std::string_view();
    };
    // Runs before the event is handled, so that an item or room of a scene just loaded is listed
    // before Mark searches for it. While the scene stays the same this costs one id comparison.
    LookAtScene();
    if (event.Name == "section") {
        const std::string chapter(value("chapter"));
        // Compared before _chapter is overwritten. Sections 0/0, 0/1 and 1/0 in turn record
        // chapter 0's peak once, at the third event.
        if (!_chapter.empty() && chapter != _chapter)
            _chapterPeaks.emplace_back(_chapter, PeakMemoryKiB());
        _chapter = chapter;
        _section = value("section");
        // Event values are text, so the numbers are compared as text. The Reached test keeps the
        // frame and peak of the first entry when a section is played again.
        for (Section& section : _sections)
            if (std::to_string(section.Chapter) == _chapter &&
                std::to_string(section.Index) == _section && !section.Reached) {
                section.Reached = true;
                section.Frame = event.Frame;
                section.PeakKiB = PeakMemoryKiB();
            }
    } else if (event.Name == "item") {
        Mark(_items, CurrentSceneName(), value("name"));
    } else if (event.Name == "room") {
        Mark(_rooms, CurrentSceneName(), value("room"));
    } else if (event.Name == "line") {
        ++_lines;
    } else if (event.Name == "signal" && value("name") == "Pause") {
        // Remembered for the "paused" event: a signal and a pause both in frame 120 make a signal
        // pause, but a pause in frame 121 counts as an ordinary hold.
        _signalFrame = event.Frame;
    } else if (event.Name == "timeline" && value("state") == "paused") {
        _pauses.push_back(
            {_chapter, _section, std::string(value("at")), event.Frame == _signalFrame});
    }
}

int64_t CoverageReport::SignalPauses() const {
    int64_t count = 0;
    for (const Pause& pause : _pauses)
        count += pause.AtSignal ? 1 : 0;
    return count;
}

int64_t CoverageReport::PeakMemoryKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6));
    return 0;
}

// Worked out afresh on each call, so an error logged later, as the session closes, still counts.
// Warnings never fail a story.
std::vector<std::string> CoverageReport::Failures() const {
    std::vector<std::string> failures;
    int64_t missed = 0;
    for (const Section& section : _sections)
        missed += section.Reached ? 0 : 1;
    if (missed > 0) failures.push_back(Plural(missed, "section", "sections") + " not reached");
    int64_t errors = 0;
    {
        std::lock_guard lock(_heard->Mutex);
        errors = _heard->Errors;
    }
    if (errors > 0) failures.push_back(Plural(errors, "error", "errors") + " logged");
    if (_end.Ending == "stuck") failures.push_back(_end.Stuck);
    return failures;
}

std::string CoverageReport::Json() const {
    using nlohmann::ordered_json;
    const auto count = [](const std::vector<Thing>& things) {
        int64_t done = 0;
        for (const Thing& thing : things)
            done += thing.Done ? 1 : 0;
        return done;
    };
    const auto list = [](const std::vector<Thing>& things, const char* key, const char* done) {
        ordered_json out = ordered_json::array();
        for (const Thing& thing : things)
            out.push_back({{"scene", thing.Scene}, {key, thing.Name}, {done, thing.Done}});
        return out;
    };
    // Called before the lock below is taken: Failures locks the same mutex, which is not
    // recursive, so calling it inside that block would deadlock.
    const std::vector<std::string> failures = Failures();
    ordered_json report;
    report["result"] = failures.empty() ? "passed" : "failed";
    report["failures"] = failures;
    report["ending"] = _end.Ending;
    if (_end.Ending == "stuck") report["stuck"] = _end.Stuck;
    report["frames"] = _end.Frames;
    report["gameSeconds"] = _end.GameSeconds;
    report["wallSeconds"] = _end.WallSeconds;

    ordered_json sections = ordered_json::array();
    int64_t reached = 0;
    for (const Section& section : _sections) {
        reached += section.Reached ? 1 : 0;
        ordered_json entry = {{"chapter", section.Chapter},
                              {"section", section.Index},
                              {"path", section.Path},
                              {"reached", section.Reached}};
        // Left out for a section not reached, so that a reader does not take a zero for a real
        // frame or peak.
        if (section.Reached) {
            entry["frame"] = section.Frame;
            entry["peakKiB"] = section.PeakKiB;
        }
        sections.push_back(std::move(entry));
    }
    report["sections"] = {
        {"reached", reached}, {"total", int64_t(_sections.size())}, {"list", sections}};
    report["items"] = {{"actedOn", count(_items)},
                       {"total", int64_t(_items.size())},
                       {"list", list(_items, "name", "actedOn")}};
    report["rooms"] = {{"visited", count(_rooms)},
                       {"total", int64_t(_rooms.size())},
                       {"list", list(_rooms, "room", "visited")}};
    ordered_json pauses = ordered_json::array();
    // A pause before the first "section" event has an empty chapter and section, on which stoi
    // would throw; it is written as 0 and 0.
    for (const Pause& pause : _pauses)
        pauses.push_back({{"chapter", std::stoi(pause.Chapter.empty() ? "0" : pause.Chapter)},
                          {"section", std::stoi(pause.Section.empty() ? "0" : pause.Section)},
                          {"at", std::stod(pause.At.empty() ? "0" : pause.At)},
                          {"signal", pause.AtSignal}});
    // With three pauses, two of them made by a signal, "reached" is 2 and "holds" is 3.
    report["timelinePauses"] = {
        {"reached", SignalPauses()}, {"holds", int64_t(_pauses.size())}, {"list", pauses}};
    report["lines"] = _lines;
    {
        std::lock_guard lock(_heard->Mutex);
        report["warnings"] = _heard->Warnings;
        report["errors"] = _heard->Errors;
        ordered_json messages = ordered_json::array();
        for (const Message& message : _heard->Messages)
            messages.push_back({{"kind", std::string(stage::LogKindName(message.Kind))},
                                {"message", message.Text},
                                {"count", message.Count}});
        report["messages"] = messages;
    }
    ordered_json chapters = ordered_json::array();
    // Chapters come in the order they were left, and one left twice appears twice. The names are
    // never empty, so stoi needs no fallback here.
    for (const auto& [chapter, peak] : _chapterPeaks)
        chapters.push_back({{"chapter", std::stoi(chapter)}, {"peakKiB", peak}});
    report["peakMemoryKiB"] = {{"end", PeakMemoryKiB()}, {"chapters", chapters}};
    return report.dump(2) + "\n";
}

std::string CoverageReport::Summary() const {
    int64_t reached = 0;
    for (const Section& section : _sections)
        reached += section.Reached ? 1 : 0;
    const auto done = [](const std::vector<Thing>& things) {
        int64_t count = 0;
        for (const Thing& thing : things)
            count += thing.Done ? 1 : 0;
        return count;
    };
    // Copied out under the lock, which is released before Failures takes it again further down.
    int64_t warnings = 0, errors = 0;
    {
        std::lock_guard lock(_heard->Mutex);
        warnings = _heard->Warnings;
        errors = _heard->Errors;
    }
    std::ostringstream out;
    out << "novels: coverage: " << reached << " of " << _sections.size() << " sections reached, "
        << done(_items) << " of " << _items.size() << " items acted on, " << done(_rooms) << " of "
        << _rooms.size() << " rooms visited, "
        << Plural(SignalPauses(), "timeline pause", "timeline pauses") << " reached (held "
        << Plural(int64_t(_pauses.size()), "time", "times") << " in all), "
        << Plural(_lines, "line", "lines") << " shown, " << Plural(warnings, "warning", "warnings")
        << ", " << Plural(errors, "error", "errors") << " logged\n";
    // Each entry reads like "chapter 1 section 2 (path)", with the comma put before all but the
    // first. An empty string means nothing was missed, and the line is not printed.
    std::string missed;
    for (const Section& section : _sections)
        if (!section.Reached)
            missed += (missed.empty() ? "" : ", ") + std::string("chapter ") +
                      std::to_string(section.Chapter) + " section " +
                      std::to_string(section.Index) + " (" + section.Path + ")";
    if (!missed.empty()) out << "novels: sections not reached: " << missed << "\n";
    std::string items;
    for (const Thing& item : _items)
        if (!item.Done) items += (items.empty() ? "" : ", ") + item.Scene + "/" + item.Name;
    if (!items.empty()) out << "novels: items not acted on: " << items << "\n";
    const std::vector<std::string> failures = Failures();
    if (failures.empty()) {
        out << "novels: the story passes\n";
    } else {
        out << "novels: the story fails:";
        for (size_t i = 0; i < failures.size(); ++i)
            out << (i ? "; " : " ") << failures[i];
        out << "\n";
    }
    return out.str();
}
