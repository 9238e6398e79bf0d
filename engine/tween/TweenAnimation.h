#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"
#include "engine/tween/Tween.h"

namespace stage {

// A tween written in a template: one property of an object animated from a value to another.
// It plays when its object becomes active (AutoPlay) or when Play() is called, and stops
// without completing on Kill() or when its object is deactivated.
//
// Properties: Alpha (of a group alpha, a UI graphic or a sprite display on the target, in that
// order of preference, as the animator does), Color (of a UI graphic or a sprite display), Position
// and Scale (the target's local position and scale; on UI the local position adds to the anchored
// position).
class TweenAnimation : public Behaviour {
    STAGE_BEHAVIOUR(TweenAnimation, Behaviour)
public:
    enum class Property { Alpha, Color, Position, Scale };
    STAGE_NESTED_ENUM(Property, Alpha, Color, Position, Scale)

    // The animated object; its own object when left empty.
    Ref<SceneObject> Target;
    Property Animated = Property::Alpha;
    // Start from the From values; otherwise from the property's value when it starts playing.
    bool UseFrom = false;
    float FromAlpha = 0;
    float ToAlpha = 1;
    Color FromColor = Color::White();
    Color ToColor = Color::White();
    Vec3 From;
    Vec3 To;
    float Duration = 1;
    float Delay = 0;
    Ease Easing = Ease::OutQuad;
    // How many times it runs; -1 until killed.
    int Loops = 1;
    LoopMode Looping = LoopMode::Restart;
    TweenClock Clock = TweenClock::Scaled;
    bool AutoPlay = true;

    // Starts from the beginning (a running play is killed first).
    void Play();
    // Stops where it stands, without completing.
    void Kill();
    bool IsPlaying() const { return _running.IsActive(); }

    STAGE_RECORD(TweenAnimation) {
        STAGE_ABOUT("a tween of one property of an object, written in a template");
        STAGE_FIELD(Target, "the animated object; empty: its own object");
        STAGE_FIELD(Animated, "the property: Alpha, Color, Position or Scale");
        STAGE_FIELD(UseFrom,
                    "starts from the From values; off: from the property's value when it starts");
        STAGE_FIELD(FromAlpha, "start alpha, 0..1 (with UseFrom)");
        STAGE_FIELD(ToAlpha, "end alpha, 0..1");
        STAGE_FIELD(FromColor, "start colour (with UseFrom)");
        STAGE_FIELD(ToColor, "end colour");
        STAGE_FIELD(From, "start position or scale (with UseFrom)");
        STAGE_FIELD(To, "end position or scale");
        STAGE_FIELD(Duration, "seconds one run takes");
        STAGE_FIELD(Delay, "seconds before it starts; 0: at once");
        STAGE_FIELD(Easing, "the curve a run follows");
        STAGE_FIELD(Loops, "how many runs; -1: until killed");
        STAGE_FIELD(Looping, "Restart begins each run from the start; Yoyo goes back and forth");
        STAGE_FIELD(Clock, "Scaled follows the game's time scale, Unscaled does not");
        STAGE_FIELD(AutoPlay, "plays whenever its object becomes active");
    }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    SceneObject* TargetObject() const;

    TweenHandle _running;
};

}  // namespace stage
