/*
 * Drives two actors through alternating phases by writing their velocities. Run arms the chase and
 * Update then picks the step by _state: the rising step ends on its timer, the chasing step on the
 * distance between the actors. Zeroing the timer is the link between them, as it makes the next
 * rising step build a new sway curve. _endReported keeps the end of a run from being told twice,
 * whether the finish or ResetGame comes first.
 */
#include "minigame/MiniGameManager.h"

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Config.h"
#include "minigame/MiniGameConfigData.h"

STAGE_REGISTER(MiniGameManager);

// Tries again on each call while nothing is held, so a load that failed in Start can still succeed
// in Run.
bool MiniGameManager::LoadGameData() {
    if (!_gameData) _gameData = stage::ConfigAssets::Load<MiniGameData>(MiniGameData::Path);
    return _gameData != nullptr;
}

void MiniGameManager::Start() {
    LoadGameData();
    _state = GameState::Uprising;
    _uprisingTimer = 0;
}

void MiniGameManager::Run() {
    // The story may start the chase in the step that built its scene, before this manager's
    // first frame has loaded the tuning.
    if (!LoadGameData()) {
        stage::Log::Error(
            stage::Str("MiniGameManager on '", Object().Path(), "': \"", MiniGameData::Path,
                       "\" does not load as a MiniGameData: the chase does not start"));
        return;
    }
    if (!_mainActor || !_secondActor) {
        stage::Log::Error(stage::Str("MiniGameManager on '", Object().Path(), "' has no ",
                                     !_mainActor ? "_mainActor" : "_secondActor",
                                     ": the chase does not start"));
        return;
    }
    _inMiniGame = true;
    _endReported = false;
    _mainActor->Object().SetActive(true);
    _secondActor->Object().SetActive(true);
    if (GamePlayController* controller = _controller.get()) controller->Active = true;
    _mainActor->Init(_gameData->MainPlayerInitSpeed);
    _secondActor->Init(_gameData->ChasePlayerInitSpeed);
    Tell(Report::Started);
}

void MiniGameManager::ResetGame() {
    if (PlayerActor* actor = _mainActor.get()) actor->Object().SetActive(false);
    if (PlayerActor* actor = _secondActor.get()) actor->Object().SetActive(false);
    if (GamePlayController* controller = _controller.get()) controller->Active = false;
    // Must be worked out before _inMiniGame is cleared. A run that reached the finish has already
    // told its end, so only one cut short tells it here.
    const bool stoppedEarly = _inMiniGame && !_endReported;
    _inMiniGame = false;
    if (stoppedEarly) {
        _endReported = true;
        Tell(Report::Ended);
    }
}

void MiniGameManager::Init() {
    if (GamePlayController* controller = _controller.get()) controller->Active = true;
}

void MiniGameManager::Tell(Report report) {
    if (_reporter) _reporter(report);
}

void MiniGameManager::Update() {
    if (!_inMiniGame) return;
    PlayerActor* main = _mainActor.get();
    PlayerActor* second = _secondActor.get();
    // The finish height comes from this shared instance, the speeds and times from _gameData; a
    // tuning given to SetInstance therefore changes the first and not the others.
    const MiniGameData* finish = MiniGameData::Instance();
    // An actor destroyed under a running chase, or tuning gone: nothing to drive.
    if (!main || !second || !finish || !_gameData) return;
    const float deltaTime = GetScene().GetTime().DeltaTime();

    // At the finish the chase only says so; the actors keep their last velocities.
    if (second->PlayerPos().y >= finish->GameFinishHeightY) {
        // _inMiniGame stays set, so the height is tested again next frame, and the state step
        // resumes if the second actor drops below it.
        MiniGameConfigData::GameEnd = true;
        if (!_endReported) {
            _endReported = true;
            Tell(Report::Ended);
        }
        return;
    }
    switch (_state) {
        case GameState::Uprising:
            _OnUprising(deltaTime);
            break;
        case GameState::MainPlayerDown:
            _ChaseActor(*main, *second, deltaTime);
            break;
        case GameState::SecondPlayerDown:
        case GameState::BothFallDown:
            break;
    }
}

void MiniGameManager::_OnUprising(float deltaTime) {
    const MiniGameData& data = *_gameData;
    // The exact comparison works because the timer is set to 0, not counted down to it. Bounds of
    // equal size either side put the middle of the sway at 0.
    if (_uprisingTimer == 0)
        _sinCurve = SinCurve(data.UprisingTime, -data.MaxSpeedX, data.MaxSpeedX);
    // The step that finds the phase over only switches; the velocities change again next frame.
    if (_uprisingTimer > data.UprisingTime) {
        stage::Log::Message("change to MainPlayerDown----------------------");
        _state = GameState::MainPlayerDown;
        return;
    }
    // With UprisingTime 2, the timer needs 5 seconds of game time to reach the end of the phase.
    _uprisingTimer += deltaTime * 0.4f;
    const float vx = _sinCurve.GetSinValue(_uprisingTimer);
    // Both actors get the speed worked out from the main actor's, so any difference in their
    // vertical speeds ends at the first rising step.
    float vy = _mainActor->PlayerVelocity().y + deltaTime * data.UprisingSpeedChangeDelta;
    if (vy > data.MaxUprisingSpeed) vy = data.MaxUprisingSpeed;
    _mainActor->Uprising(vx, vy);
    _secondActor->Uprising(vx, vy);
}

void MiniGameManager::_ChaseActor(PlayerActor& from, PlayerActor& to, float deltaTime) {
    const MiniGameData& data = *_gameData;
    // The falling actor.
    float s = to.PlayerVelocity().y - data.FallDownPlayerSppedDecreaceRate * deltaTime;
    // Falling speeds are negative, so the limit is a lower bound: at rate 10, deltaTime 0.1 and
    // limit -5, a speed of -4.5 would become -5.5 and is held at -5.
    if (s < data.MaxFallDownSpeed) s = data.MaxFallDownSpeed;
    to.FallDown(s);

    // The chaser; caught up when, strictly below and close enough, both move down.
    const float chaserSpeed = from.PlayerVelocity().y;
    float c = chaserSpeed - data.ChasePlayerSppedDecreaceRate * deltaTime;
    if (c < data.MaxChaseSpeed) c = data.MaxChaseSpeed;
    const stage::Vec2 chaser = from.PlayerPos(), fallen = to.PlayerPos();
    // The chaser is judged by its speed from before this step, the other actor after its FallDown.
    // With a distance of 0.5, a chaser at y 1.0 has caught an actor at 1.3, but one at 1.3 has not
    // caught an actor at 1.0.
    if (chaserSpeed < 0 && to.PlayerVelocity().y < 0 &&
        std::abs(chaser.y - fallen.y) <= data.SpeedYSetSameDistance && chaser.y < fallen.y) {
        _state = GameState::Uprising;
        _uprisingTimer = 0;
        // The chaser takes the other's speed, so both enter the rise level in vertical speed.
        c = s;
    }
    from.FallDown(c);
}
