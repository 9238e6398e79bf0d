/*
 * Runs the story commands that replace, continue and remove the current timeline, and lints the
 * references authored in them. PlayTimeline and ClearTimeLine work through the CurrentPlayable of
 * NovelsManager, while PlayEvent hands its asset to the Director of the current story scene; both
 * play commands continue through ContineTimeLine and then await OverCheck. Lint has two phases:
 * record checks queue each reference in one static list, and a later check resolves the queue
 * against the files and empties it.
 */
#include "story/TimelineCommands.h"

#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/data/Assets.h"
#include "engine/data/CloneObject.h"
#include "engine/data/Lint.h"
#include "explore/ExploreLint.h"
#include "foundation/GameHelper.h"
#include "foundation/RequireInstance.h"
#include "game/GameManager.h"
#include "story/NovelsManager.h"
#include "timeline/StoryScenePrefab.h"

STAGE_REGISTER(TemplatePlayableRef);
STAGE_REGISTER(PlayTimeline);
STAGE_REGISTER(PlayEvent);
STAGE_REGISTER(ClearTimeLine);

namespace {

// The object at `path` below `root`: "" or "." for the root itself.
stage::SceneObject* ObjectAt(stage::SceneObject& root, const std::string& path) {
    if (path.empty() || path == ".") return &root;
    stage::Transform* found = root.GetTransform().Find(path);
    return found ? &found->Object() : nullptr;
}

// Names a reference for error texts: Template EventScene/Scene_Lamp with Path Timeline reads
// "EventScene/Scene_Lamp" at "Timeline", and an empty Path drops the second part.
std::string Describe(const TemplatePlayableRef& ref) {
    return stage::Str("\"", ref.Template.Path(), "\"",
                      ref.Path.empty() ? std::string() : stage::Str(" at \"", ref.Path, "\""));
}

}  // namespace

stage::TimelinePlayer* TemplatePlayableRef::Instantiate(stage::Scene& scene,
                                                        std::string& error) const {
    std::shared_ptr<stage::Template> authored = Template.Shared();
    if (!authored) {
        error = stage::Str("the template \"", Template.Path(), "\" does not load");
        return nullptr;
    }

    // The whole template, built under an inactive holder so that none of it wakes: only the
    // copy of the one object lives on.
    stage::SceneObject& holder = scene.CreateObject("TemplatePlayableRef");
    // Must come before the template is instantiated below the holder; in the other order its
    // objects would start out active.
    holder.SetActive(false);
    stage::SceneObject* root = authored->Instantiate(scene, &holder);
    // Null both when the template gave no root and when the path finds nothing, so the chain below
    // tests root first to tell the two errors apart.
    stage::SceneObject* original = root ? ObjectAt(*root, Path) : nullptr;
    stage::TimelinePlayer* player = nullptr;
    if (!root)
        error = stage::Str("the template \"", Template.Path(), "\" does not load");
    else if (!original)
        error = stage::Str("the template \"", Template.Path(), "\" has no object \"", Path, "\"");
    else if (!original->Get<stage::TimelinePlayer>())
        error = stage::Str("the object ", Describe(*this), " carries no TimelinePlayer");
    else {
        // The original sits below the holder, so it has to be cloned before the holder is
        // destroyed, and the player returned is the clone's.
        stage::SceneObject& copy = stage::CloneObject(*original);
        StoryScenePrefab::BindRunner(copy);
        player = copy.Get<stage::TimelinePlayer>();
    }
    // Success and failure both pass here once the holder exists, so a failed reference leaves no
    // half-built template behind.
    scene.Destroy(holder);
    return player;
}

// Builds a new set on each call, so two commands left at their default do not share one condition
// object.
std::shared_ptr<OverConditionSet> PlayableOverSet() {
    auto set = std::make_shared<OverConditionSet>();
    set->OverCheck.push_back(std::make_shared<Novels::PlayableOver>());
    return set;
}

stage::Routine PlayTimeline::Run() const {
    NovelsManager* runner = RequireInstance<NovelsManager>("PlayTimeline");
    // Without a manager the command ends here and OverCheck is not awaited.
    if (!runner) co_return;

    if (Playable.IsSet()) {
        if (stage::TimelinePlayer* current = runner->CurrentPlayable.get())
            GameHelper::Recycle(&current->Object());
        // Cleared before the new copy is attempted, so the early return on failure leaves no
        // current timeline instead of a reference to the recycled one.
        runner->CurrentPlayable = nullptr;
        std::string error;
        stage::TimelinePlayer* copy = Playable.Instantiate(runner->GetScene(), error);
        if (!copy) {
            stage::Log::Error(stage::Str("PlayTimeline: ", error,
                                         "; no timeline is current and the story goes on"));
            co_return;
        }
        runner->CurrentPlayable = copy;
    }
    // A new copy is continued only with IsAwakePlay; with no template the flag does not matter and
    // the current timeline continues.
    if (!Playable.IsSet() || IsAwakePlay) runner->ContineTimeLine();
    // A null OverCheck means no wait: the command ends right after starting the timeline.
    if (OverCheck) co_await OverCheck->Run();
}

