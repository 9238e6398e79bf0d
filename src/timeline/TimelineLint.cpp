/*
 * Lints the timeline wiring of scene templates, reporting faults at a pointer into the file that
 * holds them. CheckTimelines, added to the linter once, builds each template that declares a
 * timeline player, a signal receiver or a story scene and runs TemplateChecks on the built tree.
 * It then goes through the scene loads and character animations that NoteSceneLoad and
 * NoteCharaAnim put in a static list, checking animations against the scene loaded before them.
 * Those notes must therefore be made in command order and before the check runs, which empties the
 * list at its end.
 */
#include "timeline/TimelineLint.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Assets.h"
#include "engine/data/DataError.h"
#include "engine/data/Json.h"
#include "engine/data/Record.h"
#include "engine/timeline/BehaviourMethods.h"
#include "engine/timeline/SignalReceiver.h"
#include "engine/timeline/Timeline.h"
#include "engine/timeline/TimelinePlayer.h"
#include "explore/ExploreLint.h"
#include "explore/PlaySpriteAnimation.h"
#include "story/NovelsManager.h"
#include "timeline/StoryScenePrefab.h"

namespace TimelineLint {

namespace {

// The story runner's object, which the game creates and a player finds by name when it starts.
constexpr std::string_view kRunnerObject = "NovelsManager";
// The one signal the runner's own receiver reacts to: it pauses the timeline for the story.
constexpr std::string_view kRunnerSignal = NovelsManager::PauseSignal;

// The player the scene's Director points at, or null.
stage::Behaviour* DirectorOf(const StoryScenePrefab& scene) {
    return scene.Director.get();
}

// `object`'s path from the template's root, the root's name first: "Scene_Lamp/Stage/Hero".
std::string PathIn(const stage::SceneObject& root, const stage::SceneObject& object) {
    std::string path = object.Name();
    // Climbs from the object and puts each parent's name in front: "Hero", "Stage/Hero",
    // "Scene_Lamp/Stage/Hero". It ends at the root or where there is no parent, so an object
    // outside the template still gets a path, from its own topmost ancestor.
    for (const stage::SceneObject* o = &object; o != &root && o->Parent();) {
        o = o->Parent();
        path = o->Name() + "/" + path;
    }
    return path;
}

// Climbs the parents of `object` looking for `root`; the root counts as within itself.
bool IsWithin(const stage::SceneObject& root, const stage::SceneObject& object) {
    for (const stage::SceneObject* o = &object; o; o = o->Parent())
        if (o == &root) return true;
    return false;
}

// Keys such as track names are free text, so they are escaped before they become one step of a
// pointer; a "/" in a name would otherwise read as two steps.
std::string Token(std::string_view key) {
    return stage::EscapePointerToken(key);
}

// Whether `behaviour` is, or stands for, the class named `wanted`: its own class, a base it is
// declared with (STAGE_BEHAVIOUR), or an interface its record lists (STAGE_RECORD).
bool StandsFor(const stage::Behaviour& behaviour, std::string_view wanted) {
    // The behaviour's own type comes first, then its declared bases up to the end of the chain.
    for (stage::TypeId type = behaviour.Type(); type; type = type->Base)
        if (type->Name == wanted) return true;
    // Interfaces are not in the chain above, so the record of the object's dynamic class is asked
    // too. Only the bases listed directly in that record are compared, not the bases of those
    // bases.
    if (const stage::ClassInfo* info = stage::Records::Find(std::type_index(typeid(behaviour)))) {
        if (info->Name == wanted) return true;
        for (const auto& base : info->Bases)
            if (base.Name == wanted) return true;
    }
    return false;
}

// What ExposedRef<T>::Resolve would find for a T named `wanted`: the behaviour itself when it is
// one, else one on the object.
bool Provides(const stage::SceneEntity& entity, std::string_view wanted) {
    // A clip that wants a plain object is satisfied by whatever the entity is, so no behaviour has
    // to be looked for.
    if (wanted == "SceneObject") return true;
    if (entity.Behaviour && StandsFor(*entity.Behaviour, wanted)) return true;
    stage::SceneObject* object = entity.OwnerObject();
    if (!object) return false;
    // The reference may point at the object or at a different behaviour on it, so one matching
    // behaviour anywhere on the owner is enough.
    std::vector<stage::Behaviour*> behaviours = object->Behaviours();
    return std::any_of(behaviours.begin(), behaviours.end(),
                       [&](stage::Behaviour* b) { return b && StandsFor(*b, wanted); });
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names)
        out += stage::Str(out.empty() ? "" : ", ", name);
    // The result ends up inside a message such as "it has: Idle, Wave"; an empty list reads "none"
    // there rather than leaving a gap.
    return out.empty() ? "none" : out;
}

// The timeline a player would play, or null: with its errors kept from the log (lint reports
// them with the timeline's own file).
std::shared_ptr<stage::Timeline> LoadQuietly(const std::string& path) {
    // Not read afterwards: what counts is that it exists while Load runs, so it has to stay
    // declared before the call.
    stage::DataErrorCollector quiet;
    return stage::Assets::Load<stage::Timeline>(path);
}

// Which of the classes that these checks look at a template's own file declares.
class TimelineClasses : public stage::Walker {
public:
    // Class infos are compared by address, which relies on Records::Of handing out the same object
    // for a class each time. Found is set and never cleared, so each file needs a fresh walker.
    void OnRecord(const stage::ClassInfo& type, const void*) override {
        static const stage::ClassInfo* watched[] = {&stage::Records::Of<stage::TimelinePlayer>(),
                                                    &stage::Records::Of<stage::SignalReceiver>(),
                                                    &stage::Records::Of<StoryScenePrefab>()};
        if (std::find(std::begin(watched), std::end(watched), &type) != std::end(watched))
            Found = true;
    }
    bool Found = false;
};

// Checks one built template and reports to the run. It keeps references to the run, the file and
// the root, so it must not outlive any of them; CheckTimelines uses it as a temporary.
class TemplateChecks {
public:
    TemplateChecks(stage::LintRun& run, const stage::LintFile& file, stage::SceneObject& root)
        : _run(run), _file(file), _root(root) {}

