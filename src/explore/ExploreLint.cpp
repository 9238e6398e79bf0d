/*
 * Adds exploration's content checks to lint, in two kinds. Sprite animations and items are checked
 * as plain records, while doors, rooms and characters are checked on built object trees, because
 * their references can be followed only there. For the second kind, one Stage per run builds each
 * template that declares a relevant class, and SceneChecks walks the resulting tree. A fault found
 * on a built object is mapped back to its place in the JSON by PointerOf, which retraces the
 * object's ancestors by name.
 */
#include "explore/ExploreLint.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Config.h"
#include "engine/data/Lint.h"
#include "engine/data/Template.h"
#include "explore/CharacterControl.h"
#include "explore/PlaySpriteAnimation.h"
#include "explore/SceneItem.h"
#include "explore/SceneLink.h"
#include "explore/SceneSwitchManager.h"

namespace ExploreLint {

Stage::Stage() : _scene(std::make_unique<stage::Scene>()) {
    _holder = &_scene->CreateObject("Lint");
    // Has to come before the first Build: templates are instantiated under this object, and its
    // being inactive is what keeps their behaviours from waking.
    _holder->SetActive(false);
}

// Defined here rather than in the header, where stage::Scene is only declared and the unique_ptr
// could not delete it.
Stage::~Stage() = default;

stage::SceneObject* Stage::Build(const stage::LintFile& file) {
    // The cache is keyed by the file's address, so a LintFile must stay where it is for as long as
    // this Stage is used.
    if (auto built = _built.find(&file); built != _built.end()) return built->second;
    // Through the game's own loader, which gives nothing for a file with errors (lint has
    // reported them; reported again here, they are the same errors and are said once).
    stage::SceneObject* root = nullptr;
    if (file.Template)
        if (std::shared_ptr<stage::Template> loaded = stage::Template::Load(file.Path))
            root = loaded->Instantiate(*_scene, _holder);
    // A null root is stored as well, so a file that failed to load is not tried again.
    _built.emplace(&file, root);
    return root;
}

namespace {

// The name a template node gives its object: its own, else a nested template's file name.
std::string NodeName(const stage::Json& node) {
    // PointerOf compares this result with the names of built objects, so these rules must stay in
    // step with the naming done when a template is instantiated.
    if (auto name = node.find("Name"); name != node.end() && name->is_string())
        return name->get<std::string>();
    if (auto nested = node.find("$template"); nested != node.end() && nested->is_string()) {
        std::string path = nested->get<std::string>();
        // "Rooms/Door" gives "Door"; a path without a slash is used whole.
        size_t slash = path.rfind('/');
        return slash == std::string::npos ? path : path.substr(slash + 1);
    }
    return "Object";
}

}  // namespace

std::string PointerOf(const stage::LintFile& file, const stage::SceneObject& root,
                      const stage::SceneObject& object, std::string_view type) {
    // The ancestors are gathered from the object upwards and then reversed to be followed from the
    // top. The root is left out because the walk begins at "/Root"; for the root itself the chain
    // is empty.
    std::vector<const stage::SceneObject*> chain;
    for (const stage::SceneObject* o = &object; o && o != &root; o = o->Parent())
        chain.push_back(o);
    std::reverse(chain.begin(), chain.end());

    // These errors are not passed on. A file that cannot be read, or has no Root, gives an empty
    // pointer.
    std::vector<stage::DataError> errors;
    std::optional<stage::Json> document = stage::ReadJsonFile(file.File, errors);
    if (!document || !document->contains("Root")) return "";
    const stage::Json* node = &document->at("Root");
    std::string pointer = "/Root";
    for (const stage::SceneObject* step : chain) {
        // Each step goes one level down by name. For a chain Kitchen, Door, where Kitchen is child
        // 0 of the root and Door is child 2 of Kitchen, the pointer grows to
        // "/Root/Children/0/Children/2".
        auto children = node->find("Children");
        if (children == node->end() || !children->is_array()) return pointer;
        const stage::Json* found = nullptr;
        for (size_t i = 0; i < children->size() && !found; ++i)
            if (NodeName((*children)[i]) == step->Name()) {
                found = &(*children)[i];
                pointer += stage::Str("/Children/", i);
            }
        // No child of that name is written here, so the walk ends at the last ancestor found,
        // without looking for the behaviour.
        if (!found) return pointer;
        node = found;
    }
    if (type.empty()) return pointer;
    // With a type given, the first behaviour whose "$type" equals it extends the pointer, for
    // example to "/Root/Children/2/Behaviours/1". Without a match the pointer stays at the object.
    if (auto behaviours = node->find("Behaviours"); behaviours != node->end()) {
        for (size_t i = 0; i < behaviours->size(); ++i) {
            auto named = (*behaviours)[i].find("$type");
            if (named != (*behaviours)[i].end() && named->is_string() && *named == type)
                return stage::Str(pointer, "/Behaviours/", i);
        }
    }
    return pointer;
}

namespace {

// Whether the runner's own loader gives the section; its own errors are reported with its file.
bool LoadsAsSection(const std::string& path) {
    // Not read afterwards: the answer depends only on whether Load returns null.
    stage::DataErrorCollector quiet;
    return stage::ConfigAssets::Load<Novels::NovelsSectionData>(path) != nullptr;
}

// An error at a field below the record being checked ("Animations/2/Key").
void ErrorAt(stage::LintReport& report, std::string_view below, std::string message) {
    // With the record at "/Root/Behaviours/0", the example above is reported at
    // "/Root/Behaviours/0/Animations/2/Key".
    report.Run().Error(report.File(), stage::Str(report.Pointer(), "/", below), std::move(message));
}

// Missing sprites do not end the check of an entry, so one animation can be reported both for its
// Sprites and for its Key.
void CheckAnimations(const PlaySpriteAnimation& anim, stage::LintReport& report) {
    for (size_t i = 0; i < anim.Animations.size(); ++i) {
        const SpriteAnimationData& data = anim.Animations[i];
        if (data.Sprites.empty())
            ErrorAt(report, stage::Str("Animations/", i, "/Sprites"),
                    "an animation with no sprites shows nothing when it plays");
        if (data.Key.empty()) {
            ErrorAt(report, stage::Str("Animations/", i, "/Key"),
                    "an animation with no Key cannot be played");
            // Entries without a key skip the comparison below; otherwise two of them would also be
            // reported as duplicates of each other.
            continue;
        }
        // Only earlier entries are compared, since Play takes the first match and the later entry
        // is the unreachable one. Keys a, b, a, a give one error at 2 and one at 3, both naming 0.
        for (size_t j = 0; j < i; ++j)
            if (anim.Animations[j].Key == data.Key) {
                ErrorAt(report, stage::Str("Animations/", i, "/Key"),
                        stage::Str("\"", data.Key, "\" is also the key of animation ", j,
                                   "; only the first of them can be played"));
                break;
            }
    }
}

void CheckItem(const SceneItem& item, stage::LintReport& report) {
    const std::string& path = item.TriggerPlot.Path();
    if (path.empty()) {
        report.Error("TriggerPlot", "an item with no TriggerPlot runs no section");
        return;
    }
    // A path that names no file is reported by the asset check already.
    if (!stage::Assets::Find("config", path)) return;
    // Reached only for a path that is set and names a file, so each faulty TriggerPlot gets a
    // single message from this function.
    if (!LoadsAsSection(path))
        report.Error("TriggerPlot", stage::Str("\"", path,
                                               "\" does not load as a NovelsSectionData; its own "
                                               "errors are reported with its file"));
}

// Which of the classes whose fields point into the scene a template's own file declares.
class ExploreClasses : public stage::Walker {
public:
    void OnRecord(const stage::ClassInfo& type, const void*) override {
        // Compared by address, so a record counts only when its class is exactly one of these
        // four.
        static const stage::ClassInfo* watched[] = {
            &stage::Records::Of<SceneSwitchManager>(), &stage::Records::Of<SceneLink>(),
            &stage::Records::Of<ScenePrefabs>(), &stage::Records::Of<CharacterControl>()};
        if (std::find(std::begin(watched), std::end(watched), &type) != std::end(watched))
            Found = true;
    }
    bool Found = false;
};

template <typename T>
std::vector<T*> AllIn(stage::SceneObject& root) {
    std::vector<T*> found;
    root.GetAllInChildren<T>(found, true);
    return found;
}

// Runs the checks on one built tree. It keeps references only, so the run, the file and the tree
// must outlive it. The three passes do not depend on each other and can run in any order.
class SceneChecks {
public:
    SceneChecks(stage::LintRun& run, const stage::LintFile& file, stage::SceneObject& root)
        : _run(run), _file(file), _root(root) {}

