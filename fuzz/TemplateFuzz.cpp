// Feeds arbitrary bytes to the template loader, and instantiates whatever loads cleanly: an
// instantiation must never fail on data the loader accepted.

#include <cstdlib>
#include <string_view>

#include "engine/core/Scene.h"
#include "engine/data/ResourcePath.h"
#include "engine/data/Template.h"
#include "fuzz/FuzzRecords.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stage::Log::SetEcho(false);
    stage::ResourcePath::SetRoot(NOVELS_FUZZ_CONTENT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<stage::DataError> errors;
    std::optional<stage::Json> document = stage::ParseJson(text, "input.json", errors);
    if (!document) return 0;
    std::shared_ptr<stage::Template> loaded;
    {
        // Nested templates that fail report here rather than to the log.
        stage::DataErrorCollector collector;
        loaded = stage::Template::Read(*document, "Fuzz/Input", "input.json", errors);
    }
    if (!loaded || !errors.empty()) return 0;

    stage::Scene scene;
    stage::SceneObject* first = loaded->Instantiate(scene);
    stage::SceneObject* second = loaded->Instantiate(scene);
    if (!first || !second) std::abort();
    for (stage::Behaviour* behaviour : first->Behaviours())
        if (auto* linker = dynamic_cast<fuzzing::Linker*>(behaviour))
            (void)stage::WriteJson(*linker, {.Root = first});
    scene.Destroy(*first);
    scene.Frame(1.0 / 60);
    return 0;
}