    // The searches cover the whole built tree, nested templates included; WrittenAt then drops
    // what this file does not write itself and supplies the pointer that the reports are built on.
    void All() {
        for (stage::TimelinePlayer* player : AllIn<stage::TimelinePlayer>())
            if (std::optional<std::string> at = WrittenAt(*player, "TimelinePlayer"))
                Player(*player, *at);
        for (stage::SignalReceiver* receiver : AllIn<stage::SignalReceiver>())
            if (std::optional<std::string> at = WrittenAt(*receiver, "SignalReceiver"))
                Receiver(*receiver, *at);
        for (StoryScenePrefab* scene : AllIn<StoryScenePrefab>())
            if (std::optional<std::string> at = WrittenAt(*scene, "StoryScenePrefab"))
                StoryScene(*scene, *at);
    }

private:
    template <typename T>
    std::vector<T*> AllIn() {
        std::vector<T*> found;
        // The `true` takes in inactive objects as well, so a part of the scene that starts
        // switched off is checked like the rest.
        _root.GetAllInChildren<T>(found, true);
        return found;
    }

    // Where this file writes `behaviour`; none when a nested template's file does (that file is
    // checked on its own, so each fault is told once, where it is written).
    std::optional<std::string> WrittenAt(const stage::Behaviour& behaviour, std::string_view type) {
        std::string pointer = ExploreLint::PointerOf(_file, _root, behaviour.Object(), type);
        constexpr std::string_view kBehaviours = "/Behaviours/";
        // The last "/Behaviours/" is the one that counts, since objects further up the pointer may
        // bring in the same word.
        size_t at = pointer.rfind(kBehaviours);
        if (at == std::string::npos) return std::nullopt;
        std::string_view index = std::string_view(pointer).substr(at + kBehaviours.size());
        // What follows must be a bare index: "2" passes, while an empty rest or "2/Asset" means
        // the pointer does not end at a behaviour, and the behaviour is left out.
        if (index.empty() || index.find_first_not_of("0123456789") != std::string_view::npos)
            return std::nullopt;
        return pointer;
    }

    // The opening of each message, for example: TimelinePlayer on "Scene_Lamp/Timeline": with the
    // fault after it.
    std::string Who(std::string_view type, const stage::SceneObject& object) const {
        return stage::Str(type, " on \"", PathIn(_root, object), "\": ");
    }

