#include "engine/audio/AudioAssets.h"

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/Config.h"
#include "engine/data/DataError.h"
#include "engine/data/Json.h"

namespace stage {

namespace {

std::string ClipName(std::string_view path) {
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// A mixer file is read by the field registry; on top of what it checks, the lists must make a
// tree. Any mistake and the mixer loads as none (each mistake reported at its place).
std::shared_ptr<AudioMixer> LoadMixerFile(const AssetFile& file) {
    std::vector<DataError> errors;
    std::string name = file.File.generic_string();
    std::shared_ptr<AudioMixer> mixer;
    if (std::optional<Json> document = ReadJsonFile(name, errors)) {
        const ClassInfo& type = Records::Of<AudioMixer>();
        ReadContext context(name, errors);
        ConfigDocument read = ConfigAssets::Read(*document, &type, context);
        if (read.Object)
            mixer = std::shared_ptr<AudioMixer>(
                read.Object,
                static_cast<AudioMixer*>(read.Type->CastTo(type.Key, read.Object.get())));
        if (mixer) {
            std::vector<DataError> problems = mixer->Problems(name);
            errors.insert(errors.end(), problems.begin(), problems.end());
        }
    }
    for (DataError& error : errors)
        ReportDataError(std::move(error));
    if (!errors.empty()) return nullptr;
    mixer->SetName(ClipName(file.Path));
    return mixer;
}

}  // namespace

void RegisterAudioAssets() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    // Decoding reads the file alone: a boot decodes its music on a worker (Assets::LoadAhead).
    Assets::Register<AudioClip>(
        "clip", {".ogg", ".wav"},
        [](const AssetFile& file) { return AudioClip::Decode(file.File, ClipName(file.Path)); },
        LoaderThread::Any);
    Assets::Register<AudioMixer>("mixer", {".json"}, LoadMixerFile);
}

// Registered when the program starts, in any program that links the audio module's assets, so
// that a clip or mixer field read before the Audio system exists still resolves.
[[maybe_unused]] const bool registeredAtStart = (RegisterAudioAssets(), true);

std::shared_ptr<AudioClip> LoadAudioClip(std::string_view path) {
    RegisterAudioAssets();
    return Assets::Load<AudioClip>(path);
}

std::shared_ptr<AudioMixer> LoadAudioMixer(std::string_view path) {
    RegisterAudioAssets();
    return Assets::Load<AudioMixer>(path);
}

}  // namespace stage
