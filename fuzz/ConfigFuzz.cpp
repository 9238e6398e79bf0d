// Feeds arbitrary bytes to the config asset loader. Besides not crashing, a document that loads
// must survive being written and read again unchanged, and so must its copy.

#include <cstdlib>
#include <string_view>

#include "engine/data/Config.h"
#include "engine/data/ResourcePath.h"
#include "fuzz/FuzzRecords.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stage::Log::SetEcho(false);
    stage::ResourcePath::SetRoot(NOVELS_FUZZ_CONTENT);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<stage::DataError> errors;
    auto loaded = stage::ConfigAssets::Parse<fuzzing::Everything>(text, "input.json", errors);
    for (const stage::DataError& error : errors)
        if (error.Text().empty()) std::abort();
    if (!loaded) return 0;

    stage::Json written = stage::ConfigAssets::Write(*loaded);
    auto reread =
        stage::ConfigAssets::Parse<fuzzing::Everything>(written.dump(), "written.json", errors);
    if (!reread || stage::ConfigAssets::Write(*reread) != written) std::abort();
    if (stage::ConfigAssets::Write(*stage::Clone(*loaded)) != written) std::abort();
    return 0;
}