    // Loads the player's timeline and holds it against the player's tables: tracks against
    // Bindings and SceneBindings, clip fields against ExposedReferences. `at` is the pointer of
    // the player's own record, to which the field names are added.
    void Player(stage::TimelinePlayer& player, const std::string& at) {
        const std::string who = Who("TimelinePlayer", player.Object());
        const std::string& path = player.Asset.Path();
        // No asset: one is given at run time (a PlayEvent's); a missing file is told by the
        // walk over the field already.
        if (path.empty() || !stage::Assets::Find("timeline", path)) return;
        std::shared_ptr<stage::Timeline> timeline = LoadQuietly(path);
        // Without a timeline there are no tracks or names to compare, so this one error stands for
        // the file and the checks below are skipped.
        if (!timeline) {
            _run.Error(_file, at + "/Asset",
                       stage::Str(who, "its Asset \"", path,
                                  "\" does not load as a timeline; its own errors are reported "
                                  "with its file"));
            return;
        }
        for (const auto& track : timeline->Tracks)
            if (track) Track(player, at, who, path, *track);
        ExposedNames(player, at, who, path, *timeline);
    }

    // Decides what a track is bound to, in a fixed order: an entry in Bindings, then one in
    // SceneBindings, then the error for an unbound track. Signal tracks are also checked for
    // someone who reacts to what they send.
    void Track(stage::TimelinePlayer& player, const std::string& at, const std::string& who,
               const std::string& timeline, const stage::TimelineTrack& track) {
        // Audio tracks play on the player's own object when unbound; custom clips name what they
        // use through the exposed references.
        if (track.Kind() == stage::TrackKind::Audio || track.Kind() == stage::TrackKind::Custom)
            return;
        const std::string trackName =
            stage::Str("track \"", track.Name, "\" (", track.KindName(), ") of ", timeline);
        // An entry under the track's name settles the matter even when it holds nothing: it is
        // reported here and SceneBindings is not consulted.
        if (auto bound = player.Bindings.find(track.Name); bound != player.Bindings.end()) {
            const std::string here = stage::Str(at, "/Bindings/", Token(track.Name));
            stage::SceneObject* target = bound->second.get();
            if (!target) {
                _run.Error(_file, here,
                           stage::Str(who, trackName,
                                      " is bound to nothing: give it {\"$ref\": \"Path\"} of an "
                                      "object of the template"));
                return;
            }
            // The cast is unchecked, so Kind() has to be tested first. For other kinds of track a
            // target that exists is all that is asked.
            if (track.Kind() == stage::TrackKind::Signal)
                SignalsTo(*target, here, who, trackName,
                          static_cast<const stage::SignalTrack&>(track));
            return;
        }
        if (auto named = player.SceneBindings.find(track.Name);
            named != player.SceneBindings.end()) {
            const std::string here = stage::Str(at, "/SceneBindings/", Token(track.Name));
            // Only a warning, because an object of that name may well exist in the game; the
            // template alone cannot tell.
            if (named->second != kRunnerObject) {
                _run.Warning(_file, here,
                             stage::Str(who, trackName, " is bound to \"", named->second,
                                        "\" outside the template, which lint cannot check: only \"",
                                        kRunnerObject, "\", the story runner's object, is known"));
                return;
            }
            if (track.Kind() == stage::TrackKind::Signal)
                SignalsToRunner(here, who, trackName,
                                static_cast<const stage::SignalTrack&>(track));
            return;
        }
        // The track has no entry to point at, so the error goes to the Bindings table as a whole.
        _run.Error(_file, at + "/Bindings",
                   stage::Str(who, trackName,
                              " is not bound, so its clips act on nothing: add it to Bindings "
                              "(an object of the template) or SceneBindings (\"",
                              kRunnerObject, "\")"));
    }

    // The signals of `track`, each once, in the order of their first marker.
    static std::vector<const stage::SignalMarker*> Signals(const stage::SignalTrack& track) {
        // The result points into track.Markers and the set views its strings, so neither may be
        // used once the track is gone. Markers "Pause" at 2 s, an empty one at 3 s, "Pause" at 5 s
        // and "Go" at 6 s give "Pause" at 2 s and "Go" at 6 s.
        std::vector<const stage::SignalMarker*> out;
        std::set<std::string_view> seen;
        for (const stage::SignalMarker& marker : track.Markers)
            if (!marker.Signal.empty() && seen.insert(marker.Signal).second) out.push_back(&marker);
        return out;
    }

