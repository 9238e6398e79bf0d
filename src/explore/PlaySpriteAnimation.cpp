/*
 * Play selects an entry of Animations by key and resets the frame index and phase; Update then
 * advances the phase by scaled time, moves the index when the phase passes 1, and puts that frame
 * on the display. The current animation is kept as an index, not a pointer, and both go through
 * CurrentAnimation to resolve it.
 */
#include "explore/PlaySpriteAnimation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

STAGE_REGISTER(SpriteAnimationData);
STAGE_REGISTER(PlaySpriteAnimation);

void PlaySpriteAnimation::Awake() {
    if (!Object().Get<stage::SpriteDisplay>()) Object().AddBehaviour<stage::SpriteDisplay>();
}

void PlaySpriteAnimation::OnEnable() {
    if (!IsAwakePlay) return;
    // Forgotten first, so that the default animation restarts from its first frame even when it
    // was playing before.
    _index = 0;
    _currentAnimation = -1;
    PlayDefaultAnim();
}

stage::SpriteDisplay* PlaySpriteAnimation::Render() {
    // Looked up again for as long as none has been found.
    if (!_render) _render = Object().Get<stage::SpriteDisplay>();
    return _render.get();
}

const SpriteAnimationData* PlaySpriteAnimation::CurrentAnimation() const {
    // The upper bound matters when code has shortened Animations since the last Play.
    if (_currentAnimation < 0 || size_t(_currentAnimation) >= Animations.size()) return nullptr;
    return &Animations[size_t(_currentAnimation)];
}

void PlaySpriteAnimation::Play(std::string_view name, bool isLoop, float speed) {
    if (const SpriteAnimationData* current = CurrentAnimation(); current && current->Key == name)
        return;
    _time = 0;
    _speed = speed;
    _currentAnimation = -1;
    for (size_t i = 0; i < Animations.size(); ++i)
        if (Animations[i].Key == name) {
            _currentAnimation = int(i);
            break;
        }
    _isLoop = isLoop;
    _index = 0;
    // Only the last missing name is remembered. It starts out empty, so an empty DefaultName logs
    // nothing at first.
    if (_currentAnimation < 0 && _reportedMissing != name) {
        _reportedMissing = std::string(name);
        stage::Log::Warning(stage::Str("PlaySpriteAnimation on \"", Object().Name(),
                                       "\" has no animation \"", name,
                                       "\"; it stops on the sprite shown"));
    }
}

void PlaySpriteAnimation::ReportEmpty(size_t animation) {
    if (_reportedEmpty.size() <= animation) _reportedEmpty.resize(Animations.size());
    if (_reportedEmpty[animation]) return;
    _reportedEmpty[animation] = true;
    stage::Log::Error(stage::Str("PlaySpriteAnimation on \"", Object().Name(), "\": animation \"",
                                 Animations[animation].Key,
                                 "\" has no sprites; the sprite shown stays"));
}

void PlaySpriteAnimation::Update() {
    const SpriteAnimationData* current = CurrentAnimation();
    if (_isStop || !current) return;
    const int count = int(current->Sprites.size());
    if (count == 0) {
        ReportEmpty(size_t(_currentAnimation));
        return;
    }
    // At Speed 1, play speed 1 and a frame time of 0.0625 s, each update adds 0.3125; the fourth
    // reaches 1.25, steps one frame and leaves 0.25.
    _time += _speed * (GetScene().GetTime().DeltaTime() * current->Speed * 5);
    if (std::abs(_time) > 1) {
        if (_time > 0) {
            _time -= 1;
            _index = _isLoop ? (_index + 1) % count : std::min(_index + 1, count - 1);
        } else {
            _time += 1;
            // Adding count before subtracting keeps the operand of % from going negative: with 4
            // sprites, index 0 wraps to 3.
            _index = _isLoop ? (_index + count - 1) % count : std::max(_index - 1, 0);
        }
    }
    // The list may have been changed from code since the index was stepped.
    _index = std::clamp(_index, 0, count - 1);

    // Shown every frame, so a sprite changed from elsewhere is put back; compared first, so
    // that an unchanged frame costs no copy of the sprite's path.
    const stage::AssetRef<stage::Sprite>& frame = current->Sprites[size_t(_index)];
    if (stage::SpriteDisplay* display = Render(); display && !(display->GetSprite() == frame))
        display->SetSprite(frame);
}
