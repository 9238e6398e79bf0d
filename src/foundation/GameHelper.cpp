/*
 * Creates objects from templates and removes objects and behaviours. The header's Alloc goes
 * through AllocObject or NamesConfig, which look the path up first, so an unknown path yields
 * none.
 */
#include "foundation/GameHelper.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/Template.h"

stage::SceneObject* GameHelper::AllocObject(std::string_view path) {
    // A path that names nothing is no error here: callers test for none.
    if (!stage::Assets::Find(stage::Template::AssetKind, path)) return nullptr;
    stage::Scene* scene = stage::Scene::Current();
    STAGE_ASSERT(scene, "GameHelper::Alloc(\"", path, "\") with no scene alive");
    return stage::Template::Instantiate(path, *scene);
}

bool GameHelper::NamesConfig(std::string_view path) {
    return stage::Assets::Find("config", path).has_value();
}

void GameHelper::ReportMissingRoot(std::string_view path, std::string_view type,
                                   stage::SceneObject& root) {
    // Logged before Recycle, because the message reads the root's name and the root is destroyed
    // there.
    stage::Log::Error(stage::Str("GameHelper::Alloc: the template \"", path, "\" has no ", type,
                                 " on its root object \"", root.Name(), "\"; nothing is kept"));
    Recycle(&root);
}

void GameHelper::Recycle(stage::SceneObject* object) {
    if (!object) return;
    object->GetScene().Destroy(*object);
}

void GameHelper::Recycle(stage::Behaviour* behaviour) {
    if (!behaviour) return;
    behaviour->GetScene().Destroy(*behaviour);
}

void GameHelper::RestTransform(stage::Transform& trans, stage::Transform* parent) {
    // Parenting comes first because the rotation set below is in world space: under a parent
    // turned 90 degrees, the local rotation becomes -90. Parenting afterwards with KeepLocal would
    // let the parent turn the object.
    if (parent) trans.SetParent(parent, stage::Placement::KeepLocal);
    trans.SetLocalPosition({0, 0, 0});
    trans.SetRotation(stage::Quat());
    trans.SetLocalScale({1, 1, 1});
}
