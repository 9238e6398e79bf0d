#include "game/Transcript.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <limits>
#include <sstream>

#include "engine/core/Scene.h"
#include "game/SaveConfig.h"
#include "tests/support/LogCapture.h"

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
    EXPECT_FALSE(transcript->WriteFailed());
}

// However long a run, its time stays a short, valid JSON number: milliseconds while they are
// readable, an exponent beyond, null for a clock that is no number.
TEST(TranscriptTimeTest, EveryTimeIsAValidJsonNumber) {
    struct Case {
        double time;
        const char* written;
    };
    const Case cases[] = {
        {0.0166, "0.017"},
        {123456.78949, "123456.789"},
        {999999999999.0, "999999999999.000"},
        {2.5e12, "2.500000e+12"},
        {1.7976931348623157e308, "1.797693e+308"},
        {std::numeric_limits<double>::infinity(), "null"},
    };
    for (const Case& c : cases) {
        stage::Scene scene;
        auto stream = std::make_unique<std::ostringstream>();
        std::ostringstream* out = stream.get();
        scene.AddSystem<Transcript>(scene, std::move(stream));
        scene.Frame(c.time);
        Transcript::Section(1, 0);

        const std::string line = out->str();
        EXPECT_NE(line.find(std::string(",\"time\":") + c.written + ","), std::string::npos)
            << line;
        const nlohmann::json parsed = nlohmann::json::parse(line, nullptr, false);
        ASSERT_FALSE(parsed.is_discarded()) << line;
        if (std::isfinite(c.time))
            EXPECT_NEAR(parsed["time"].get<double>(), c.time, std::abs(c.time) * 1e-6 + 1e-3);
        else
            EXPECT_TRUE(parsed["time"].is_null());
    }
}

// A stream on a disk that fills up: it takes `room` bytes, then every write fails as a full
// disk does; with `FailFlush` it takes every write and fails when flushed.
class FullDiskStream : public std::ostream {
public:
    FullDiskStream(size_t room, bool failFlush) : std::ostream(nullptr), _buffer(room, failFlush) {
        rdbuf(&_buffer);
    }
    size_t BytesTaken() const { return _buffer.Taken; }

private:
    struct Buffer : std::streambuf {
        Buffer(size_t room, bool failFlush) : Room(room), FailFlush(failFlush) {}
        std::streamsize xsputn(const char*, std::streamsize count) override {
            if (size_t(count) > Room) {
                errno = ENOSPC;
                return 0;
            }
            Room -= size_t(count);
            Taken += size_t(count);
            return count;
        }
        int_type overflow(int_type) override {
            errno = ENOSPC;
            return traits_type::eof();
        }
        int sync() override {
            if (!FailFlush) return 0;
            errno = ENOSPC;
            return -1;
        }
        size_t Room;
        bool FailFlush;
        size_t Taken = 0;
    } _buffer;
};

// The first line lost (at a write or at the frame's flush) is an error at once, naming the
// transcript and why; nothing more is written or said after it, and observers (the input
// script's `after` lines) still hear every event.
TEST(TranscriptWriteTest, TheFirstLostLineIsOneErrorAndTheRunGoesOn) {
    struct Case {
        const char* name;
        size_t room;
        bool failFlush;
        size_t taken;  // bytes the stream took before it failed
    };
    const Case cases[] = {
        {"the first write", 0, false, 0},
        {"a write after the first line", 100, false, 63},
        {"the frame's flush", 1 << 20, true, 126},
    };
    for (const Case& c : cases) {
        stage::Scene scene;
        auto stream = std::make_unique<FullDiskStream>(c.room, c.failFlush);
        FullDiskStream* disk = stream.get();
        Transcript& transcript =
            scene.AddSystem<Transcript>(scene, std::move(stream), "the transcript run.jsonl");
        int heard = 0;
        transcript.AddObserver([&](const Transcript::Event&) { ++heard; });
        testsupport::LogCapture log;

        Transcript::Command("LeaveTitle");  // 63 bytes, as is the next
        Transcript::Command("ShowDialog");
        scene.Frame(0.1);
        Transcript::Command("Wait");
        scene.Frame(0.1);
        Transcript::Quit();
        const std::vector<std::string> errors = log.Errors();

        EXPECT_TRUE(transcript.WriteFailed()) << c.name;
        EXPECT_EQ(errors, (std::vector<std::string>{
                              "cannot write the transcript run.jsonl (No space left on device): "
                              "the rest of the run is not recorded"}))
            << c.name;
        EXPECT_EQ(disk->BytesTaken(), c.taken) << c.name;
        EXPECT_EQ(heard, 4) << c.name;
    }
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
