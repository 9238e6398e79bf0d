#pragma once

// Public methods of behaviours that authored data may call by name: a timeline signal's
// reaction ({"$type": "CallMethodReaction", "Target": {"$ref": ".", "type": "TimeLineReceiver"},
// "Method": "OnCallPause"}). A class lists each such method once, in its own .cpp:
//
//     STAGE_METHOD(TimeLineReceiver, OnCallPause);
//
// The method takes no arguments; what it returns is dropped. A method registered for a class is
// found for every class derived from it.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Type.h"

namespace stage {

class BehaviourMethods {
public:
    using Call = void (*)(Behaviour& self);

    // Registering a name twice for one class is an assert: one of the two would be unreachable.
    static bool Register(TypeId type, std::string_view name, Call call);
    // The method `name` of `type` or of the nearest base that has one; null when none has.
    static Call Find(TypeId type, std::string_view name);
    // The names registered for `type` and its bases, for messages.
    static std::vector<std::string_view> Names(TypeId type);
    // Whether any class registers a method of that name (lint, which sees no objects).
    static bool AnyNamed(std::string_view name);
};

}  // namespace stage

#define STAGE_METHOD_CONCAT_(a, b) a##b
#define STAGE_METHOD_NAME_(counter) STAGE_METHOD_CONCAT_(stageMethodRegistered_, counter)
#define STAGE_METHOD(Class, Method)                                                            \
    [[maybe_unused]] static const bool STAGE_METHOD_NAME_(__COUNTER__) =                       \
        ::stage::BehaviourMethods::Register(Class::StaticType(), #Method,                      \
                                            [](::stage::Behaviour& stageMethodSelf) {          \
                                                static_cast<Class&>(stageMethodSelf).Method(); \
                                            })
