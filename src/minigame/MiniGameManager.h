#pragma once

#include <memory>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "foundation/MonoSingleton.h"
#include "minigame/GamePlayController.h"
#include "minigame/GameState.h"
#include "minigame/MiniGameData.h"
#include "minigame/PlayerActor.h"
#include "minigame/SinCurve.h"

// The chase: two actors rise together with a sideways sway, then the second falls away and the
// main actor chases it down; once the chaser, below, has come within SpeedYSetSameDistance and
// both move down, they rise again; and so on until the second actor reaches the finish height,
// where MiniGameConfigData::GameEnd is raised (every frame while it holds). It only writes the
// actors' velocities, in its per-frame update, in 32-bit floats; the physics world moves them in
// the next frame's physics step.
//
// It lives in the story scene that hosts the chase, with the actors and the controller; the
// story starts it (MiniGameActive) and hides it again. Its state and timer are set once, on its
// first frame: a second Run after ResetGame goes on from where the first stopped.
class MiniGameManager : public MonoSingleton<MiniGameManager> {
    STAGE_BEHAVIOUR(MiniGameManager, MonoSingleton<MiniGameManager>)

public:
    // What the chase tells whoever keeps the record of a run (the transcript): it started, or it
    // ended (the finish reached, or the chase stopped before it).
    enum class Report { Started, Ended };
    using Reporter = void (*)(Report report);
    // Installed once by the program (the story's commands); none reports nothing.
    static void SetReporter(Reporter reporter) { _reporter = reporter; }

    // Starts the chase: the actors are shown and given their starting velocities (they are not
    // moved), the controller is made active. The tuning is loaded here if the first frame has
    // not loaded it yet. Without the tuning, or without both actors, nothing starts and the
    // error says why.
    void Run();
    // Stops the chase: the actors are hidden and the controller made inactive. The state, the
    // timer and the sway stay as they are.
    void ResetGame();
    // Makes the controller active.
    void Init();

    bool InMiniGame() const { return _inMiniGame; }
    void SetInMiniGame(bool inMiniGame) { _inMiniGame = inMiniGame; }

    GameState State() const { return _state; }
    float UprisingTimer() const { return _uprisingTimer; }
    const SinCurve& Curve() const { return _sinCurve; }

    // Whether the authored references are set (lint's questions).
    bool HasController() const { return bool(_controller); }
    bool HasMainActor() const { return bool(_mainActor); }
    bool HasSecondActor() const { return bool(_secondActor); }

    STAGE_RECORD(MiniGameManager) {
        STAGE_ABOUT(
            "the chase: two actors rise with a sway, one falls away and the other chases it, until "
            "the finish height");
        STAGE_FIELD(_controller, "the keyboard controller");
        STAGE_FIELD(_mainActor, "the chasing actor");
        STAGE_FIELD(_secondActor, "the actor that falls away and must reach the finish");
        STAGE_FIELD(_mainPlayerStartPos, "kept for the scene's author; nothing reads it");
        STAGE_FIELD(_secondPlayerStartPos, "kept for the scene's author; nothing reads it");
        STAGE_FIELD(_leftBorder, "kept for the scene's author; nothing reads it");
        STAGE_FIELD(_rightBorder, "kept for the scene's author; nothing reads it");
    }

protected:
    void Start() override;
    void Update() override;

private:
    void _OnUprising(float deltaTime);
    void _ChaseActor(PlayerActor& from, PlayerActor& to, float deltaTime);
    bool LoadGameData();
    void Tell(Report report);

    stage::Ref<GamePlayController> _controller;
    stage::Ref<PlayerActor> _mainActor;
    stage::Ref<PlayerActor> _secondActor;
    // Authored for the scene's author; nothing reads them.
    stage::Ref<stage::SceneObject> _mainPlayerStartPos;
    stage::Ref<stage::SceneObject> _secondPlayerStartPos;
    stage::Ref<stage::SceneObject> _leftBorder;
    stage::Ref<stage::SceneObject> _rightBorder;

    // The authored asset itself (shared with every reader, never changed).
    std::shared_ptr<const MiniGameData> _gameData;
    // 0 marks the start of a rising phase.
    float _uprisingTimer = 0;
    SinCurve _sinCurve;
    GameState _state = GameState::Uprising;
    bool _inMiniGame = false;
    // The end of this run has been reported.
    bool _endReported = false;

    static inline Reporter _reporter = nullptr;
};