stage::Routine PlayEvent::Run() const {
    if (!Asset.Empty()) {
        GameManager* game = RequireInstance<GameManager>("PlayEvent");
        // Each pointer is null when the one before it is, so the tests below report the first
        // missing link: scene, then player, then asset.
        StoryScenePrefab* storyScene = game ? game->CurrentScene.get() : nullptr;
        stage::TimelinePlayer* director = storyScene ? storyScene->Director.get() : nullptr;
        std::shared_ptr<stage::Timeline> timeline = Asset.Shared();
        std::string problem;
        if (!storyScene)
            problem = "there is no story scene to play it on (a LoadScene comes first)";
        else if (!director)
            problem = stage::Str("the story scene '", storyScene->Object().Name(),
                                 "' has no timeline player (its StoryScenePrefab's Director)");
        else if (!timeline)
            problem = "it does not load as a timeline";
        if (!problem.empty()) {
            stage::Log::Error(stage::Str("PlayEvent of the timeline \"", Asset.Path(),
                                         "\": ", problem, "; the command ends"));
            // Leaves before SetAsset, so the player keeps the timeline it had, and OverCheck is
            // skipped.
            co_return;
        }
        director->SetAsset(timeline);
    }
    // The manager is needed only for continuing; if it is missing, OverCheck is still awaited,
    // unlike in PlayTimeline.
    if (Asset.Empty() || IsAwakePlay)
        if (NovelsManager* runner = RequireInstance<NovelsManager>("PlayEvent"))
            runner->ContineTimeLine();
    if (OverCheck) co_await OverCheck->Run();
}

stage::Routine ClearTimeLine::Run() const {
    if (NovelsManager* runner = RequireInstance<NovelsManager>("ClearTimeLine"))
        if (stage::TimelinePlayer* current = runner->CurrentPlayable.get()) {
            // The scene is read from the player, so this call comes before the player's object is
            // recycled.
            stage::Assets::ReleaseUnusedAfterFrame(current->GetScene());
            GameHelper::Recycle(&current->Object());
        }
    co_return;
}

namespace {

// A timeline command's reference met by lint, checked once every file has been read.
struct TimelineUse {
    // Borrowed, so the file must stay alive until the queue is checked.
    const stage::LintFile* File;
    // Where the command sits in its file; the checks append the field to it, such as
    // /Playable/Template.
    std::string Pointer;
    TemplatePlayableRef Playable;  // a PlayTimeline's
    // Empty for a PlayTimeline, which is how the check tells the two kinds apart.
    std::string Asset;             // a PlayEvent's
};

std::vector<TimelineUse>& TimelineUses() {
    static std::vector<TimelineUse> uses;
    return uses;
}

void CheckPlayable(stage::LintRun& run, ExploreLint::Stage& built, const TimelineUse& use) {
    const TemplatePlayableRef& playable = use.Playable;
    const std::string at = use.Pointer + "/Playable";
    if (!playable.IsSet()) {
        // A Path alone is a mistake, but with both empty the command validly continues the current
        // timeline.
        if (!playable.Path.empty())
            run.Error(*use.File, at + "/Template",
                      stage::Str("a Path (\"", playable.Path,
                                 "\") but no Template: name the template that holds the player"));
        return;
    }
    // A path that names no file is reported where the field is read.
    const stage::LintFile* file = run.Find(playable.Template.Path());
    if (!file) return;
    if (file->TypeName != "Template") {
        run.Error(*use.File, at + "/Template",
                  stage::Str("\"", playable.Template.Path(),
                             "\" is not a template: Playable names a timeline player inside one"));
        return;
    }
    stage::SceneObject* root = built.Build(*file);
    if (!root) return;  // its own errors are reported with its file
    // Resolves the path with the same function as Instantiate, so lint and the running command
    // agree on what "" and "." mean.
    stage::SceneObject* object = ObjectAt(*root, playable.Path);
    if (!object)
        run.Error(*use.File, at + "/Path",
                  stage::Str("the template \"", playable.Template.Path(), "\" has no object \"",
                             playable.Path, "\""));
    else if (!object->Get<stage::TimelinePlayer>())
        run.Error(*use.File, at + "/Path",
                  stage::Str("the object ", Describe(playable),
                             " carries no TimelinePlayer: PlayTimeline plays a copy of it"));
}

void CheckAsset(stage::LintRun& run, const TimelineUse& use) {
    const stage::LintFile* file = run.Find(use.Asset);
    if (!file || file->TypeName == "Timeline") return;  // none: reported where the field is read
    run.Error(*use.File, use.Pointer + "/Asset",
              stage::Str("\"", use.Asset, "\" is a ", file->TypeName,
                         ", not a timeline: PlayEvent gives it to the story scene's player"));
}

void CheckTimelineUses(stage::LintRun& run) {
    ExploreLint::Stage built;
    for (const TimelineUse& use : TimelineUses()) {
        if (!use.Asset.empty())
            CheckAsset(run, use);
        else
            CheckPlayable(run, built, use);
    }
    // The list is static, so uses left in it would be checked again by a later run, through file
    // pointers of this one.
    TimelineUses().clear();
}

}  // namespace

void RegisterTimelineCommandLintChecks() {
    // The static's initializer runs once; registering twice would queue each use twice and repeat
    // its errors.
    static const bool registered = [] {
        stage::Lint::AddRecordCheck<PlayTimeline>(
            [](const PlayTimeline& play, stage::LintReport& report) {
                TimelineUses().push_back({&report.File(), report.Pointer(), play.Playable, {}});
            });
        stage::Lint::AddRecordCheck<PlayEvent>(
            [](const PlayEvent& play, stage::LintReport& report) {
                // An empty asset is valid and means play on, so there is nothing to check.
                if (play.Asset.Path().empty()) return;
                TimelineUses().push_back({&report.File(), report.Pointer(), {}, play.Asset.Path()});
            });
        stage::Lint::AddCheck(CheckTimelineUses);
        return true;
    }();
    (void)registered;
}
