/*
 * Enters the listener in its scene's Audio system on enable and takes it out on disable; without
 * that system, neither does anything.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/Audio.h"

STAGE_REGISTER(stage::AudioListener);

namespace stage {

void AudioListener::OnEnable() {
    if (Audio* audio = GetScene().GetSystem<Audio>()) audio->AddListener(*this);
}

void AudioListener::OnDisable() {
    if (Audio* audio = GetScene().GetSystem<Audio>()) audio->RemoveListener(*this);
}

}  // namespace stage
