#pragma once

#include <string_view>
#include <typeinfo>

#include "engine/core/Type.h"

// The one way to reach a collaborator singleton that may not be there.
//
// The story, its panel, the game flow and the audio reach one another through singletons
// (T::Instance()). Boot makes them all, so one missing means a broken boot, a world built
// without it (a test, a tool) or one destroyed while the story runs. The asker then goes on
// without it rather than end the run, and the log says so once per run (per scene), naming what
// was missing and who asked: a line typed one character per frame asks thirty times a second,
// and the first report is the useful one.
//
//     if (UINovelsPanel* panel = RequireInstance<UINovelsPanel>("BlackScreen"))
//         co_await panel->BlackEnter(EBlackType::Black, FadeTime);
//
// Where being absent is a normal state (no runner to clear before the first one, an optional
// service), test T::Instance() or T::HasInstance() directly instead.
template <typename T>
T* RequireInstance(std::string_view asker);

namespace MissingInstance {

// Logs, as an error, that `asker` found no `missing`: the first time this pair is reported in
// the current scene (or, with no scene, in the program), and never again for it there.
void Report(std::string_view missing, std::string_view asker);
// The same for a class that is not a behaviour, by its simple name ("GlobalConfig").
void Report(const std::type_info& missing, std::string_view asker);

}  // namespace MissingInstance

template <typename T>
T* RequireInstance(std::string_view asker) {
    if (T* instance = T::Instance()) return instance;
    if constexpr (requires { T::StaticType(); })
        MissingInstance::Report(stage::TypeOf<T>()->Name, asker);
    else
        MissingInstance::Report(typeid(T), asker);
    return nullptr;
}
