#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/Assets.h"
#include "engine/data/Record.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteDisplay.h"

// One named frame animation: {"Key": "move", "Speed": 1.5, "Sprites": ["Chara/Mira/Walk_0", ...]}.
struct SpriteAnimationData {
    // The animation's name, matched exactly (case-sensitive).
    std::string Key;
    // Frame rate factor: Speed x 5 frames per second of scaled time at play speed 1.
    float Speed = 1;
    // The frames, in order; at least one.
    std::vector<stage::AssetRef<stage::Sprite>> Sprites;

    STAGE_RECORD(SpriteAnimationData) {
        STAGE_ABOUT("one named frame animation");
        STAGE_FIELD(Key, "the animation's name, matched exactly (case counts)");
        STAGE_FIELD(Speed, "frame rate factor: Speed x 5 frames per second");
        STAGE_FIELD(Sprites, "the frames in order; at least one");
    }
};

// Animates the sprite display of its own scene object through named lists of sprites, one
// animation at a time: looping or holding its last frame, forwards or backwards, pausable. The
// walking character plays its idle and walk animations on one, the story's animation command and
// the timeline's animation clip play animations on a story-scene character by name.
//
// A play shows its first frame at the next frame step, not at once. At most one frame is stepped
// per frame; a phase that grew past 2 carries over to the following frames. A non-looping
// animation stays on its last frame (played backwards, its first) and reports no end.
//
// The behaviour needs a sprite display on its own object; when created without one it adds one,
// so that what it animates is there.
class PlaySpriteAnimation : public stage::Behaviour {
    STAGE_BEHAVIOUR(PlaySpriteAnimation, stage::Behaviour)

public:
    std::vector<SpriteAnimationData> Animations;
    // The loop flag of the default animation.
    bool IsLoop = false;
    // The key of the default animation.
    std::string DefaultName;
    // Starts the default animation from its first frame whenever the behaviour is enabled.
    bool IsAwakePlay = false;

    // Starts the animation whose Key is `name`, unless it is the one playing already (then
    // nothing changes, not even the loop flag or the speed). A negative speed plays backwards.
    // A key that no animation has stops the animation on the sprite shown (and is logged).
    void Play(std::string_view name, bool isLoop, float speed);
    void PlayDefaultAnim() { Play(DefaultName, IsLoop, 1); }
    // Pauses (true) or resumes (false); the frame and the phase stay as they are.
    void IsStop(bool isActive) { _isStop = isActive; }
    // The sprite display of the own object, looked up on first use and kept.
    stage::SpriteDisplay* Render();

    // What plays: the current animation, or null when stopped.
    const SpriteAnimationData* CurrentAnimation() const;
    int FrameIndex() const { return _index; }
    bool IsPaused() const { return _isStop; }

    STAGE_RECORD(PlaySpriteAnimation) {
        STAGE_ABOUT("animates its object's sprite display through named lists of frames");
        STAGE_FIELD(Animations, "the animations, each by its Key");
        STAGE_FIELD(IsLoop, "the default animation loops; off: it holds its last frame");
        STAGE_FIELD(DefaultName, "Key of the default animation; empty: none");
        STAGE_FIELD(IsAwakePlay, "starts the default animation whenever the behaviour is enabled");
    }

protected:
    void Awake() override;
    void OnEnable() override;
    // The frame step.
    void Update() override;

private:
    void ReportEmpty(size_t animation);

    // Index into Animations of the current animation, or -1.
    int _currentAnimation = -1;
    stage::Ref<stage::SpriteDisplay> _render;
    bool _isLoop = false;
    int _index = 0;
    float _time = 0;
    float _speed = 1;
    bool _isStop = false;
    // What has been logged already, so that a play repeated every frame logs once.
    std::string _reportedMissing;
    std::vector<bool> _reportedEmpty;
};
