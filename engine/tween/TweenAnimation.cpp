/*
 * Plays one authored property animation as a single float tween whose progress runs from 0 to 1.
 * Play() finds the component that holds the property, then builds two closures around one shared
 * pair of end values: the getter fills the pair when the tween starts, and the setter blends
 * between them at each progress it is given. The scene's TweenSystem drives both. The handle it
 * returns is what Kill() and OnDisable() use to stop the play, leaving the property where it
 * stands.
 */
#include "engine/tween/TweenAnimation.h"

#include <algorithm>
#include <memory>

#include "engine/core/Log.h"
#include "engine/render/SpriteDisplay.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GroupAlpha.h"

STAGE_REGISTER(stage::TweenAnimation);

namespace stage {

namespace {

Color LerpColor(Color a, Color b, float t) {
    return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

Vec3 LerpVec(Vec3 a, Vec3 b, float t) {
    return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}

// How the animated property is read and written, found once per play.
struct Channel {
    Ref<Graphic> graphic;
    Ref<GroupAlpha> group;
    Ref<SpriteDisplay> sprite;
    Ref<SceneObject> object;
};

}  // namespace

// Falls back to its own object whenever the reference yields null, so callers get an object even
// when Target is empty.
SceneObject* TweenAnimation::TargetObject() const {
    if (SceneObject* target = Target.get()) return target;
    return &Object();
}

// Plays again from the beginning on each enable. Without UseFrom that start is whatever value the
// last play left behind.
void TweenAnimation::OnEnable() {
    if (AutoPlay) Play();
}

void TweenAnimation::OnDisable() {
    Kill();
}

void TweenAnimation::Kill() {
    _running.Kill();
}

void TweenAnimation::Play() {
    // Two plays must not write the same property at once. The killed one sets no final value, so a
    // replay without UseFrom goes on from the point it had reached.
    Kill();
    SceneObject* target = TargetObject();
    if (!target) return;

    Channel channel;
    channel.object = target;
    // At most one of the three component references ends up set: alpha prefers the group, then the
    // graphic, then the sprite, and colour skips the group. If none is found, the tween still runs
    // but writes nothing.
    if (Animated == Property::Alpha || Animated == Property::Color) {
        if (Animated == Property::Alpha) channel.group = target->Get<GroupAlpha>();
        if (!channel.group) channel.graphic = target->Get<Graphic>();
        if (!channel.group && !channel.graphic) channel.sprite = target->Get<SpriteDisplay>();
    }

    // The tween drives a progress from 0 to 1; the ends are read when it starts, so a play
    // without UseFrom starts from the value the property has then.
    struct Ends {
        float alpha[2] = {0, 0};
        Color color[2];
        Vec3 vector[2];
    };
    // Shared because each closure is copied into its own std::function: what the getter stores
    // here has to be seen by the setter.
    auto ends = std::make_shared<Ends>();
    Property property = Animated;
    // The From and To fields are read through `this` when the tween starts, so a change made
    // during the delay still counts, while the property, duration and loops are fixed by Play().
    // The tween's Target is this behaviour, which ends the tween before `this` could dangle.
    auto readStart = [=, this] {
        switch (property) {
            case Property::Alpha:
                if (Graphic* g = channel.graphic.get()) ends->alpha[0] = g->Alpha();
                if (GroupAlpha* a = channel.group.get()) ends->alpha[0] = a->Alpha();
                if (SpriteDisplay* s = channel.sprite.get()) ends->alpha[0] = s->Alpha();
                // Overrides the value just read, so UseFrom also works when no component was
                // found.
                if (UseFrom) ends->alpha[0] = FromAlpha;
                ends->alpha[1] = ToAlpha;
                break;
            case Property::Color:
                if (Graphic* g = channel.graphic.get()) ends->color[0] = g->GetColor();
                if (SpriteDisplay* s = channel.sprite.get()) ends->color[0] = s->GetColor();
                if (UseFrom) ends->color[0] = FromColor;
                ends->color[1] = ToColor;
                break;
            case Property::Position:
                if (SceneObject* o = channel.object.get())
                    ends->vector[0] = o->GetTransform().LocalPosition();
                if (UseFrom) ends->vector[0] = From;
                ends->vector[1] = To;
                break;
            case Property::Scale:
                if (SceneObject* o = channel.object.get())
                    ends->vector[0] = o->GetTransform().LocalScale();
                if (UseFrom) ends->vector[0] = From;
                ends->vector[1] = To;
                break;
        }
        // The getter's result is the start of the progress, not of the property; with To = 1 the
        // setter receives 0 to 1.
        return 0.f;
    };
    // The references are looked up again on each call, since the animated object or its component
    // may be destroyed while the tween runs.
    auto apply = [=](float t) {
        switch (property) {
            case Property::Alpha: {
                float alpha = Lerp(ends->alpha[0], ends->alpha[1], t);
                if (Graphic* g = channel.graphic.get()) g->SetAlpha(alpha);
                if (GroupAlpha* a = channel.group.get()) a->SetAlpha(alpha);
                if (SpriteDisplay* s = channel.sprite.get()) s->SetAlpha(alpha);
                break;
            }
            case Property::Color: {
                // Alpha is blended with the other channels, so a Color animation also writes the
                // alpha.
                Color color = LerpColor(ends->color[0], ends->color[1], t);
                if (Graphic* g = channel.graphic.get()) g->SetColor(color);
                if (SpriteDisplay* s = channel.sprite.get()) s->SetColor(color);
                break;
            }
            case Property::Position:
                if (SceneObject* o = channel.object.get())
                    o->GetTransform().SetLocalPosition(
                        LerpVec(ends->vector[0], ends->vector[1], t));
                break;
            case Property::Scale:
                if (SceneObject* o = channel.object.get())
                    o->GetTransform().SetLocalScale(LerpVec(ends->vector[0], ends->vector[1], t));
                break;
        }
    };

    // Authored numbers that the tween would refuse are an authoring mistake: said, and survived.
    int loops = Loops;
    // An endless tween needs a positive duration: Loops -1 with Duration 0 becomes one run, while
    // Loops 3 with Duration 0 passes as it is.
    if (loops == 0 || loops < -1 || (loops == -1 && Duration <= 0)) {
        Log::Error(Str("TweenAnimation on '", Object().Name(), "': Loops ", Loops,
                       " with Duration ", Duration, " cannot play; it plays once"));
        loops = 1;
    }

    TweenDef def;
    // The getter is read once, when the tween starts (after its delay): that is the moment the
    // ends are taken.
    def.Getter = readStart;
    def.Setter = apply;
    def.To = 1;
    def.Duration = std::max(0.f, Duration);
    def.Delay = Delay;
    def.Easing = Easing;
    def.Loops = loops;
    def.Looping = Looping;
    def.Clock = Clock;
    // The tween belongs to this behaviour, not to the animated object: destroying this behaviour
    // ends it, and KillTweensOf on a different animated object does not find it.
    def.Target = Ref<Entity>(this);
    _running = TweenSystem::Of(GetScene()).Start(std::move(def));
}

}  // namespace stage
