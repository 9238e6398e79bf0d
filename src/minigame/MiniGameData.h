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
        STAGE_ABOUT(
            "the chase's tuning (MiniGame/MiniGameData): speeds in world units per second, "
            "accelerations per second per second");
        STAGE_FIELD(MainPlayerInitSpeed, "the main actor's velocity when the chase starts");
        STAGE_FIELD(ChasePlayerInitSpeed, "the second actor's velocity when the chase starts");
        STAGE_FIELD(GameFinishHeightY, "the world y the second actor must reach to end the chase");
        STAGE_FIELD(MaxSpeedX, "the amplitude of the sideways sway while rising");
        STAGE_FIELD(SpeedXIncreaceRate, "kept for authoring; the chase does not read it");
        STAGE_FIELD(TriggerUprisingDistanceX, "kept for authoring; the chase does not read it");
        STAGE_FIELD(CloseXDistance, "kept for authoring; the chase does not read it");
        STAGE_FIELD(UprisingTime,
                    "a rising phase's length and sway period, in timer units (a phase lasts 2.5 x "
                    "this in seconds)");
        STAGE_FIELD(UprisingSpeedChangeDelta, "vertical acceleration while rising");
        STAGE_FIELD(MaxUprisingSpeed, "the vertical speed rising stops at");
        STAGE_FIELD(FallDownTime, "kept for authoring; the chase does not read it");
        STAGE_FIELD(SurgeLifeTime, "kept for authoring; the chase does not read it");
        STAGE_FIELD(FallDownToIdleTime, "kept for authoring; the chase does not read it");
        STAGE_FIELD(FallDownPlayerSppedDecreaceRate,
                    "downward acceleration of the falling (second) actor");
        STAGE_FIELD(ChasePlayerSppedDecreaceRate,
                    "downward acceleration of the chasing (main) actor");
        STAGE_FIELD(MaxFallDownSpeed,
                    "the vertical speed the falling actor stops at (negative: falling)");
        STAGE_FIELD(MaxChaseSpeed, "the vertical speed the chaser stops at (negative: falling)");
        STAGE_FIELD(SpeedYSetSameDistance,
                    "vertical distance within which the chaser has caught up");
    }

private:
    static inline std::shared_ptr<MiniGameData> _instance;
};