    void Doors() {
        std::vector<SceneSwitchManager*> switchers = AllIn<SceneSwitchManager>(_root);
        for (SceneLink* door : AllIn<SceneLink>(_root)) {
            if (!door->TargeLink)
                Error(*door, "SceneLink", "TargeLink",
                      "a door with no TargeLink has nowhere to take the character");
            if (!door->ImageSwitch_Link)
                Error(*door, "SceneLink", "ImageSwitch_Link",
                      "a door with no ImageSwitch_Link shows no picture opening and closing");
            // A door written apart from its scene (a nested template of its own) is checked
            // with the scene that holds it.
            if (switchers.empty()) continue;
            // One switcher with the key is enough. A key whose entry is null also counts as known
            // here, because Rooms reports that entry.
            bool known = std::any_of(switchers.begin(), switchers.end(), [&](auto* switcher) {
                return switcher->SceneMap.contains(door->TargeScene);
            });
            if (!known)
                Error(*door, "SceneLink", "TargeScene",
                      stage::Str("room ", RoomName(door->TargeScene),
                                 " is not a key of the scene's SceneMap"));
        }
    }

    void Rooms() {
        for (SceneSwitchManager* switcher : AllIn<SceneSwitchManager>(_root)) {
            for (const auto& [type, entry] : switcher->SceneMap) {
                ScenePrefabs* room = entry.get();
                // There is no room object to attach the error to, so it goes to the switcher's map
                // entry, and the field checks below, which dereference the room, are skipped.
                if (!room) {
                    Error(*switcher, "SceneSwitchManager", stage::Str("SceneMap/", RoomName(type)),
                          "names no room");
                    continue;
                }
                // What the room lacks, and what goes wrong without it.
                const std::pair<bool, const char*> needs[] = {
                    {bool(room->CV_Cam), "CV_Cam"},
                    {bool(room->Border_Left), "Border_Left"},
                    {bool(room->Border_Right), "Border_Right"}};
                // Each missing field gets its own error: a room without either border gives two.
                for (const auto& [present, field] : needs) {
                    if (present) continue;
                    // The field is compared as a string_view so that the text decides, not the
                    // pointer, which picks the wording for the camera or for a border.
                    Error(*room, "ScenePrefabs", field,
                          stage::Str("room ", RoomName(type), " of SceneMap has no ", field,
                                     field == std::string_view("CV_Cam")
                                         ? ": its view cannot be made live"
                                         : ": the character's walk there has no bound"));
                }
            }
        }
    }

