#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/DataError.h"
#include "engine/data/Record.h"

namespace stage {

class AudioMixer;

// The quietest level a group has: at or below it a group is silent, not merely quiet.
inline constexpr float kSilentDecibels = -80;

// Linear gain of a level in decibels: 0 dB is 1, -6 dB about 0.5, kSilentDecibels and below 0.
float DecibelsToGain(float decibels);

struct AudioMixerGroupDef {
    std::string Name;
    // The group this one feeds into; empty for a top group. It must be listed earlier.
    std::string Parent;
    float VolumeDb = 0;

    STAGE_RECORD(AudioMixerGroupDef) {
        STAGE_ABOUT("one group of an audio mixer");
        STAGE_FIELD(Name, "the group's name, unique in its mixer");
        STAGE_FIELD(Parent, "the group this one feeds into, listed earlier; empty: a top group");
        STAGE_FIELD(VolumeDb, "the group's volume in decibels; 0: unchanged, below 0: quieter");
    }
};

// A float exposed by name that sets the volume of one group, in decibels.
struct AudioMixerParameterDef {
    std::string Name;
    std::string Group;

    STAGE_RECORD(AudioMixerParameterDef) {
        STAGE_ABOUT("a named number that sets the volume of one mixer group, in decibels");
        STAGE_FIELD(Name, "the name code sets it by");
        STAGE_FIELD(Group, "name of the group whose volume it sets");
    }
};

// A group of a mixer that sources send their sound to. Its gain is its own volume times the
// gains of the groups above it; the Audio system multiplies it into every source routed here.
class AudioMixerGroup {
public:
    const std::string& Name() const { return _name; }
    AudioMixerGroup* Parent() const { return _parent; }
    AudioMixer& Mixer() const { return *_mixer; }

    float VolumeDb() const { return _volumeDb; }
    void SetVolumeDb(float decibels);
    // The linear gain that reaches the output, through every group above this one.
    float Gain() const;

private:
    friend class AudioMixer;
    AudioMixerGroup(AudioMixer& mixer, std::string name, AudioMixerGroup* parent, float volumeDb);

    AudioMixer* _mixer;
    std::string _name;
    AudioMixerGroup* _parent;
    float _volumeDb;
    float _gain;
};

// Mixer groups in a tree and float parameters exposed on them, in decibels. The gains are ours
// (multiplied in code), not OpenAL effects, so the mix is the same on every backend.
//
// A mixer asset is a file such as content/Audio/MainMixer.json:
//   {"$type": "AudioMixer",
//    "Groups": [{"Name": "Master"}, {"Name": "Bgm", "Parent": "Master"}],
//    "Parameters": [{"Name": "BgmVolume", "Group": "Bgm"}]}
// loaded with LoadAudioMixer or an AssetRef<AudioMixer>. The lists are read once, when the
// mixer is built; changing them afterwards changes nothing.
//
// A group handed out by FindGroup shares ownership of its mixer, so a source routed to a group
// keeps the mixer alive.
class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    static constexpr std::string_view AssetKind = "mixer";

    std::vector<AudioMixerGroupDef> Groups;
    std::vector<AudioMixerParameterDef> Parameters;

    STAGE_RECORD(AudioMixer) {
        STAGE_ABOUT(
            "an audio mixer asset: groups in a tree and the volume parameters exposed on them");
        STAGE_FIELD(Groups, "the groups, each parent before its children");
        STAGE_FIELD(Parameters, "the volume parameters code sets by name");
    }

    AudioMixer() = default;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // A mixer written in code must be sound: names unique, parents listed before their
    // children, parameters bound to known groups.
    static std::shared_ptr<AudioMixer> Create(std::string name,
                                              std::vector<AudioMixerGroupDef> groups,
                                              std::vector<AudioMixerParameterDef> parameters);
    // The game's mixer: "Master" feeding "Default", "Bgm" and "Effect", with "BgmVolume" bound
    // to "Bgm" and "SoundVolume" to "Effect".
    static std::shared_ptr<AudioMixer> CreateDefault();

    // What is wrong with the lists, each mistake at its JSON pointer in `file`; empty when the
    // mixer can be built as authored.
    std::vector<DataError> Problems(const std::string& file) const;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    std::shared_ptr<AudioMixerGroup> FindGroup(std::string_view name);
    size_t GroupCount();

    // Sets an exposed parameter. Returns false (and logs an error, once per name) when the
    // mixer exposes no such parameter.
    bool SetFloat(std::string_view name, float decibels);
    std::optional<float> GetFloat(std::string_view name);

private:
    struct Parameter {
        std::string Name;
        AudioMixerGroup* Group;
    };

    // Builds the groups from the lists on first use; entries that Problems() reports are left
    // out (a loaded mixer with problems is never handed out, so this only guards misuse).
    void Build();
    const Parameter* FindParameter(std::string_view name);
    AudioMixerGroup* FindBuiltGroup(std::string_view name) const;

    std::string _name;
    bool _built = false;
    std::vector<std::unique_ptr<AudioMixerGroup>> _groups;
    std::vector<Parameter> _parameters;
    std::vector<std::string> _reportedNames;
};

// A mixer group as a field: authored as {"Mixer": "Audio/MainMixer", "Group": "Bgm"}, or handed
// over in code from AudioMixer::FindGroup. It finds its group on first use and keeps it; assign
// a new reference to route elsewhere. A group the mixer does not have is one logged error, and
// the reference reads as none.
class AudioMixerGroupRef {
public:
    AssetRef<AudioMixer> Mixer;
    std::string Group;

    STAGE_RECORD(AudioMixerGroupRef) {
        STAGE_ABOUT("a group of a mixer that sound is routed to");
        STAGE_FIELD(Mixer, "the mixer asset");
        STAGE_FIELD(Group, "the group's name in that mixer");
    }

    AudioMixerGroupRef() = default;
    AudioMixerGroupRef(std::nullptr_t) {}
    AudioMixerGroupRef(std::shared_ptr<AudioMixerGroup> group);

    const std::shared_ptr<AudioMixerGroup>& Shared() const;
    AudioMixerGroup* get() const { return Shared().get(); }
    AudioMixerGroup* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }

private:
    mutable std::shared_ptr<AudioMixerGroup> _group;
    mutable bool _resolved = false;
};

}  // namespace stage