    // The runner's object is not part of the template, so there are no receivers to look at and
    // the signal's name is compared with the one known name instead.
    void SignalsToRunner(const std::string& here, const std::string& who,
                         const std::string& trackName, const stage::SignalTrack& track) {
        for (const stage::SignalMarker* marker : Signals(track)) {
            if (marker->Signal == kRunnerSignal) continue;
            _run.Error(_file, here,
                       stage::Str(who, "the marker at ", marker->Time, " s of ", trackName,
                                  " sends \"", marker->Signal,
                                  "\" to the story runner, which "
                                  "reacts only to \"",
                                  kRunnerSignal, "\""));
        }
    }

    void SignalsTo(const stage::SceneObject& target, const std::string& here,
                   const std::string& who, const std::string& trackName,
                   const stage::SignalTrack& track) {
        // An object may carry several receivers, so they are gathered once and asked together for
        // each signal.
        std::vector<stage::SignalReceiver*> receivers;
        for (stage::Behaviour* behaviour : target.Behaviours())
            if (auto* receiver = dynamic_cast<stage::SignalReceiver*>(behaviour))
                receivers.push_back(receiver);
        for (const stage::SignalMarker* marker : Signals(track)) {
            // One receiver with at least one reaction is enough. A signal that is listed with an
            // empty list of reactions counts as not handled, since nothing would happen when it
            // arrives.
            bool reacts = std::any_of(receivers.begin(), receivers.end(), [&](auto* receiver) {
                auto found = receiver->Reactions.find(marker->Signal);
                return found != receiver->Reactions.end() && !found->second.empty();
            });
            if (reacts) continue;
            _run.Error(
                _file, here,
                stage::Str(who, "the marker at ", marker->Time, " s of ", trackName, " sends \"",
                           marker->Signal, "\" to \"", PathIn(_root, target), "\", which ",
                           receivers.empty() ? "carries no SignalReceiver"
                                             : "has no SignalReceiver reacting to it",
                           ": add a SignalReceiver with Reactions for \"", marker->Signal, "\""));
        }
    }

    // Checks the names by which clip fields reach scene objects: each must be a key of the
    // player's ExposedReferences, stand for something, and offer the class that the field wants.
    void ExposedNames(stage::TimelinePlayer& player, const std::string& at, const std::string& who,
                      const std::string& timeline, const stage::Timeline& asset) {
        std::set<std::pair<std::string, std::string>> told;
        for (const stage::ExposedUse& use : asset.ExposedNames()) {
            // Told once per name and class, not once per clip. If three clips want "Mira" as a
            // PlaySpriteAnimation and a fourth wants it as an Animator, the name is checked twice,
            // and the message names the first clip field of each pair.
            if (!told.insert({use.Name, use.Wanted}).second) continue;
            const std::string clip = stage::Str("the clip field ", use.Pointer, " (track \"",
                                                use.Track, "\") of ", timeline);
            auto entry = player.ExposedReferences.find(use.Name);
            if (entry == player.ExposedReferences.end()) {
                // The suggested entry leaves out "type" when a plain SceneObject is wanted and
                // names the class otherwise.
                _run.Error(_file, at + "/ExposedReferences",
                           stage::Str(who, clip, " names \"", use.Name,
                                      "\", which is not a key of ExposedReferences: add \"",
                                      use.Name, "\": {\"$ref\": \"Path\"",
                                      use.Wanted == "SceneObject"
                                          ? std::string()
                                          : stage::Str(", \"type\": \"", use.Wanted, "\""),
                                      "}"));
                continue;
            }
            const std::string here = stage::Str(at, "/ExposedReferences/", Token(use.Name));
            stage::SceneEntity entity = entry->second.get();
            if (!entity) {
                _run.Error(_file, here,
                           stage::Str(who, "\"", use.Name, "\" stands for nothing, but ", clip,
                                      " uses it: give it {\"$ref\": \"Path\"}"));
                continue;
            }
            if (Provides(entity, use.Wanted)) continue;
            _run.Error(_file, here,
                       stage::Str(who, "\"", use.Name, "\" stands for \"",
                                  PathIn(_root, *entity.OwnerObject()), "\", which has no ",
                                  use.Wanted, ", but ", clip, " wants one"));
        }
    }