    void Characters() {
        for (CharacterControl* character : AllIn<CharacterControl>(_root)) {
            PlaySpriteAnimation* anim = character->Anim.get();
            // Without an Anim there is no list to look the names up in.
            if (!anim) continue;
            // The names the character plays, with the defaults an empty name stands for.
            const std::pair<const char*, std::string> names[] = {
                {"MoveAnim", character->MoveAnim.empty() ? "move" : character->MoveAnim},
                {"MoveIdle", character->MoveIdle.empty() ? "idle" : character->MoveIdle}};
            // An empty field is checked under its default but reported at the field itself: an
            // empty MoveAnim with no "move" animation is an error at MoveAnim.
            for (const auto& [field, name] : names) {
                bool known = std::any_of(anim->Animations.begin(), anim->Animations.end(),
                                         [&](const auto& data) { return data.Key == name; });
                if (!known)
                    Error(*character, "CharacterControl", field,
                          stage::Str("its Anim (on \"", anim->Object().Name(),
                                     "\") has no animation \"", name, "\""));
            }
        }
    }

private:
    void Error(stage::Behaviour& behaviour, std::string_view type, std::string_view field,
               std::string message) {
        // For an object from a nested template the pointer may stop at an ancestor; the object's
        // name in the message still tells which one is meant.
        std::string pointer = PointerOf(_file, _root, behaviour.Object(), type);
        _run.Error(_file, stage::Str(pointer, "/", field),
                   stage::Str(type, " on \"", behaviour.Object().Name(), "\": ", message));
    }

    stage::LintRun& _run;
    const stage::LintFile& _file;
    stage::SceneObject& _root;
};

}  // namespace

void RegisterExploreLintChecks() {
    // The initializer of a local static runs once, so later calls add nothing. The returned value
    // serves only to give the static something to hold.
    static const bool registered = [] {
        stage::Lint::AddRecordCheck<PlaySpriteAnimation>(CheckAnimations);
        stage::Lint::AddRecordCheck<SceneItem>(CheckItem);
        stage::Lint::AddCheck([](stage::LintRun& run) {
            // Shared by all files of the run and destroyed with its scene when the check ends, so
            // no built object may be kept beyond it.
            Stage built;
            for (const stage::LintFile& file : run.Files()) {
                if (!file.Template) continue;
                ExploreClasses classes;
                file.Template->Walk(classes);
                // Templates that declare none of the watched classes are not built at all.
                if (!classes.Found) continue;
                stage::SceneObject* root = built.Build(file);
                if (!root) continue;
                SceneChecks checks(run, file, *root);
                checks.Doors();
                checks.Rooms();
                checks.Characters();
            }
        });
        return true;
    }();
    (void)registered;
}

}  // namespace ExploreLint
