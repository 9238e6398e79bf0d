#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/SpriteDisplay.h"

// One actor of the chase, on the scene object of its 2D physics body. The manager writes the
// body's velocity every frame; the physics world moves it. An actor without a body (a mistake
// lint reports) reads as standing still and ignores what it is given.
class PlayerActor : public stage::Behaviour {
    STAGE_BEHAVIOUR(PlayerActor, stage::Behaviour)

public:
    // The actor's world position (x, y).
    stage::Vec2 PlayerPos() const;
    // The body's velocity.
    stage::Vec2 PlayerVelocity() const;

    // Whether the body is set (lint's question).
    bool HasRigidbody() const { return bool(_rigid); }

    // velocity = speed.
    void Init(stage::Vec2 speed);
    // velocity = (speedX, speedY), the sway mirrored (-speedX) for an actor with _reverse.
    void Uprising(float speedX, float speedY);
    // velocity = (x as it is, speedY).
    void FallDown(float speedY);
    // velocity = (x + increment, y).
    void AddHorizontalSpeed(float increment);

    STAGE_RECORD(PlayerActor) {
        STAGE_ABOUT("one actor of the chase, on the object of its 2D physics body");
        STAGE_FIELD(_rigid, "the actor's body, whose velocity the chase sets");
        STAGE_FIELD(_reverse, "mirrors this actor's sideways sway");
        STAGE_FIELD(_model, "the actor's picture, turned to face the way it moves; empty: none");
    }

protected:
    void LateUpdate() override;

private:
    void SetVelocity(stage::Vec2 velocity);

    stage::Ref<stage::Rigidbody2D> _rigid;
    // Mirror this actor's sideways sway.
    bool _reverse = false;
    // The actor's picture (optional), turned to face the way it moves sideways. The game's
    // figures are drawn facing left, so the picture is flipped while the actor moves right.
    stage::Ref<stage::SpriteDisplay> _model;
};
