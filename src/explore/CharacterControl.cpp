#include "explore/CharacterControl.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/tween/Fades.h"
#include "explore/CharaterData.h"
#include "explore/ExploreEvents.h"
#include "explore/SceneItem.h"
#include "explore/SceneLink.h"
#include "explore/SceneSwitchManager.h"
#include "story/NovelsManager.h"

STAGE_REGISTER(CharacterControl);

using stage::Ref;
using stage::Routine;

namespace {

// The door sequence's waits, in scaled seconds.
constexpr float kDoorOpen = 0.3f;
constexpr float kDoorPlace = 0.1f;
constexpr float kMaskIn = 0.3f;
constexpr float kMaskOut = 0.3f;

}  // namespace

CharacterControl* CharacterControl::Instance() {
    for (const Ref<CharacterControl>& control : _currentActiveControl)
        if (CharacterControl* live = control.get()) return live;
    return nullptr;
}

void CharacterControl::Awake() {
    if (PlaySpriteAnimation* anim = Anim.get()) _spriteRender = anim->Render();
    if (MoveAnim.empty()) MoveAnim = "move";
    if (MoveIdle.empty()) MoveIdle = "idle";
    // Named once: a frame's test of the key looks up nothing.
    _space = stage::Key::FromName("Space");
    // Room for what a character touches at once, so that contacts do not allocate.
    _touchSceneObjects.reserve(8);
}

void CharacterControl::OnEnable() {
    NovelsManager* runner = NovelsManager::Instance();
    if (!runner) {
        stage::Log::Warning(stage::Str("CharacterControl on \"", Object().Name(),
                                       "\": there is no story runner to explore with; the "
                                       "character stays put until it is enabled again"));
        return;
    }
    _currentActiveControl.emplace_back(this);
    _host = runner;
    // Hosted by the runner: the routine ends with it, and a section an item runs may destroy the
    // scene this character stands in.
    Cor = runner->StartRoutine(Run());
    if (!FollowObj) FollowObj = &Object();
}

void CharacterControl::Start() {
    if (stage::SpriteDisplay* display = _spriteRender.get()) display->SetFlipX(!IsLeftDir);
    if (Anim) PlayIdle();
}

void CharacterControl::OnDisable() {
    std::erase_if(_currentActiveControl, [this](const Ref<CharacterControl>& control) {
        return control.get() == this || !control;
    });
    if (NovelsManager* host = _host.get()) host->StopRoutine(Cor);
    _host = nullptr;
    _acting = false;
}

void CharacterControl::Update() {
    SceneSwitchManager* switcher = SceneSwitchManager::Instance();
    stage::SceneObject* follow = FollowObj.get();
    if (!switcher || !follow) return;
    ScenePrefabs* room = switcher->RoomInUse();
    stage::SceneObject* target = room ? room->FollowObj.get() : nullptr;
    if (!target) return;
    stage::Vec3 position = follow->GetTransform().Position();
    if (target->GetTransform().Position() != position) target->GetTransform().SetPosition(position);
}

ISceneObject* CharacterControl::ActionInReach() const {
    if (State == EState::Stop || _acting || _touchSceneObjects.empty()) return nullptr;
    ISceneObject* first = _touchSceneObjects.front().Target.get();
    if (!first) return nullptr;
    if (first->GetType() == ESceneObjectType::Item) {
        auto* item = dynamic_cast<SceneItem*>(first);
        return item && item->TiggerType == ESceneTriggerType::Confire ? first : nullptr;
    }
    if (first->GetType() == ESceneObjectType::Link && dynamic_cast<SceneLink*>(first)) return first;
    return nullptr;
}

void CharacterControl::PlayIdle() {
    if (PlaySpriteAnimation* anim = Anim.get()) anim->Play(MoveIdle, true, 1);
}

bool CharacterControl::SpacePressed() const {
    // A scene without an input layer has no keys.
    stage::Input* input = GetScene().GetSystem<stage::Input>();
    return input && input->KeyDown(_space);
}

void CharacterControl::OnMove() {
    const float input = MoveInput;
    PlaySpriteAnimation* anim = Anim.get();
    stage::SpriteDisplay* display = _spriteRender.get();
    if (input > 0) {
        if (display) display->SetFlipX(true);
        if (anim) anim->Play(MoveAnim, true, 1);
    } else if (input < 0) {
        if (display) display->SetFlipX(false);
        if (anim) anim->Play(MoveAnim, true, 1);
    } else {
        if (anim) anim->Play(MoveIdle, true, 1);
        return;
    }
    stage::Transform& transform = GetTransform();
    float x = transform.Position().x + input * MoveSpeed * GetScene().GetTime().DeltaTime();
    // Without a scene switcher there are no rooms, and nothing bounds the walk.
    if (SceneSwitchManager* switcher = SceneSwitchManager::Instance()) {
        stage::Vec2 range = switcher->MoveRange();
        x = std::clamp(x, range.x, std::max(range.x, range.y));
    }
    transform.SetPosition({x, 0, 0});
}

