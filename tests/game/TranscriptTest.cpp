#include "game/Transcript.h"

#include <gtest/gtest.h>

#include <sstream>

#include "engine/core/Scene.h"
#include "game/SaveConfig.h"

namespace {

class TranscriptTest : public testing::Test {
protected:
    TranscriptTest() {
        auto stream = std::make_unique<std::ostringstream>();
        out = stream.get();
        transcript = &scene.AddSystem<Transcript>(scene, std::move(stream));
    }

    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::istringstream in(out->str());
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    stage::Scene scene;
    std::ostringstream* out = nullptr;
    Transcript* transcript = nullptr;
};

// Every event in its documented form, stamped with the frame and the unscaled time; texts are
// JSON strings whatever they hold, and the save record is the object as written.
TEST_F(TranscriptTest, EachEventIsOneCompactJsonLine) {
    scene.Frame(0.25);
    Transcript::Title(Transcript::TitleState::Entered);
    Transcript::Section(1, 2);
    Transcript::Save({.ChapterIndex = 1,
                      .SectionIndex = 2,
                      .BgmVolume = 100,
                      .CharSpeed = 20,
                      .ForceTextWait = 500,
                      .IsSkip = false});
    scene.Frame(0.25);
    Transcript::Line(Transcript::LineKind::Dialog, "She said \"wait\"\\\n\t\x01 \xe2\x80\xa6",
                     "Mia");
    Transcript::Line("black", "Night fell.", "");
    Transcript::Command("LeaveTitle");
    Transcript::Shot("title");
    Transcript::Warning("no such object");
    Transcript::Title(Transcript::TitleState::Left);
    Transcript::Quit();

    const std::vector<std::string> expected = {
        R"({"frame":1,"time":0.250,"event":"title","state":"entered"})",
        R"({"frame":1,"time":0.250,"event":"section","chapter":1,"section":2})",
        R"({"frame":1,"time":0.250,"event":"save","record":{"ChapterIndex":1,"SectionIndex":2,)"
        R"("BgmVolume":100,"CharSpeed":20,"ForceTextWait":500,"IsSkip":false}})",
        R"({"frame":2,"time":0.500,"event":"line","kind":"dialog",)"
        R"("text":"She said \"wait\"\\\n\t\u0001 …","speaker":"Mia"})",
        R"({"frame":2,"time":0.500,"event":"line","kind":"black","text":"Night fell.","speaker":""})",
        R"({"frame":2,"time":0.500,"event":"command","type":"LeaveTitle"})",
        R"({"frame":2,"time":0.500,"event":"shot","name":"title"})",
        R"({"frame":2,"time":0.500,"event":"warning","message":"no such object"})",
        R"({"frame":2,"time":0.500,"event":"title","state":"left"})",
        R"({"frame":2,"time":0.500,"event":"quit"})",
    };
    EXPECT_EQ(Lines(), expected);
    EXPECT_EQ(transcript->EventCount(), 10);
}

// Observers read values as text (the save's six fields one by one), in the order they were
// added; one that removes itself while called hears no more.
TEST_F(TranscriptTest, ObserversHearEveryEventAndMayLeaveWhileCalled) {
    std::vector<std::string> heard;
    Transcript::ObserverId once = 0;
    once = transcript->AddObserver([&](const Transcript::Event& event) {
        heard.push_back(std::string("once ").append(event.Name));
        transcript->RemoveObserver(once);
    });
    transcript->AddObserver([&](const Transcript::Event& event) {
        std::string line(event.Name);
        for (const Transcript::Field& field : event.Fields)
            line.append(" ").append(field.Key).append("=").append(field.Value);
        heard.push_back(line);
    });
    Transcript::Save({.ChapterIndex = 3, .SectionIndex = 1, .BgmVolume = 55, .IsSkip = true});
    Transcript::Section(3, 1);
    EXPECT_EQ(heard, (std::vector<std::string>{
                         "once save",
                         "save ChapterIndex=3 SectionIndex=1 BgmVolume=55 CharSpeed=0 "
                         "ForceTextWait=0 IsSkip=true",
                         "section chapter=3 section=1",
                     }));
}

// A scene without a transcript: reporting is a no-op, so the game never tests for one.
TEST(TranscriptAbsentTest, ReportingWithoutATranscriptDoesNothing) {
    stage::Scene scene;
    EXPECT_FALSE(Transcript::Enabled());
    Transcript::Line("dialog", "Hello", "");
    Transcript::Quit();
    EXPECT_EQ(Transcript::Of(scene), nullptr);
}

}  // namespace
