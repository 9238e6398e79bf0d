#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/DataError.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"

namespace stage {

// What a clip track animates on its target object.
enum class AnimProperty {
    Position,  // local position [x, y, z]; on UI it adds to the anchored position
    Scale,     // local scale [x, y, z]
    Alpha,     // [a] of the object's group alpha, else its UI graphic, else its sprite display
    Color,     // [r, g, b, a] of its UI graphic, else its sprite display
    Active,    // [0] or [1]: the object's active flag, held from key to key
};
STAGE_ENUM(AnimProperty, Position, Scale, Alpha, Color, Active)

// One keyframe: the value at a time (seconds from the clip's start). The first key of a track
// may leave Value empty ([]): it then stands for the value the property has when the state is
// entered, so that a state can animate from wherever the last one left things.
struct AnimKey {
    float Time = 0;
    std::vector<float> Value;

    STAGE_RECORD(AnimKey) {
        STAGE_FIELD(Time);
        STAGE_FIELD(Value);
    }
};

// A property of one object, keyed over the clip. Values between keys are interpolated linearly
// (Active steps); before the first key the first value holds, after the last the last.
struct AnimTrack {
    // The object, as a path of names below the animator's object; empty for that object.
    std::string Path;
    AnimProperty Property = AnimProperty::Alpha;
    std::vector<AnimKey> Keys;

    // Checks what the field registry cannot: at least one key, the value size of each key for
    // the property, keys in time order. Each problem is added to `errors`, at `pointer` (the
    // track's place in `file`).
    void Validate(const std::string& file, const std::string& pointer,
                  std::vector<DataError>& errors) const;

    STAGE_RECORD(AnimTrack) {
        STAGE_FIELD(Path);
        STAGE_FIELD(Property);
        STAGE_FIELD(Keys);
    }
};

struct AnimClip {
    // Seconds; 0: the time of the last key.
    float Duration = 0;
    bool Loop = false;
    std::vector<AnimTrack> Tracks;

    // Duration, or the last key's time when it is 0.
    float Length() const;

    STAGE_RECORD(AnimClip) {
        STAGE_FIELD(Duration);
        STAGE_FIELD(Loop);
        STAGE_FIELD(Tracks);
    }
};

enum class AnimParameterType { Bool, Int };
STAGE_ENUM(AnimParameterType, Bool, Int)

struct AnimParameter {
    std::string Name;
    AnimParameterType Type = AnimParameterType::Bool;
    // The starting value (a bool parameter is true when it is not 0).
    int Default = 0;

    STAGE_RECORD(AnimParameter) {
        STAGE_FIELD(Name);
        STAGE_FIELD(Type);
        STAGE_FIELD(Default);
    }
};

// If / IfNot test a bool parameter; the others compare an int parameter with Threshold.
enum class AnimConditionMode { If, IfNot, Equals, NotEqual, Greater, Less };
STAGE_ENUM(AnimConditionMode, If, IfNot, Equals, NotEqual, Greater, Less)

struct AnimCondition {
    std::string Parameter;
    AnimConditionMode Mode = AnimConditionMode::If;
    int Threshold = 0;

    STAGE_RECORD(AnimCondition) {
        STAGE_FIELD(Parameter);
        STAGE_FIELD(Mode);
        STAGE_FIELD(Threshold);
    }
};

// Taken when every condition holds and, with HasExitTime, once the state has played ExitTime
// of its clip (1: to its end). A transition without conditions needs an exit time.
struct AnimTransition {
    std::string To;
    std::vector<AnimCondition> Conditions;
    bool HasExitTime = false;
    float ExitTime = 1;

    STAGE_RECORD(AnimTransition) {
        STAGE_FIELD(To);
        STAGE_FIELD(Conditions);
        STAGE_FIELD(HasExitTime);
        STAGE_FIELD(ExitTime);
    }
};

struct AnimState {
    std::string Name;
    AnimClip Clip;
    float Speed = 1;
    std::vector<AnimTransition> Transitions;

    STAGE_RECORD(AnimState) {
        STAGE_FIELD(Name);
        STAGE_FIELD(Clip);
        STAGE_FIELD(Speed);
        STAGE_FIELD(Transitions);
    }
};

// An animation controller asset ("controller", a .json file under the resource root):
//
//     {"$type": "AnimatorController",
//      "Parameters": [{"Name": "IsShow", "Type": "Bool"}],
//      "DefaultState": "Hidden",
//      "States": [
//        {"Name": "Hidden", "Clip": {"Tracks": [{"Property": "Alpha", "Keys": [{"Value": [0]}]}]},
//         "Transitions": [{"To": "In", "Conditions": [{"Parameter": "IsShow", "Mode": "If"}]}]},
//        ...],
//      "AnyStateTransitions": [...]}
//
// States play their clip from the start when entered; transitions are instant (the clip of the
// new state says where everything starts). Transitions from any state are tried first, and
// never lead back into the state already playing.
class AnimatorController {
public:
    static constexpr std::string_view AssetKind = "controller";

    std::vector<AnimParameter> Parameters;
    // The state entered first; empty: the first state.
    std::string DefaultState;
    std::vector<AnimState> States;
    std::vector<AnimTransition> AnyStateTransitions;

    // Index of the state named `name`, or -1.
    int FindState(std::string_view name) const;
    const AnimParameter* FindParameter(std::string_view name) const;
    int DefaultStateIndex() const;

    // Checks what the field registry cannot: names of states and parameters, condition modes
    // against parameter types, value sizes and key order. Each problem is added to `errors`.
    void Validate(const std::string& file, std::vector<DataError>& errors) const;

    // Registers the "controller" loader with the asset registry (done once at start-up).
    static bool RegisterLoader();

    STAGE_RECORD(AnimatorController) {
        STAGE_FIELD(Parameters);
        STAGE_FIELD(DefaultState);
        STAGE_FIELD(States);
        STAGE_FIELD(AnyStateTransitions);
    }
};

}  // namespace stage
