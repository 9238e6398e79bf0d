#pragma once

#include <initializer_list>
#include <string_view>
#include <utility>

namespace stage {
class Behaviour;
}

// One authored reference of a behaviour: its field name and whether it is set.
using AuthoredReference = std::pair<std::string_view, bool>;

// Says in one error which of a behaviour's authored references are unset, naming the behaviour's
// class and object ("CharaSoulLightMove on 'Scene/Light_A' has no MainTarget, Camera: ..."), or
// nothing when all are set. The behaviour then goes on without them; each use tests its
// reference.
void ReportMissingReferences(const stage::Behaviour& behaviour,
                             std::initializer_list<AuthoredReference> references);