Routine CharacterControl::Run() {
    Ref<CharacterControl> self(this);
    while (true) {
        if (State == EState::Stop) {
            co_await stage::NextFrame();
            if (!self) co_return;
            continue;
        }
        if (State == EState::Move) OnMove();
        if (SpacePressed()) State = EState::Confire;
        _lastTouch =
            _touchSceneObjects.empty() ? Ref<ISceneObject>() : _touchSceneObjects.front().Target;

        // A confirmation with nothing to act on is dropped.
        if (State == EState::Confire) {
            if (_lastTouch)
                PlayIdle();
            else
                State = EState::Move;
        }
        if (ISceneObject* touched = _lastTouch.get()) {
            if (touched->GetType() == ESceneObjectType::Item) {
                auto* item = dynamic_cast<SceneItem*>(touched);
                if (item &&
                    (item->TiggerType == ESceneTriggerType::Auto || State == EState::Confire)) {
                    _acting = true;
                    co_await UseItem(item);
                    if (!self) co_return;
                    _acting = false;
                }
            } else if (touched->GetType() == ESceneObjectType::Link && State == EState::Confire) {
                if (auto* door = dynamic_cast<SceneLink*>(touched)) {
                    _acting = true;
                    co_await PassDoor(door);
                    if (!self) co_return;
                    _acting = false;
                }
            }
            // The section's own commands may have changed State; only Confire is taken back.
            if (State == EState::Confire) State = EState::Move;
        }
        co_await stage::NextFrame();
        if (!self) co_return;
    }
}

Routine CharacterControl::UseItem(Ref<SceneItem> item) {
    Ref<CharacterControl> self(this);
    const bool confirmType = item->TiggerType == ESceneTriggerType::Confire;
    if (stage::SceneObject* model = Show.get()) model->SetActive(!item->IsHideModel);
    PlayIdle();
    ExploreEvents::Item(GetScene(), item->Object().Name());

    // Held while it runs: the item may be destroyed by its own section.
    std::shared_ptr<Novels::NovelsSectionData> section = item->TriggerPlot.Shared();
    if (section) {
        co_await section->Run();
        if (!self) co_return;
    } else {
        stage::Log::Error(stage::Str("SceneItem \"", item ? item->Object().Name() : "?",
                                     "\": its TriggerPlot \"", item ? item->TriggerPlot.Path() : "",
                                     "\" does not load as a section; the item is used up"));
    }
    if (SceneItem* used = item.get()) used->Get();
    if (confirmType) {
        if (stage::SceneObject* model = Show.get()) model->SetActive(true);
        CharaterData::CollectItemCount += 1;
    }
}

Routine CharacterControl::PassDoor(Ref<SceneLink> door) {
    Ref<CharacterControl> self(this);
    // The door opens.
    if (door) {
        if (UIImageSwitch* picture = door->ImageSwitch_Link.get()) picture->SetImage(1);
    }
    co_await stage::Seconds(kDoorOpen);
    if (!self) co_return;

    // The character steps to the other side.
    ESceneType room = door ? door->TargeScene : ESceneType::None;
    if (SceneLink* exit = door ? door->TargeLink.get() : nullptr)
        GetTransform().SetPosition(exit->GetTransform().Position());
    co_await stage::Seconds(kDoorPlace);
    if (!self) co_return;

    // The door closes behind it while the mask covers the view.
    if (door) {
        if (UIImageSwitch* picture = door->ImageSwitch_Link.get()) picture->SetImage(0);
    }
    SceneSwitchManager* switcher = SceneSwitchManager::Instance();
    if (switcher) stage::Tween::FadeSprite(switcher->Mask, 1, kMaskIn);
    co_await stage::Seconds(kMaskIn);
    if (!self) co_return;

    // Behind the opaque mask the room changes, and the mask lifts. The new room's camera target
    // is put on the character before its rig goes live, so that the view starts there.
    switcher = SceneSwitchManager::Instance();
    if (switcher) {
        stage::Tween::FadeSprite(switcher->Mask, 0, kMaskOut);
        auto entry = switcher->SceneMap.find(room);
        ScenePrefabs* next = entry == switcher->SceneMap.end() ? nullptr : entry->second.get();
        if (stage::SceneObject* target = next ? next->FollowObj.get() : nullptr)
            target->GetTransform().SetPosition(GetTransform().Position());
        switcher->SetScene(room);
    }
    co_await stage::Seconds(kMaskOut);
}

Routine CharacterControl::EnterDoor() {
    if (_touchSceneObjects.empty()) co_return;
    ISceneObject* first = _touchSceneObjects.front().Target.get();
    auto* door = dynamic_cast<SceneLink*>(first);
    if (!door) {
        auto* behaviour = dynamic_cast<stage::Behaviour*>(first);
        stage::Log::Warning(stage::Str("CharacterControl on \"", Object().Name(),
                                       "\": EnterDoor, but the first object it "
                                       "touches, \"",
                                       behaviour ? behaviour->Object().Name() : "?",
                                       "\", is not a door; nothing happens"));
        co_return;
    }
    co_await PassDoor(door);
}

void CharacterControl::OnTriggerEnter2D(stage::SceneObject& other) {
    ISceneObject* touched = other.Get<ISceneObject>();
    if (!touched) return;
    // The list stays ordered by type, highest first; a new contact goes after every one of its
    // type or higher, so of equal types the earliest contact stays first. (An insertion, not a
    // sort: std::stable_sort may take a buffer from the heap at every contact.)
    const ESceneObjectType type = touched->GetType();
    auto place = std::find_if(_touchSceneObjects.begin(), _touchSceneObjects.end(),
                              [type](const TouchedObject& t) { return int(t.Type) < int(type); });
    _touchSceneObjects.insert(place, {touched, type, other.Id()});
}

void CharacterControl::OnTriggerExit2D(stage::SceneObject& other) {
    // The other may have been destroyed: it is matched by its id, which outlives it.
    auto found =
        std::find_if(_touchSceneObjects.begin(), _touchSceneObjects.end(),
                     [&](const TouchedObject& touched) { return touched.Object == other.Id(); });
    if (found != _touchSceneObjects.end()) _touchSceneObjects.erase(found);
}
