/*
 * Turns a key press into opening or closing the panel. The choice rests on DebugPanel's static
 * instance and not on a flag kept here, so it stays right when the panel was closed by its own
 * button.
 */
#include "debug/DebugPanelToggle.h"

#include "debug/BattleDebugPanel.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

STAGE_REGISTER(DebugPanelToggle);

DebugPanelToggle& DebugPanelToggle::Create(stage::Scene& scene) {
    stage::SceneObject& object = scene.CreateObject(ObjectName);
    scene.KeepOnLoad(object);
    return object.AddBehaviour<DebugPanelToggle>();
}

void DebugPanelToggle::Awake() {
    // Named once: the frame's test looks nothing up.
    _key = stage::Key::FromName("F1");
}

void DebugPanelToggle::Update() {
    if (!stage::Input::Of(GetScene()).KeyDown(_key)) return;
    if (!DebugPanel::HasInstance())
        BattleDebugPanel::CreateDebugPanel();
    else
        BattleDebugPanel::DestoryDebugPanel();
}
