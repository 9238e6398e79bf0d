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
        STAGE_ABOUT("one keyframe of an animation track");
        STAGE_FIELD(Time, "seconds from the clip's start");
        STAGE_FIELD(Value,
                    "the value at that time (1 number for Alpha and Active, 2 or 3 for Position "
                    "and Scale, 4 for Color); empty on the first key: the value the property has "
                    "when the state is entered");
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
        STAGE_ABOUT("one property of one object, keyed over a clip");
        STAGE_FIELD(Path,
                    "the animated object, as a path of names below the animator's object; empty: "
                    "that object");
        STAGE_FIELD(Property, "the property the keys set");
        STAGE_FIELD(Keys,
                    "the keyframes in time order; values between them are interpolated linearly "
                    "(Active steps)");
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
        STAGE_ABOUT("the keyed tracks an animator state or an animation track clip plays");
        STAGE_FIELD(Duration, "seconds; 0: the time of the last key");
        STAGE_FIELD(Loop, "starts again from 0 at its end; off: holds its last frame");
        STAGE_FIELD(Tracks, "the animated properties");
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
        STAGE_ABOUT("a named value that code sets and transitions test");
        STAGE_FIELD(Name, "the name code sets it by");
        STAGE_FIELD(Type, "Bool or Int");
        STAGE_FIELD(Default, "the starting value; a Bool parameter is true when it is not 0");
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
        STAGE_ABOUT("one test of a parameter that a transition needs");
        STAGE_FIELD(Parameter, "name of the parameter tested");
        STAGE_FIELD(Mode,
                    "If and IfNot test a Bool; Equals, NotEqual, Greater and Less compare an Int "
                    "with Threshold");
        STAGE_FIELD(Threshold, "the number an Int parameter is compared with");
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
        STAGE_ABOUT("a way from one animator state to another, taken when its conditions hold");
        STAGE_FIELD(To, "name of the state it leads to");
        STAGE_FIELD(Conditions,
                    "tests that must all hold; empty: the transition needs HasExitTime");
        STAGE_FIELD(HasExitTime, "waits until the state has played ExitTime of its clip");
        STAGE_FIELD(ExitTime,
                    "fraction of the clip played before leaving (with HasExitTime); 1: its end");
    }
};

struct AnimState {
    std::string Name;
    AnimClip Clip;
    float Speed = 1;
    std::vector<AnimTransition> Transitions;

    STAGE_RECORD(AnimState) {
        STAGE_ABOUT("a named state of an animation controller, playing one clip");
        STAGE_FIELD(Name, "the state's name, unique in its controller");
        STAGE_FIELD(Clip, "what the state plays");
        STAGE_FIELD(Speed, "playback speed factor of the clip; 1: as authored");
        STAGE_FIELD(Transitions, "the ways out of this state, tested in order");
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
        STAGE_ABOUT(
            "an animation controller asset: parameters, states and the transitions between them");
        STAGE_FIELD(Parameters, "the parameters code sets and transitions test");
        STAGE_FIELD(DefaultState, "the state entered first; empty: the first state");
        STAGE_FIELD(States, "the states, each with a unique name");
        STAGE_FIELD(AnyStateTransitions,
                    "transitions tested from whatever state plays, before the state's own");
    }
};

}  // namespace stage