    // Checks that method calls among the reactions have a target, and that the target's class
    // registers the method. Other kinds of reaction are passed over.
    void Receiver(stage::SignalReceiver& receiver, const std::string& at) {
        const std::string who = Who("SignalReceiver", receiver.Object());
        for (const auto& [signal, reactions] : receiver.Reactions) {
            for (size_t i = 0; i < reactions.size(); ++i) {
                // The cast gives null for a reaction of another class and for an empty slot alike,
                // so both are skipped. The index `i` still counts them, which keeps the pointer
                // below in step with the authored list.
                auto* call = dynamic_cast<stage::CallMethodReaction*>(reactions[i].get());
                if (!call) continue;
                const std::string here = stage::Str(at, "/Reactions/", Token(signal), "/", i);
                stage::Behaviour* target = call->Target.get();
                if (!target) {
                    _run.Error(_file, here + "/Target",
                               stage::Str(who, "the reaction to \"", signal,
                                          "\" calls nothing: give its Target {\"$ref\": \"Path\", "
                                          "\"type\": \"Class\"}"));
                    continue;
                }
                // A name that no class registers is told by the reaction's own check.
                if (call->Method.empty() || !stage::BehaviourMethods::AnyNamed(call->Method))
                    continue;
                // The name is known to some class by now; the question left is whether this
                // target's class has it. If not, the methods it does have are listed, which helps
                // when the Target is the wrong behaviour.
                if (stage::BehaviourMethods::Find(target->Type(), call->Method)) continue;
                std::vector<std::string> names;
                for (std::string_view name : stage::BehaviourMethods::Names(target->Type()))
                    names.emplace_back(name);
                _run.Error(_file, here + "/Method",
                           stage::Str(who, "the reaction to \"", signal, "\" calls '", call->Method,
                                      "', which ", target->Type()->Name, " (on \"",
                                      PathIn(_root, target->Object()),
                                      "\") does not register; it has: ", JoinNames(names)));
            }
        }
    }

    // Checks that the characters and the Director of a story scene are found inside the scene's
    // own template.
    void StoryScene(StoryScenePrefab& scene, const std::string& at) {
        const std::string who = Who("StoryScenePrefab", scene.Object());
        for (const auto& [key, chara] : scene.CharaMap) {
            PlaySpriteAnimation* anim = chara.get();
            // Being set is not enough: a character that lies outside this template's tree is
            // reported like a missing one.
            if (anim && IsWithin(_root, anim->Object())) continue;
            _run.Error(_file, stage::Str(at, "/CharaMap/", Token(key)),
                       stage::Str(who, "CharaMap \"", key,
                                  "\" names no PlaySpriteAnimation of the scene: give it "
                                  "{\"$ref\": \"Path\", \"type\": \"PlaySpriteAnimation\"}"));
        }
        // With a Director set, its place in the tree is all that is left to check; the search for
        // players below is for scenes that have none.
        if (stage::Behaviour* director = DirectorOf(scene)) {
            if (!IsWithin(_root, director->Object()))
                _run.Error(_file, at + "/Director",
                           stage::Str(who, "its Director is not a player of the scene"));
            return;
        }
        std::vector<stage::TimelinePlayer*> players = AllIn<stage::TimelinePlayer>();
        if (players.empty()) return;  // a scene without a timeline: a backdrop
        // The message names the first player found as the likely one to use, though the scene may
        // carry more.
        _run.Error(_file, at + "/Director",
                   stage::Str(who, "the scene carries a TimelinePlayer (on \"",
                              PathIn(_root, players.front()->Object()),
                              "\") but no Director: LoadScene hands the story runner no "
                              "timeline, so nothing plays it; give Director {\"$ref\": "
                              "\"Path\", \"type\": \"TimelinePlayer\"}"));
    }

