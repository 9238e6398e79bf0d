/*
 * Turns authored lists of groups and parameters into a tree of gains, and sets group volumes by
 * parameter name. Problems checks the lists, Create asserts that it found nothing, and Build makes
 * the groups once, at the latest on the first lookup. SetFloat goes through a parameter to its
 * group, which stores decibels and linear gain side by side; Gain multiplies up the parent chain
 * each time it is asked. A group reference looks its name up through FindGroup once and keeps the
 * answer, found or not.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

STAGE_REGISTER(stage::AudioMixerGroupDef);
STAGE_REGISTER(stage::AudioMixerParameterDef);
STAGE_REGISTER(stage::AudioMixer);
STAGE_REGISTER(stage::AudioMixerGroupRef);

namespace stage {

float DecibelsToGain(float decibels) {
    // The negated comparison also catches NaN, which compares false and so becomes silence.
    if (!(decibels > kSilentDecibels)) return 0;
    // Every 20 dB is a factor of ten in amplitude: -20 gives 0.1, +20 gives 10.
    return std::pow(10.0f, decibels / 20.0f);
}

AudioMixerGroup::AudioMixerGroup(AudioMixer& mixer, std::string name, AudioMixerGroup* parent,
                                 float volumeDb)
    : _mixer(&mixer),
      _name(std::move(name)),
      _parent(parent),
      _volumeDb(volumeDb),
      _gain(DecibelsToGain(volumeDb)) {}

void AudioMixerGroup::SetVolumeDb(float decibels) {
    // Both fields must change together: VolumeDb reads one, Gain the other.
    _volumeDb = decibels;
    _gain = DecibelsToGain(decibels);
}

// Nothing is cached across groups, so a parent's new volume counts from the next call. With this
// group and its parent both at -20 dB, the result is 0.1 * 0.1 = 0.01.
float AudioMixerGroup::Gain() const {
    float gain = _gain;
    for (const AudioMixerGroup* group = _parent; group; group = group->_parent)
        gain *= group->_gain;
    return gain;
}

std::shared_ptr<AudioMixer> AudioMixer::Create(std::string name,
                                               std::vector<AudioMixerGroupDef> groups,
                                               std::vector<AudioMixerParameterDef> parameters) {
    auto mixer = std::make_shared<AudioMixer>();
    mixer->_name = std::move(name);
    mixer->Groups = std::move(groups);
    mixer->Parameters = std::move(parameters);
    // Checked before Build, which skips bad entries without a word. The mixer's name stands where
    // a file path would.
    std::vector<DataError> problems = mixer->Problems("AudioMixer '" + mixer->_name + "'");
    STAGE_ASSERT(problems.empty(), "AudioMixer::Create: ", problems.front().Text());
    mixer->Build();
    return mixer;
}

std::shared_ptr<AudioMixer> AudioMixer::CreateDefault() {
    return Create("MainMixer",
                  {{"Master", "", 0},
                   {"Default", "Master", 0},
                   {"Bgm", "Master", 0},
                   {"Effect", "Master", 0}},
                  {{"BgmVolume", "Bgm"}, {"SoundVolume", "Effect"}});
}

std::vector<DataError> AudioMixer::Problems(const std::string& file) const {
    std::vector<DataError> problems;
    auto add = [&](std::string pointer, std::string message) {
        problems.push_back({file, std::move(pointer), std::move(message)});
    };
    for (size_t i = 0; i < Groups.size(); ++i) {
        const AudioMixerGroupDef& group = Groups[i];
        std::string at = Str("/Groups/", i);
        if (group.Name.empty()) add(at + "/Name", "a group needs a name");
        // Looks only at entries before this one, so it serves both checks below: a repeated name
        // is found at its second use, and a group naming itself or a later one as parent is
        // refused, which rules out cycles.
        auto earlier = [&](std::string_view name) {
            return std::any_of(Groups.begin(), Groups.begin() + ptrdiff_t(i),
                               [&](const AudioMixerGroupDef& g) { return g.Name == name; });
        };
        if (!group.Name.empty() && earlier(group.Name))
            add(at + "/Name", Str("group '", group.Name, "' is defined twice"));
        if (!group.Parent.empty() && !earlier(group.Parent))
            add(at + "/Parent",
                Str("parent '", group.Parent, "' is not a group listed before this one"));
    }
    for (size_t i = 0; i < Parameters.size(); ++i) {
        const AudioMixerParameterDef& parameter = Parameters[i];
        std::string at = Str("/Parameters/", i);
        if (parameter.Name.empty()) add(at + "/Name", "a parameter needs a name");
        // Adds one problem per earlier namesake, so a third copy is reported twice.
        for (size_t j = 0; j < i; ++j)
            if (!parameter.Name.empty() && Parameters[j].Name == parameter.Name)
                add(at + "/Name", Str("parameter '", parameter.Name, "' is exposed twice"));
        bool known = std::any_of(Groups.begin(), Groups.end(), [&](const AudioMixerGroupDef& g) {
            return g.Name == parameter.Group;
        });
        if (!known) add(at + "/Group", Str("'", parameter.Group, "' is not a group of this mixer"));
    }
    return problems;
}

void AudioMixer::Build() {
    if (_built) return;
    _built = true;
    for (const AudioMixerGroupDef& group : Groups) {
        if (group.Name.empty() || FindBuiltGroup(group.Name)) continue;
        // A parent not built yet comes back null, which makes this a top group.
        AudioMixerGroup* parent = group.Parent.empty() ? nullptr : FindBuiltGroup(group.Parent);
        // Each group has its own allocation, so the parent and parameter pointers to it survive
        // the vector growing.
        _groups.push_back(std::unique_ptr<AudioMixerGroup>(
            new AudioMixerGroup(*this, group.Name, parent, group.VolumeDb)));
    }
    // Runs after all groups exist, since a parameter may name any of them. Of parameters sharing a
    // name, the first with a known group wins.
    for (const AudioMixerParameterDef& parameter : Parameters) {
        AudioMixerGroup* group = FindBuiltGroup(parameter.Group);
        bool taken = std::any_of(_parameters.begin(), _parameters.end(),
                                 [&](const Parameter& p) { return p.Name == parameter.Name; });
        if (group && !taken) _parameters.push_back({parameter.Name, group});
    }
}

// Does not call Build, because Build itself uses it; other callers must build first.
AudioMixerGroup* AudioMixer::FindBuiltGroup(std::string_view name) const {
    for (const auto& group : _groups)
        if (group->Name() == name) return group.get();
    return nullptr;
}

// The mixer must already be owned by a shared_ptr, or shared_from_this throws once a group is
// found.
std::shared_ptr<AudioMixerGroup> AudioMixer::FindGroup(std::string_view name) {
    Build();
    AudioMixerGroup* group = FindBuiltGroup(name);
    if (!group) return nullptr;
    // Shares ownership of the mixer: the group lives as long as anyone routes to it.
    return std::shared_ptr<AudioMixerGroup>(shared_from_this(), group);
}

size_t AudioMixer::GroupCount() {
    Build();
    return _groups.size();
}

const AudioMixer::Parameter* AudioMixer::FindParameter(std::string_view name) {
    Build();
    for (const Parameter& parameter : _parameters)
        if (parameter.Name == name) return &parameter;
    return nullptr;
}

bool AudioMixer::SetFloat(std::string_view name, float decibels) {
    if (const Parameter* parameter = FindParameter(name)) {
        parameter->Group->SetVolumeDb(decibels);
        return true;
    }
    // A slider may set it every frame; say it once.
    if (std::find(_reportedNames.begin(), _reportedNames.end(), name) == _reportedNames.end()) {
        _reportedNames.emplace_back(name);
        Log::Error(Str("AudioMixer '", _name, "' exposes no parameter '", name, "'"));
    }
    return false;
}

// Reads the group's own volume, so a direct SetVolumeDb shows here too, as does a change through
// another parameter on the same group. An unknown name gives nullopt and logs nothing.
std::optional<float> AudioMixer::GetFloat(std::string_view name) {
    if (const Parameter* parameter = FindParameter(name)) return parameter->Group->VolumeDb();
    return std::nullopt;
}

// Starts out resolved, so Shared returns this group, or none for null, without a lookup by name.
AudioMixerGroupRef::AudioMixerGroupRef(std::shared_ptr<AudioMixerGroup> group)
    : _group(std::move(group)), _resolved(true) {
    if (!_group) return;
    Mixer = AssetRef<AudioMixer>(_group->Mixer().shared_from_this());
    Group = _group->Name();
}

const std::shared_ptr<AudioMixerGroup>& AudioMixerGroupRef::Shared() const {
    if (_resolved) return _group;
    // Set before the lookup so that a failure is remembered too: the error is logged once, and
    // later changes to Mixer or Group are not noticed.
    _resolved = true;
    // No group name or no mixer means unrouted, which is not an error.
    if (Group.empty() || !Mixer) return _group;
    _group = Mixer->FindGroup(Group);
    if (!_group)
        Log::Error(Str("AudioMixer '", Mixer.Path().empty() ? Mixer->Name() : Mixer.Path(),
                       "' has no group '", Group, "'"));
    return _group;
}

}  // namespace stage
