#pragma once

// The audio module's types, for headers that only hold or pass them (a record with a clip).
namespace stage {

class Audio;
class AudioClip;
class AudioListener;
class AudioMixer;
class AudioMixerGroup;
class AudioSource;

}  // namespace stage
