#pragma once

#include <memory>
#include <string_view>

#include "engine/core/Math.h"
#include "engine/data/Record.h"

// The chase's tuning, the config asset "MiniGame/MiniGameData". Speeds are world units per
// second; accelerations world units per second per second. The fields marked "not read" are
// authored and kept, but nothing in the chase reads them.
class MiniGameData {
public:
    static constexpr std::string_view Path = "MiniGame/MiniGameData";

    // Velocities given to the actors when the chase starts.
    stage::Vec2 MainPlayerInitSpeed;
    stage::Vec2 ChasePlayerInitSpeed;
    // The world y the second actor must reach to end the chase.
    float GameFinishHeightY = 0;
    // The amplitude of the sideways sway while rising.
    float MaxSpeedX = 0;
    float SpeedXIncreaceRate = 0;        // not read
    float TriggerUprisingDistanceX = 0;  // not read
    float CloseXDistance = 0;            // not read
    // The length of a rising phase and the period of its sway, in timer units: the timer runs at
    // 0.4 times game time, so a phase lasts 2.5 x UprisingTime seconds.
    float UprisingTime = 0;
    // Vertical acceleration while rising, and the vertical speed it stops at.
    float UprisingSpeedChangeDelta = 0;
    float MaxUprisingSpeed = 0;
    float FallDownTime = 0;        // not read
    float SurgeLifeTime = 0;       // not read
    float FallDownToIdleTime = 0;  // not read
    // Downward acceleration of the falling actor (the second) and of the chaser (the main actor)
    // while chasing, and the vertical speeds they stop at (negative: speeds of falling).
    float FallDownPlayerSppedDecreaceRate = 0;
    float ChasePlayerSppedDecreaceRate = 0;
    float MaxFallDownSpeed = 0;
    float MaxChaseSpeed = 0;
    // The vertical distance within which the chaser has caught up.
    float SpeedYSetSameDistance = 0;

    // The loaded copy, loading it first when none is held; none when the asset does not load
    // (the next call tries again). Borrowed: Reload may replace it.
    static MiniGameData* Instance();
    // Loads the asset again and, when it loads, keeps a copy of it.
    static void Reload();
    // A tuning built in code (tests); none drops the copy, so that the next Instance() loads the
    // asset again.
    static void SetInstance(std::shared_ptr<MiniGameData> data);

    STAGE_RECORD(MiniGameData) {
        STAGE_FIELD(MainPlayerInitSpeed);
        STAGE_FIELD(ChasePlayerInitSpeed);
        STAGE_FIELD(GameFinishHeightY);
        STAGE_FIELD(MaxSpeedX);
        STAGE_FIELD(SpeedXIncreaceRate);
        STAGE_FIELD(TriggerUprisingDistanceX);
        STAGE_FIELD(CloseXDistance);
        STAGE_FIELD(UprisingTime);
        STAGE_FIELD(UprisingSpeedChangeDelta);
        STAGE_FIELD(MaxUprisingSpeed);
        STAGE_FIELD(FallDownTime);
        STAGE_FIELD(SurgeLifeTime);
        STAGE_FIELD(FallDownToIdleTime);
        STAGE_FIELD(FallDownPlayerSppedDecreaceRate);
        STAGE_FIELD(ChasePlayerSppedDecreaceRate);
        STAGE_FIELD(MaxFallDownSpeed);
        STAGE_FIELD(MaxChaseSpeed);
        STAGE_FIELD(SpeedYSetSameDistance);
    }

private:
    static inline std::shared_ptr<MiniGameData> _instance;
};
