/*
 * Checks the chase's authored data: the tuning file on its own, then each template whose file
 * writes a chase behaviour. For a template two views are joined: a walk over the file's records
 * gives the pointers to report at, and an instantiated copy gives the behaviours that can be asked
 * about their references. The two are paired by index, so the reported places depend on both
 * listing behaviours in the same order. One scratch scene serves all the templates of a run.
 */
#include "minigame/MiniGameLint.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Json.h"
#include "engine/data/Lint.h"
#include "engine/data/Template.h"
#include "minigame/MiniGameData.h"
#include "minigame/MiniGameManager.h"
#include "minigame/PlayerActor.h"

namespace MiniGameLint {

namespace {

// Where a template's file writes each chase behaviour, in the order the built tree lists them.
class ChaseRecords : public stage::Walker {
public:
    // Types are told apart by the address of their ClassInfo, so a record counts only when its
    // type is exactly one of these two.
    void OnRecord(const stage::ClassInfo& type, const void*) override {
        if (&type == &stage::Records::Of<MiniGameManager>()) Managers.push_back(Pointer());
        if (&type == &stage::Records::Of<PlayerActor>()) Actors.push_back(Pointer());
    }
    std::vector<std::string> Managers, Actors;
};

// The pointer of the i-th behaviour of a kind; the file's root when the built tree and the file
// disagree (a behaviour that comes from a nested template).
const std::string& PointerAt(const std::vector<std::string>& pointers, size_t i) {
    // Static because a reference to it is returned and must outlive the call.
    static const std::string root = "/Root";
    return i < pointers.size() ? pointers[i] : root;
}

template <typename T>
std::vector<T*> AllIn(stage::SceneObject& root) {
    std::vector<T*> found;
    root.GetAllInChildren<T>(found, true);
    return found;
}

void CheckData(stage::LintRun& run, const stage::LintFile& file) {
    if (file.TypeName != "MiniGameData") {
        run.Error(file, "/$type",
                  stage::Str("\"", MiniGameData::Path,
                             "\" is the chase's tuning: its $type must "
                             "be MiniGameData"));
        return;
    }
    std::vector<stage::DataError> errors;
    std::optional<stage::Json> document = stage::ReadJsonFile(file.File, errors);
    if (!document || !document->is_object()) return;  // reported with the file
    // Only presence is tested: a field written as 0 passes, and each one left out gives an error
    // of its own.
    for (const stage::FieldInfo& field : stage::Records::Of<MiniGameData>().Fields)
        if (!document->contains(field.Name))
            run.Error(file, "",
                      stage::Str("MiniGameData has no \"", field.Name,
                                 "\": every field of the chase's tuning is written, so that none "
                                 "is 0 by accident"));
}

// A template's chase behaviours, built as the game builds them, under an inactive object of a
// scene of lint's own so that nothing wakes.
void CheckScene(stage::LintRun& run, const stage::LintFile& file, stage::Scene& scene,
                stage::SceneObject& holder, const ChaseRecords& records, bool hasData) {
    // Through the game's own loader, which gives nothing for a file with errors (lint has
    // reported them with the file).
    std::shared_ptr<stage::Template> loaded = stage::Template::Load(file.Path);
    stage::SceneObject* root = loaded ? loaded->Instantiate(scene, &holder) : nullptr;
    if (!root) return;
    std::vector<MiniGameManager*> managers = AllIn<MiniGameManager>(*root);
    for (size_t i = 0; i < managers.size(); ++i) {
        const std::string& at = PointerAt(records.Managers, i);
        const MiniGameManager& manager = *managers[i];
        // Pairs each reference with its field name, so that the error lands on the field itself:
        // the manager's pointer followed by "/_controller", for example.
        const std::pair<bool, const char*> needs[] = {{manager.HasController(), "_controller"},
                                                      {manager.HasMainActor(), "_mainActor"},
                                                      {manager.HasSecondActor(), "_secondActor"}};
        for (const auto& [present, field] : needs)
            if (!present)
                run.Error(file, stage::Str(at, "/", field),
                          stage::Str("MiniGameManager on \"", manager.Object().Name(), "\" has no ",
                                     field, ": the chase cannot run without it"));
        // Asked per manager, so a missing tuning file is reported at each manager found and goes
        // unmentioned when there is none. A file of the wrong $type still counts as present here,
        // since CheckData has reported it.
        if (!hasData)
            run.Error(file, at,
                      stage::Str("MiniGameManager on \"", manager.Object().Name(), "\" reads \"",
                                 MiniGameData::Path, "\", and there is no such file"));
    }
    std::vector<PlayerActor*> actors = AllIn<PlayerActor>(*root);
    for (size_t i = 0; i < actors.size(); ++i)
        if (!actors[i]->HasRigidbody())
            run.Error(file, stage::Str(PointerAt(records.Actors, i), "/_rigid"),
                      stage::Str("PlayerActor on \"", actors[i]->Object().Name(),
                                 "\" has no _rigid: the chase's velocities would move nothing"));
    // The scene is shared with the templates still to come, so this copy is removed before the
    // next is built. The pointers gathered above must not be used after this.
    scene.Destroy(*root);
}

void CheckChase(stage::LintRun& run) {
    const stage::LintFile* data = run.Find(MiniGameData::Path);
    if (data) CheckData(run, *data);

    std::unique_ptr<stage::Scene> scene;
    stage::SceneObject* holder = nullptr;
    for (const stage::LintFile& file : run.Files()) {
        if (!file.Template) continue;
        ChaseRecords records;
        file.Template->Walk(records);
        if (records.Managers.empty() && records.Actors.empty()) continue;
        // Made for the first template that needs it, so a run without chase behaviours builds no
        // scene. The holder is made inactive before anything is put under it.
        if (!scene) {
            scene = std::make_unique<stage::Scene>();
            holder = &scene->CreateObject("Lint");
            holder->SetActive(false);
        }
        CheckScene(run, file, *scene, *holder, records, data != nullptr);
    }
}

}  // namespace

void RegisterMiniGameLintChecks() {
    // The initializer of a function-local static runs once, so later calls add no second check.
    static const bool registered = [] {
        stage::Lint::AddCheck(CheckChase);
        return true;
    }();
    (void)registered;
}

}  // namespace MiniGameLint
