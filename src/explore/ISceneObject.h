#pragma once

#include <cstdint>
#include <string_view>

#include "engine/data/Enum.h"

// The rooms of the story scenes. A room is known by the key it is entered under in the scene
// switcher's SceneMap.
enum class ESceneType : int32_t {
    None = 0,
    LiveRoom = 1,
    KitchenRoom = 2,
    BedRoom = 3,
    River = 6,
    Brige = 11,
    Hell = 12,
    MiniGame = 13,
    Dream = 21,
};
STAGE_ENUM(ESceneType, None, LiveRoom, KitchenRoom, BedRoom, River, Brige, Hell, MiniGame, Dream)

// What the walking character touches. It acts on what it touches in the order of these values,
// highest first, so items come before doors.
enum class ESceneObjectType : int32_t { None = 0, Link = 1, Item = 10 };
STAGE_ENUM(ESceneObjectType, None, Link, Item)

// When an item acts: when the player confirms while touching it, or as soon as the exploring
// character touches it.
enum class ESceneTriggerType : int32_t { Confire = 0, Auto = 1 };
STAGE_ENUM(ESceneTriggerType, Confire, Auto)

// A door or an item: something the character can touch, found on the object of the 2D trigger
// collider it touches.
class ISceneObject {
public:
    virtual ~ISceneObject() = default;
    virtual ESceneObjectType GetType() const = 0;
};

// The name a room is written by in content and in the transcript ("KitchenRoom").
inline std::string_view RoomName(ESceneType room) {
    const stage::EnumEntry* entry = stage::EnumInfoOf<ESceneType>().Find(int64_t(room));
    return entry ? entry->Name : std::string_view("?");
}
