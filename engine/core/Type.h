#pragma once

#include <string_view>

namespace stage {

// A behaviour type as a runtime value: usable as a map key and comparable. Each behaviour class
// declares itself with STAGE_BEHAVIOUR, which links it to its base so that a query for a base
// type finds derived behaviours too.
struct TypeInfo {
    std::string_view Name;
    const TypeInfo* Base;

    bool IsA(const TypeInfo* other) const {
        for (const TypeInfo* t = this; t; t = t->Base)
            if (t == other) return true;
        return false;
    }
};

using TypeId = const TypeInfo*;

template <typename T>
TypeId TypeOf() {
    return T::StaticType();
}

}  // namespace stage

// Declares a behaviour's runtime type. Put it first in the class body:
//   class Mover : public stage::Behaviour { STAGE_BEHAVIOUR(Mover, stage::Behaviour) ... };
#define STAGE_BEHAVIOUR(Self, BaseClass)                                     \
public:                                                                      \
    static ::stage::TypeId StaticType() {                                    \
        static const ::stage::TypeInfo info{#Self, BaseClass::StaticType()}; \
        return &info;                                                        \
    }                                                                        \
    ::stage::TypeId Type() const override {                                  \
        return StaticType();                                                 \
    }                                                                        \
                                                                             \
private:
