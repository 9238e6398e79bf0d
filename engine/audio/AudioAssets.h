#pragma once

#include <memory>
#include <string_view>

#include "engine/audio/AudioForward.h"

namespace stage {

// Registers this module's asset kinds with engine/data's Assets: "clip" (.ogg or .wav under the
// resource root: "Sound/Type") and "mixer" (.json: "Audio/MainMixer"). Safe to call more than
// once; the Audio system and the two loaders below call it, so a tool that only loads assets
// needs no extra step.
void RegisterAudioAssets();

// The clip at a resource path, decoded on first use and cached. A path that does not load is
// logged once and cached as none.
std::shared_ptr<AudioClip> LoadAudioClip(std::string_view path);

// The mixer asset at a resource path, cached like clips: every user of the path shares one
// mixer, so a parameter set through one is heard through all.
std::shared_ptr<AudioMixer> LoadAudioMixer(std::string_view path);

}  // namespace stage
