#include "minigame/PlayerActor.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

STAGE_REGISTER(PlayerActor);

namespace {

// Below this sideways speed an actor keeps facing the way it faced: the sway passes through 0
// at the end of every phase, and a picture that flipped at each crossing would flicker.
constexpr float kTurnSpeed = 0.05f;

}  // namespace

stage::Vec2 PlayerActor::PlayerPos() const {
    return GetTransform().Position().XY();
}

stage::Vec2 PlayerActor::PlayerVelocity() const {
    const stage::Rigidbody2D* rigid = _rigid.get();
    return rigid ? rigid->Velocity() : stage::Vec2{};
}

void PlayerActor::SetVelocity(stage::Vec2 velocity) {
    if (stage::Rigidbody2D* rigid = _rigid.get()) rigid->SetVelocity(velocity);
}

void PlayerActor::Init(stage::Vec2 speed) {
    SetVelocity(speed);
}

void PlayerActor::Uprising(float speedX, float speedY) {
    SetVelocity({_reverse ? -speedX : speedX, speedY});
}

void PlayerActor::FallDown(float speedY) {
    SetVelocity({PlayerVelocity().x, speedY});
}

void PlayerActor::AddHorizontalSpeed(float increment) {
    const stage::Vec2 velocity = PlayerVelocity();
    SetVelocity({velocity.x + increment, velocity.y});
}

void PlayerActor::LateUpdate() {
    stage::SpriteDisplay* model = _model.get();
    if (!model) return;
    const float vx = PlayerVelocity().x;
    if (vx > kTurnSpeed) model->SetFlipX(true);
    if (vx < -kTurnSpeed) model->SetFlipX(false);
}
