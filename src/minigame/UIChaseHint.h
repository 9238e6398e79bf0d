#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/input/Input.h"
#include "engine/ui/GroupAlpha.h"

// The line on screen that tells the player the truth about the chase: it plays by itself (the
// keyboard controller's events reach nothing), so a player who reaches it and tries the keys is
// told to watch instead of wondering. On an object of the story panel that stays active, with
// Group on a child that it shows and hides: shown while a chase runs (MiniGameManager::InMiniGame,
// the finish not reached), at full strength for its first StaySeconds, then settled to
// SettledAlpha; a press of the chase's keys (the arrows, A, D) or a tap brings it back to full
// strength for StaySeconds, so the keys answer with what is true. Fades run on unscaled time.
class UIChaseHint : public stage::Behaviour {
    STAGE_BEHAVIOUR(UIChaseHint, stage::Behaviour)

public:
    // The plate and its line, shown while the chase runs.
    stage::Ref<stage::GroupAlpha> Group;
    // Seconds at full strength when the chase starts or a key or a tap asks.
    float StaySeconds = 4;
    // Its alpha once settled, 0..1.
    float SettledAlpha = 0.55f;
    // Seconds of a fade between full and settled (and in and out).
    float FadeSeconds = 0.4f;

    // The alpha it shows at (0 while hidden).
    float ShownAlpha() const;

    STAGE_RECORD(UIChaseHint) {
        STAGE_ABOUT("tells the player, while a chase runs, that it plays by itself");
        STAGE_FIELD(Group, "the plate and its line, shown while the chase runs");
        STAGE_FIELD(StaySeconds, "seconds at full strength at the start, and after a key or a tap");
        STAGE_FIELD(SettledAlpha, "its alpha once settled, 0..1");
        STAGE_FIELD(FadeSeconds, "seconds of a fade between full, settled and hidden");
    }

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    bool Asked(const stage::Input& input) const;

    // Seconds left at full strength.
    float _stay = 0;
    bool _running = false;
    stage::Key _keys[5];
};