    stage::LintRun& _run;
    const stage::LintFile& _file;
    stage::SceneObject& _root;
};

// A scene-loading or character-animation command, as lint met it.
struct SceneUse {
    // Not owned. It is the address of the file a report was made for, and CheckTimelines reads it
    // later, so the file must live until then.
    const stage::LintFile* File;
    std::string Pointer;
    std::string Scene;               // a load: the template it loads
    std::string CharaKey, AnimName;  // an animation
};

// The list shared by the two Note functions, which append, and CheckTimelines, which reads and
// clears. As a local static it is built on first use, so it does not depend on the order in which
// other statics are set up.
std::vector<SceneUse>& SceneUses() {
    static std::vector<SceneUse> uses;
    return uses;
}

// Checks one character animation against the scene it plays in: the key must be in the scene's
// CharaMap, and that character's PlaySpriteAnimation must have an animation of the given name.
// `built` comes from the caller, so the checks of one run share a Stage.
void CheckCharaAnim(stage::LintRun& run, ExploreLint::Stage& built, const SceneUse& use,
                    const std::string& scenePath) {
    const stage::LintFile* sceneFile = run.Find(scenePath);
    // A scene that does not load is told at its LoadScene and in its own file.
    if (!sceneFile || !sceneFile->Template) return;
    stage::SceneObject* root = built.Build(*sceneFile);
    // The StoryScenePrefab is looked for on the root object alone. A template that does not build
    // or has none there ends the check without a report.
    StoryScenePrefab* scene = root ? root->Get<StoryScenePrefab>() : nullptr;
    if (!scene) return;

    auto chara = scene->CharaMap.find(use.CharaKey);
    if (chara == scene->CharaMap.end()) {
        // The known keys go into the message, in the map's sorted order, so that a misspelt key is
        // easy to put right.
        std::vector<std::string> keys;
        for (const auto& entry : scene->CharaMap)
            keys.push_back(entry.first);
        run.Error(*use.File, use.Pointer + "/CharaKey",
                  stage::Str("\"", use.CharaKey, "\" is not a key of the CharaMap of ", scenePath,
                             ", the story scene loaded before it, so no character plays (its "
                             "keys: ",
                             JoinNames(keys), ")"));
        return;
    }
    PlaySpriteAnimation* anim = chara->second.get();
    if (!anim) return;  // told with the scene
    std::vector<std::string> names;
    for (const SpriteAnimationData& data : anim->Animations) {
        // The first match ends the check. The names gathered on the way are needed only if the
        // loop runs out, and then they are the complete list. An empty AnimName is not excused: it
        // too must equal a key.
        if (data.Key == use.AnimName) return;
        names.push_back(data.Key);
    }
    run.Error(*use.File, use.Pointer + "/AnimName",
              stage::Str("the PlaySpriteAnimation of \"", use.CharaKey, "\" in ", scenePath,
                         " (on \"", PathIn(*root, anim->Object()), "\") has no animation \"",
                         use.AnimName, "\" (it has: ", JoinNames(names), ")"));
}

void CheckTimelines(stage::LintRun& run) {
    // Declared outside both passes, so the Stage and what it built last until the animations have
    // been checked too.
    ExploreLint::Stage built;
    for (const stage::LintFile& file : run.Files()) {
        if (!file.Template) continue;
        // Looking through the declared data first spares building templates that have nothing to
        // check here.
        TimelineClasses classes;
        file.Template->Walk(classes);
        if (!classes.Found) continue;
        if (stage::SceneObject* root = built.Build(file)) TemplateChecks(run, file, *root).All();
    }

    // The commands of each section in their order: an animation plays in the scene of the
    // latest load before it.
    const stage::LintFile* section = nullptr;
    std::string scene;
    // For load A, animation, load B, animation, the first animation is checked against A and the
    // second against B. An animation with no load before it in its section is skipped, because the
    // scene it will meet is not known.
    for (const SceneUse& use : SceneUses()) {
        if (use.File != section) {
            // Forgets the scene at a change of file, so that a load in one section does not carry
            // over into the next. This relies on the notes of one file standing together in the
            // list.
            section = use.File;
            scene.clear();
        }
        if (!use.Scene.empty())
            scene = use.Scene;
        else if (!scene.empty())
            CheckCharaAnim(run, built, use, scene);
    }
    // The entries hold pointers to this run's files, and a later run would otherwise check the old
    // commands again.
    SceneUses().clear();
}

}  // namespace

void RegisterTemplateChecks() {
    // The initialiser of a local static runs on the first call only, so calling this again is
    // harmless. A check added twice would report each template fault twice.
    static const bool registered = [] {
        stage::Lint::AddCheck(CheckTimelines);
        return true;
    }();
    (void)registered;
}

// Only records the load. Its effect comes later, when CheckTimelines makes this template the scene
// for the animations noted after it.
void NoteSceneLoad(const stage::LintReport& report, std::string templatePath) {
    SceneUses().push_back({&report.File(), report.Pointer(), std::move(templatePath), {}, {}});
}

// No verdict is possible yet, since the scene depends on the loads noted earlier. Scene stays
// empty, which is how CheckTimelines tells an animation from a load.
void NoteCharaAnim(const stage::LintReport& report, std::string charaKey, std::string animName) {
    SceneUses().push_back(
        {&report.File(), report.Pointer(), {}, std::move(charaKey), std::move(animName)});
}

}  // namespace TimelineLint
