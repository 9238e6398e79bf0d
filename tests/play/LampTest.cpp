// The lamp room, played through the built game with taps on the story panel only
// (fixtures/Lamp.txt confirms every line 0.3 s after it shows, whether the story or one of the
// timeline's dialogue clips shows it). The section plays the scene's timeline up to each of its
// pause signals with PlayEvent, says its lines between, clears the timeline and goes on to the
// end. What happened is read back from the transcript the run wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/CommandLine.h"
#include "engine/core/Log.h"
#include "story/NovelsConfig.h"
#include "tests/support/PlaySession.h"

namespace {

constexpr std::string_view kLampSection = "Story/Ch1/Lamp";

class LampTest : public testsupport::PlayWorld {
protected:
    LampTest() : PlayWorld("novels-lamp") {}

    // Where the lamp's section stands in the first chapter, found in the story's own list so
    // that a section added before it does not break the test.
    static int LampSectionIndex() {
        const NovelsConfig* config = NovelsConfig::Instance();
        if (!config || config->Chapters.size() < 2) return -1;
        const std::vector<std::string>& sections = config->Chapters[1].SectionNodes;
        const auto found = std::find(sections.begin(), sections.end(), kLampSection);
        return found == sections.end() ? -1 : int(found - sections.begin());
    }

    // The transcript's lines, each cut to what follows its time ("event":...).
    std::vector<std::string> Play(int section) {
        CommandLine options = testsupport::HeadlessRun(folder.Path());
        options.MaxFrames = 12000;
        options.InputPath = NOVELS_PLAY_FIXTURES "/Lamp.txt";
        options.StartChapter = 1;
        options.StartSection = section;
        return testsupport::PlayRun(options).Events;
    }
};

size_t FindEvent(const std::vector<std::string>& events, std::string_view part, size_t from = 0) {
    const auto found =
        std::find_if(events.begin() + long(std::min(from, events.size())), events.end(),
                     [&](const std::string& e) { return e.find(part) != e.npos; });
    return size_t(found - events.begin());
}

// The timeline's state changes in order, as "played@0.0", "paused@8.2", ...
std::vector<std::string> TimelineStates(const std::vector<std::string>& events) {
    std::vector<std::string> states;
    for (const std::string& event : events) {
        if (!event.starts_with(R"("event":"timeline")")) continue;
        const size_t state = event.find(R"("state":")") + 9;
        const size_t at = event.find(R"("at":)") + 5;
        const std::string name = event.substr(state, event.find('"', state) - state);
        char text[32];
        std::snprintf(text, sizeof text, "%s@%.1f", name.c_str(), std::atof(event.c_str() + at));
        states.push_back(text);
    }
    return states;
}

TEST_F(LampTest, TheTimelinePlaysToEachPauseTheStoryTalksBetweenAndGoesOnAfterItIsCleared) {
    const int section = LampSectionIndex();
    ASSERT_GE(section, 0) << kLampSection << " is not in the story's first chapter";
    NovelsConfig::SetInstance(nullptr);
    const std::vector<std::string> events = Play(section);
    ASSERT_FALSE(events.empty());
    const size_t entered =
        FindEvent(events, R"("event":"section","chapter":1,"section":)" + std::to_string(section));
    ASSERT_LT(entered, events.size());

    // The timeline, from PlayEvent to ClearTimeLine: it plays from the start; each dialogue
    // clip, whose lines outlast it, holds it at the clip's end (3.3, 12, 17.8 and 24.5 s) until
    // they are read; it stops at each of its three pause signals (8.2, 20.2 and 29.5 s) and goes
    // on with the next PlayEvent; clearing it stops it where the last pause left it.
    const size_t started = FindEvent(events, R"("type":"PlayEvent")", entered);
    const std::vector<std::string> expected = {
        "played@0.0",  "paused@3.3",  "played@3.3",  "paused@8.2",  "played@8.2",
        "paused@12.0", "played@12.0", "paused@17.8", "played@17.8", "paused@20.2",
        "played@20.2", "paused@24.5", "played@24.5", "paused@29.5", "stopped@29.5"};
    EXPECT_EQ(TimelineStates(events), expected);

    // Each clip's lines are shown after the timeline played into the clip and before it goes
    // on from the clip's end, where it was held for them.
    for (auto [line, from, held] : {std::tuple{"Kai! Wind her up!", "0.000", "3.300"},
                                    std::tuple{"Winding! She's fighting me", "0.000", "3.300"},
                                    std::tuple{"Keepers' lights, she called", "8.200", "12.000"},
                                    std::tuple{"Then she's here too.", "8.200", "12.000"},
                                    std::tuple{"Far out on the water", "12.000", "17.800"},
                                    std::tuple{"I'd better write down", "20.200", "24.500"}}) {
        SCOPED_TRACE(line);
        const size_t into = FindEvent(events, R"("state":"played","at":)" + std::string(from));
        const size_t shown = FindEvent(events, line, into);
        const size_t goesOn = FindEvent(events, R"("state":"played","at":)" + std::string(held));
        EXPECT_LT(into, shown);
        EXPECT_LT(shown, goesOn);
        ASSERT_LT(goesOn, events.size());
    }

    // The story's own lines come at the pauses: each after the signal that stopped the
    // timeline and before the PlayEvent that lets it go on.
    size_t at = started;
    for (const char* line : {"The flame caught.", "Forty years and one winter."}) {
        SCOPED_TRACE(line);
        const size_t signal = FindEvent(events, R"("event":"signal","name":"Pause")", at);
        const size_t shown = FindEvent(events, line, at);
        const size_t next = FindEvent(events, R"("type":"PlayEvent")", shown);
        EXPECT_LT(signal, shown);
        ASSERT_LT(next, events.size());
        at = next;
    }
    const size_t lastSignal = FindEvent(events, R"("event":"signal","name":"Pause")", at);
    const size_t cleared = FindEvent(events, R"("type":"ClearTimeLine")", at);
    EXPECT_LT(lastSignal, cleared);
    ASSERT_LT(cleared, events.size());

    // After the timeline: the scene is left, the lamp lit is told on black, and the story goes
    // on to the storm's chapter.
    const size_t left = FindEvent(events, R"("type":"LeaveScene")", cleared);
    const size_t lit = FindEvent(events, "The lamp on Gull Rock turns again.", cleared);
    const size_t storm = FindEvent(events, R"("event":"section","chapter":2,"section":0)", lit);
    EXPECT_LT(left, lit);
    ASSERT_LT(storm, events.size());
    EXPECT_EQ(FindEvent(events, R"("event":"warning")"), events.size())
        << events[std::min(FindEvent(events, R"("event":"warning")"), events.size() - 1)];
    EXPECT_TRUE(Problems().empty()) << Problems().front();
}

}  // namespace
