#pragma once

#include "engine/core/Behaviour.h"
#include "engine/data/Record.h"
#include "engine/input/Input.h"

// Where a developer opens the debug panel from: the F1 key opens it (BattleDebugPanel::
// CreateDebugPanel) when there is none and closes it otherwise. The game puts one in the scene,
// on an object kept across scene loads, only when it runs with --debug; without it nothing opens
// the panel.
class DebugPanelToggle : public stage::Behaviour {
    STAGE_BEHAVIOUR(DebugPanelToggle, stage::Behaviour)
public:
    static constexpr const char* ObjectName = "DebugPanelToggle";

    // The toggle on an object of its own at the scene root, kept across scene loads.
    static DebugPanelToggle& Create(stage::Scene& scene);

    STAGE_RECORD(DebugPanelToggle) {
        STAGE_ABOUT("opens and closes the debug panel with the F1 key (only with --debug)");
    }

protected:
    void Awake() override;
    void Update() override;

private:
    stage::Key _key;
};
