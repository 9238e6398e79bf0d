/*
 * Checks how mixer groups turn decibels into linear gain, and how mixers are read from JSON,
 * without a scene or an output. The first tests build the default mixer in code, set levels by
 * parameter or directly on a group, and read back the products. The fixture then writes faulty
 * mixers below a temporary resource root and compares the place each failed load reports. The last
 * test loads the content's own mixer and holds it to its group and parameter names.
 */
#include "engine/audio/AudioMixer.h"

#include <gtest/gtest.h>

#include "engine/audio/AudioAssets.h"
#include "tests/engine/audio/AudioTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace stage;
using testsupport::LogCapture;

TEST(AudioMixerTest, DecibelsToGain) {
    const struct {
        float Decibels, Gain;
    } cases[] = {
        {0, 1},       {-6.0206f, 0.5f},     {-20, 0.1f}, {-19.8f, 0.10233f},
        {6.0206f, 2}, {-79.9f, 1.0116e-4f}, {-80, 0},    {-200, 0},
    };
    // The tolerance is a thousandth of the expected gain, so -79.9 dB must still give about
    // 1.0116e-4. For a gain of 0 just 1e-9 is left, which fails if -80 dB yields the 1e-4 of the
    // plain formula 10^(dB/20) instead of silence.
    for (const auto& c : cases)
        EXPECT_NEAR(DecibelsToGain(c.Decibels), c.Gain, c.Gain * 1e-3f + 1e-9f) << c.Decibels;
}

TEST(AudioMixerTest, ParametersSetTheirGroupAndGainsMultiplyDownTheTree) {
    auto mixer = AudioMixer::CreateDefault();
    auto bgm = mixer->FindGroup("Bgm");
    auto effect = mixer->FindGroup("Effect");
    ASSERT_TRUE(bgm && effect && mixer->FindGroup("Default") && mixer->FindGroup("Master"));
    EXPECT_EQ(bgm->Parent()->Name(), "Master");

    EXPECT_TRUE(mixer->SetFloat("BgmVolume", -20));
    EXPECT_EQ(mixer->GetFloat("BgmVolume"), -20);
    EXPECT_NEAR(bgm->Gain(), 0.1f, 1e-5f);
    EXPECT_FLOAT_EQ(effect->Gain(), 1) << "one group's parameter leaves its siblings alone";

    // Master's level multiplies into both children: 0.1 * 0.5 = 0.05 for Bgm, 1 * 0.5 = 0.5 for
    // Effect.
    mixer->FindGroup("Master")->SetVolumeDb(-6.0206f);
    EXPECT_NEAR(bgm->Gain(), 0.05f, 1e-4f);
    EXPECT_NEAR(effect->Gain(), 0.5f, 1e-4f);

    EXPECT_TRUE(mixer->SetFloat("SoundVolume", -80));
    EXPECT_EQ(effect->Gain(), 0);
}

TEST(AudioMixerTest, AnUnknownParameterIsOneErrorAndChangesNothing) {
    auto mixer = AudioMixer::CreateDefault();
    LogCapture log;
    EXPECT_FALSE(mixer->SetFloat("MusicVolume", -10));
    EXPECT_FALSE(mixer->SetFloat("MusicVolume", -12));
    EXPECT_EQ(mixer->GetFloat("MusicVolume"), std::nullopt);
    // Two refused writes and one read of the same name leave a single error, so a caller that
    // repeats a wrong name every frame does not flood the log.
    ASSERT_EQ(log.Count(LogKind::Error), 1);
    EXPECT_NE(log.Lines()[0].Message.find("MusicVolume"), std::string::npos);
    EXPECT_FLOAT_EQ(mixer->FindGroup("Bgm")->Gain(), 1);
}

TEST(AudioMixerTest, AGroupKeepsItsMixerAlive) {
    auto mixer = AudioMixer::CreateDefault();
    std::weak_ptr<AudioMixer> watch = mixer;
    auto bgm = mixer->FindGroup("Bgm");
    // This drops the last direct pointer to the mixer; from here the group alone keeps it alive.
    // The final check would fail if mixer and group owned each other in a cycle.
    mixer.reset();
    ASSERT_FALSE(watch.expired());
    EXPECT_TRUE(bgm->Mixer().SetFloat("BgmVolume", -20));
    EXPECT_NEAR(bgm->Gain(), 0.1f, 1e-5f);
    bgm.reset();
    EXPECT_TRUE(watch.expired());
}

class AudioMixerFileTest : public ::testing::Test {
protected:
    void Write(const std::string& name, const std::string& text) {
        _root.Write("Audio/" + name + ".json", text);
    }

    testsupport::TempResourceRoot _root{"stage-mixers"};
};

// Each text holds exactly one mistake, and indices in the expected pointers count from zero: the
// second "A" is /Groups/1/Name.
TEST_F(AudioMixerFileTest, MistakesAreReportedAtTheirPlaceAndTheMixerIsNone) {
    const struct {
        const char* Text;
        const char* Pointer;
    } cases[] = {
        {R"({"$type": "AudioMixer", "Groups": [{"Name": "Bgm", "Parent": "Master"}]})",
         "/Groups/0/Parent"},
        {R"({"$type": "AudioMixer", "Groups": [{"Name": "A"}, {"Name": "A"}]})", "/Groups/1/Name"},
        {R"({"$type": "AudioMixer", "Groups": [{"Name": "A"}],
             "Parameters": [{"Name": "AVolume", "Group": "B"}]})",
         "/Parameters/0/Group"},
        {R"({"$type": "AudioMixer", "Grups": []})", "/Grups"},
        {R"({"$type": "AudioMixer", "Groups": [{"Name": "A", "VolumeDb": "loud"}]})",
         "/Groups/0/VolumeDb"},
    };
    int index = 0;
    for (const auto& c : cases) {
        std::string name = "Bad" + std::to_string(index++);
        Write(name, c.Text);
        // Made anew for each case and before the load, so that the count of one covers this file's
        // errors alone.
        DataErrorCollector errors;
        EXPECT_FALSE(LoadAudioMixer("Audio/" + name)) << c.Text;
        ASSERT_EQ(errors.Errors().size(), 1u) << errors.Joined();
        EXPECT_EQ(errors.Errors()[0].Pointer, c.Pointer) << errors.Joined();
        EXPECT_NE(errors.Errors()[0].File.find(name + ".json"), std::string::npos);
    }
}

TEST(AudioMixerContentTest, TheGamesMixerExposesBothVolumes) {
    testsupport::ScopedResourceRoot root("content");
    LogCapture log;
    auto mixer = LoadAudioMixer("Audio/MainMixer");
    ASSERT_TRUE(mixer) << log.All();
    EXPECT_EQ(mixer->Name(), "MainMixer");
    for (const char* group : {"Master", "Default", "Bgm", "Effect"})
        EXPECT_TRUE(mixer->FindGroup(group)) << group;
    EXPECT_TRUE(mixer->SetFloat("BgmVolume", -10));
    EXPECT_TRUE(mixer->SetFloat("SoundVolume", -10));
    // Equal to the bare -10 dB gain, about 0.316, only if the groups above add no level of their
    // own.
    EXPECT_NEAR(mixer->FindGroup("Bgm")->Gain(), DecibelsToGain(-10), 1e-6f);
    EXPECT_NEAR(mixer->FindGroup("Effect")->Gain(), DecibelsToGain(-10), 1e-6f);
    EXPECT_FLOAT_EQ(mixer->FindGroup("Default")->Gain(), 1);
}

}  // namespace
