#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "story/StoryCommands.h"
#include "tests/story/StoryWorld.h"

namespace {

using Novels::BlackScreenContent;
using Novels::DialogueContent;
using Novels::EventContent;
using Novels::NovelsNodeData;
using Novels::PopupContent;
using Novels::SEAudioContent;
using storytest::FramesOf;
using storytest::Node;
using EPosType = CharaShowData::EPosType;

// A dialogue line that needs no confirmation and goes on at once after it is shown.
std::shared_ptr<DialogueContent> Line(std::string text, std::string placement = "",
                                      ETextEffect effect = ETextEffect::None) {
    auto line = std::make_shared<DialogueContent>();
    line->Str = std::move(text);
    line->ShowStr = std::move(placement);
    line->TextEffect = effect;
    line->IsNeedClick = false;
    line->LeaveWait = 1.0f / 128;
    return line;
}

// A black-screen text that needs no confirmation and has no waits of its own.
std::shared_ptr<BlackScreenContent> Black(std::string text,
                                          ETextEffect effect = ETextEffect::None) {
    auto black = std::make_shared<BlackScreenContent>();
    black->Str = std::move(text);
    black->TextEffect = effect;
    black->IsNeedClick = false;
    black->EnterFade = 0;
    black->StayTime = 0;
    return black;
}

std::shared_ptr<SEAudioContent> Sound(std::shared_ptr<stage::AudioClip> clip, bool wait) {
    auto sound = std::make_shared<SEAudioContent>();
    sound->Data.AudioClip = std::move(clip);
    sound->IsWait = wait;
    return sound;
}

std::shared_ptr<EventContent> Event(std::string key) {
    auto event = std::make_shared<EventContent>();
    event->Str = std::move(key);
    return event;
}

// What the player sees of a typed text, each time it or the number of typing sounds changes.
struct Seen {
    std::string Text;
    size_t Sounds = 0;
    int Frame = 0;
    bool operator==(const Seen&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Seen& seen) {
        return out << "{\"" << seen.Text << "\", " << seen.Sounds << " sounds, frame " << seen.Frame
                   << "}";
    }
};

class ContentPlaybackTest : public storytest::StoryWorld {
protected:
    // Plays the node to its end, noting `text()` and the sounds from the first step on.
    std::vector<Seen> Watch(const NovelsNodeData& node, std::function<std::string()> text,
                            std::function<void(int frame)> eachFrame = {}) {
        std::vector<Seen> seen;
        auto note = [&](int frame) {
            Seen now{text(), Sounds(), frame};
            if (seen.empty() || now.Text != seen.back().Text || now.Sounds != seen.back().Sounds)
                seen.push_back(now);
        };
        stage::RoutineHandle playing = Play(node);
        note(0);
        for (int frame = 1; playing.IsRunning() && frame < 20000; ++frame) {
            if (eachFrame) eachFrame(frame);
            scene.Frame(storytest::kDt);
            note(frame);
        }
        EXPECT_FALSE(playing.IsRunning());
        return seen;
    }
    std::vector<std::string> Texts(const std::vector<Seen>& seen) {
        std::vector<std::string> texts;
        for (const Seen& entry : seen)
            if (texts.empty() || texts.back() != entry.Text) texts.push_back(entry.Text);
        return texts;
    }
};

TEST_F(ContentPlaybackTest, TypingShowsOneMoreCodeUnitPerStepWithTheSoundAndTheWait) {
    // The box shows none of the text, then a, then ab, each with the typing sound and the
    // record's 20 ms wait, then abc.
    auto line = Line("abc", "", ETextEffect::Step);
    const int step = FramesOf(0.02);
    EXPECT_THAT(Watch(Node(line), [&] { return DialogText(); }),
                testing::ElementsAre(Seen{"", 1, 0}, Seen{"a", 2, step}, Seen{"ab", 3, 2 * step},
                                     Seen{"abc", 3, 3 * step}));
}

TEST_F(ContentPlaybackTest, TypingPaceByContentAndSettings) {
    struct Case {
        const char* Name;
        std::function<std::shared_ptr<Novels::IContent>()> Content;
        std::function<std::string(ContentPlaybackTest&)> Text;
        int Step;  // frames per character
        int LaterStep;
        std::function<void(SaveConfig&)> AfterFirstStep = {};
    };
    auto dialog = [](ContentPlaybackTest& test) { return test.DialogText(); };
    auto black = [](ContentPlaybackTest& test) { return test.BlackText(); };
    const Case cases[] = {
        {"a line's own time per character",
         [] {
             auto line = Line("abc", "", ETextEffect::Step);
             line->EffectTime = 0.05f;
             return line;
         },
         dialog, FramesOf(0.05), FramesOf(0.05)},
        {"the setting is read at every step", [] { return Line("abc", "", ETextEffect::Step); },
         dialog, FramesOf(0.02), FramesOf(0.04), [](SaveConfig& record) { record.CharSpeed = 40; }},
        {"black-screen typing goes at the setting's pace, whatever its effect time",
         [] {
             auto text = Black("abc", ETextEffect::Step);
             text->EffectTime = 0.05f;
             return text;
         },
         black, FramesOf(0.02), FramesOf(0.02)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Record().CharSpeed = 20;
        std::vector<Seen> seen = Watch(
            Node(c.Content()), [&] { return c.Text(*this); },
            [&](int) {
                if (c.AfterFirstStep && Sounds() == 1) c.AfterFirstStep(Record());
            });
        ASSERT_EQ(Texts(seen), (std::vector<std::string>{"", "a", "ab", "abc"}));
        const size_t last = seen.size() - 1;
        EXPECT_EQ(seen[last - 2].Frame - seen[last - 3].Frame, c.Step);
        EXPECT_EQ(seen[last - 1].Frame - seen[last - 2].Frame, c.LaterStep);
        EXPECT_EQ(seen[last].Frame - seen[last - 1].Frame, c.LaterStep);
        manager->StopAllSound();
        scene.Frame(storytest::kDt);
    }
}

TEST_F(ContentPlaybackTest, AStepInsideASurrogatePairShowsTheTextBeforeTheWholeCharacter) {
    // "a", an emoji (two code units) and "b": four steps, four sounds and four waits, as the
    // count of code units says, and never half of the emoji.
    auto line = Line("a\U0001F600b", "", ETextEffect::Step);
    const int step = FramesOf(0.02);
    EXPECT_THAT(
        Watch(Node(line), [&] { return DialogText(); }),
        testing::ElementsAre(Seen{"", 1, 0}, Seen{"a", 2, step}, Seen{"a", 3, 2 * step},
                             Seen{"a\U0001F600", 4, 3 * step}, Seen{"a\U0001F600b", 4, 4 * step}));
}

TEST_F(ContentPlaybackTest, TheCacheJoinsLinesOfOneSideAndClearsOnEveryOtherChange) {
    auto joined = [](std::string text, std::string placement, bool nextLine = true) {
        auto line = Line(std::move(text), std::move(placement));
        line->IsClearCache = false;
        line->IsNextLine = nextLine;
        return line;
    };
    auto longSound = stage::testing::Tone("Door", 0.25);
    struct Case {
        const char* Name;
        NovelsNodeData Node;
        std::vector<std::string> Seen;
        std::string Before = "";
    };
    const Case cases[] = {
        // A placed speaker takes 0.3 s to show before the line.
        {"the same side joins on a new line",
         Node(Line("A", "MiraLeft"), joined("B", "MiraLeftAgain")),
         {"", "A", "A\nB"}},
        {"without a new line the texts run on",
         Node(Line("A"), joined("B", "", false)),
         {"A", "AB"}},
        {"the other side clears before its portrait shows",
         Node(Line("A", "MiraLeft"), joined("B", "TheoRight")),
         {"", "A", "", "B"}},
        {"a line that clears its cache",
         Node(Line("A", "MiraLeft"), Line("B", "MiraLeft")),
         {"", "A", "", "B"}},
        {"another kind of content between clears the box when it starts",
         Node(Line("A"), Sound(longSound, true), joined("B", "")),
         {"A", "", "B"}},
        {"a black screen between clears the box",
         Node(Line("A"), Black("Night"), joined("B", "")),
         {"A", "", "B"}},
        {"a node takes up the runner's cache", Node(joined("B", "")), {"Old\nB"}, "Old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        panel->SetContent(UINovelsPanel::EShowType::Dialog, c.Before);
        panel->LastShowPos = EPosType::None;
        runner->CacheContent = c.Before;
        EXPECT_EQ(Texts(Watch(c.Node, [&] { return DialogText(); })), c.Seen);
        panel->SetContent(UINovelsPanel::EShowType::Dialog, "");
    }
}

TEST_F(ContentPlaybackTest, ALineWaitsForANewConfirmationAndABlackScreenTakesAPendingOne) {
    auto line = Line("Are you there?");
    line->IsNeedClick = true;
    line->LeaveWait = 0.25f;
    auto black = Black("Silence.");
    black->IsNeedClick = true;
    NovelsNodeData node = Node(line, black);

    // A confirmation from before the line does not count: the line clears it and shows the tip.
    runner->IsAcceptConfirm = true;
    stage::RoutineHandle playing = Play(node);
    Frames(30);
    EXPECT_TRUE(TipShown());
    EXPECT_EQ(BlackText(), "");

    // The player confirms: the tip goes and the flag is consumed.
    runner->IsAcceptConfirm = true;
    Frames(1);
    EXPECT_FALSE(TipShown());
    EXPECT_FALSE(runner->IsAcceptConfirm);

    // A second tap during the leave wait is still pending when the black screen comes, which
    // therefore does not wait: the node ends after the waits alone, and the flag is lowered.
    Frames(2);
    runner->IsAcceptConfirm = true;
    EXPECT_EQ(FramesUntilDone(playing), FramesOf(0.25) - 2 + 1 + FramesOf(0.5));
    EXPECT_EQ(BlackText(), "Silence.");
    EXPECT_FALSE(runner->IsAcceptConfirm);
}

TEST_F(ContentPlaybackTest, SkipModeWaitsForNoConfirmationButKeepsEveryTimedWait) {
    // The defaults of both records: every confirmation, fade and wait they have.
    auto line = std::make_shared<DialogueContent>();
    line->Str = "Hello.";
    line->TextEffect = ETextEffect::None;
    auto black = std::make_shared<BlackScreenContent>();
    black->Str = "Later.";
    NovelsNodeData node = Node(line, black);

    Record().IsSkip = true;
    bool tipSeen = false;
    stage::RoutineHandle playing = Play(node);
    int frames = 0;
    while (playing.IsRunning() && frames < 2000) {
        Frames(1);
        ++frames;
        tipSeen = tipSeen || TipShown();
    }
    // The line's leave wait; the black screen's fade in, text fade, stay and closing wait.
    EXPECT_EQ(frames,
              FramesOf(0.5) + FramesOf(0.5) + FramesOf(0.5) + FramesOf(1.0) + FramesOf(0.5));
    EXPECT_FALSE(tipSeen);

    // Without skip the same node waits for the player.
    Record().IsSkip = false;
    playing = Play(node);
    Frames(2000);
    EXPECT_TRUE(playing.IsRunning());
}

// The panel's fast-forward is skip mode to playback: the same frames, typing step by typing
// step; begun while a line waits, it lets the line go on as skip mode would have.
TEST_F(ContentPlaybackTest, FastForwardPlaysAsSkipModeAndEndsAWaitingLine) {
    auto line = std::make_shared<DialogueContent>();
    line->Str = "Hello there.";
    line->TextEffect = ETextEffect::Step;
    auto black = std::make_shared<BlackScreenContent>();
    black->Str = "Later.";
    black->TextEffect = ETextEffect::Step;
    NovelsNodeData node = Node(line, black, Line("Done."));
    panel->Object().SetActive(true);
    const auto seen = [&] { return DialogText() + "|" + BlackText() + (TipShown() ? "|tip" : ""); };

    // Each run from an empty screen, its typing sounds counted from its start.
    const auto watch = [&] {
        panel->SetContent(UINovelsPanel::EShowType::BlackScreen, "");
        std::vector<Seen> watched = Watch(node, seen);
        const size_t before = watched.front().Sounds;
        for (Seen& entry : watched)
            entry.Sounds -= before;
        return watched;
    };
    Record().IsSkip = true;
    const std::vector<Seen> skipped = watch();
    Record().IsSkip = false;
    panel->SetFastForward(true);
    EXPECT_EQ(watch(), skipped);
    EXPECT_TRUE(panel->IsFastForward());

    // Waiting for the player, the line goes on once fast-forward begins, with the tip gone.
    panel->StopFastForward();
    const NovelsNodeData waiting = Node(line);
    stage::RoutineHandle playing = Play(waiting);
    Frames(FramesOf(2));
    ASSERT_TRUE(TipShown());
    panel->SetFastForward(true);
    Frames(1);
    EXPECT_FALSE(TipShown());
    EXPECT_EQ(FramesUntilDone(playing), FramesOf(0.5));
}

TEST_F(ContentPlaybackTest, ALineThatClosesBothLetsTheDialogBoxLeaveFirstThenTheBlackScreen) {
    auto line = Line("Goodbye.");
    line->IsCloseDialog = true;
    line->IsCloseBlack = true;
    auto black = Black("");
    NovelsNodeData node = Node(black, line);
    stage::RoutineHandle playing = Play(node);

    int dialogLeft = -1, blackLeft = -1, frame = 0;
    bool dialogWasShown = false;
    while (playing.IsRunning() && frame < 2000) {
        Frames(1);
        ++frame;
        dialogWasShown = dialogWasShown || panel->IsDialogShow;
        if (dialogWasShown && !panel->IsDialogShow && dialogLeft < 0) dialogLeft = frame;
        if (panel->IsBlackShow) blackLeft = -1;
        if (!panel->IsBlackShow && blackLeft < 0) blackLeft = frame;
    }
    ASSERT_GE(dialogLeft, 0);
    EXPECT_EQ(blackLeft - dialogLeft, FramesOf(panel->FadeTime));
    // The black screen leaves over the fixed 0.5 s (its text is empty: one fade only).
    EXPECT_EQ(frame - blackLeft, FramesOf(0.5));
}

TEST_F(ContentPlaybackTest, EventsAndSoundsWaitOnlyForWhatTheyRun) {
    auto wait = std::make_shared<Delay>();
    wait->DelayTime = 0.25f;
    GlobalConfig::Instance()->EventMap["Pause"] = wait;
    auto quarter = stage::testing::Tone("Door", 0.25);
    const int soundFrames = FramesOf(quarter->Length());
    struct Case {
        const char* Name;
        NovelsNodeData Node;
        int Frames;
    };
    const Case cases[] = {
        {"an empty node", NovelsNodeData(), 0},
        {"an empty entry", Node(std::shared_ptr<Novels::IContent>()), 0},
        {"an event the map lacks", Node(Event("Dance")), 0},
        {"an event runs its command to its end", Node(Event("Pause")), FramesOf(0.25)},
        {"a sound not waited for", Node(Sound(quarter, false)), 0},
        {"a sound waited for: the clip's length", Node(Sound(quarter, true)), soundFrames},
        {"a sound without a clip", Node(Sound(nullptr, true)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(FramesUntilDone(Play(c.Node)), c.Frames);
    }
}

TEST_F(ContentPlaybackTest, ANodeWaitsForARunner) {
    NovelsNodeData node = Node(Line("Hello."));
    scene.Destroy(runner->Object());
    stage::RoutineHandle playing = panel->StartRoutine(node.Run());
    Frames(5);
    EXPECT_TRUE(playing.IsRunning());
    EXPECT_EQ(DialogText(), "");

    runner = &scene.CreateObject("NovelsManager").AddBehaviour<NovelsManager>();
    Frames(1);
    EXPECT_EQ(DialogText(), "Hello.");
}

// A panel lost in the middle of a typed line and a popup window lost before its popups: the node
// plays on to its end unseen, and each loss is reported once for each kind of content that
// asked, not once per character or per popup.
TEST_F(ContentPlaybackTest, ACollaboratorLostMidNodeIsReportedOnceAndTheNodeGoesOn) {
    auto popup = std::make_shared<PopupContent>();
    popup->Data.Size = {300, 200};
    NovelsNodeData node = Node(Line("Hello there, keeper.", "MiraLeft", ETextEffect::Step), popup,
                               popup, Black("Night."));
    scene.Destroy(popups->Object());
    stage::RoutineHandle playing = Play(node);
    Frames(FramesOf(0.3 + 0.1));  // the portrait shown, a few characters typed
    ASSERT_TRUE(playing.IsRunning());
    ASSERT_THAT(DialogText(), testing::AllOf(testing::StartsWith("He"),
                                             testing::Not(testing::EndsWith("keeper."))));
    scene.Destroy(panel->Object());
    panel = nullptr;

    FramesUntilDone(playing);
    EXPECT_FALSE(playing.IsRunning());
    std::vector<std::string> missing;
    for (const std::string& message : Logged())
        if (message.find(" needs the ") != std::string::npos) missing.push_back(message);
    EXPECT_THAT(missing, testing::ElementsAre(
                             testing::StartsWith("DialogueContent needs the UINovelsPanel "),
                             testing::StartsWith("PopupContent needs the UINovelsPanel "),
                             testing::StartsWith("PopupContent needs the UIPopupWindow "),
                             testing::StartsWith("BlackScreenContent needs the UINovelsPanel ")));
}

TEST_F(ContentPlaybackTest, PortraitsShowBeforeTheLineAndCloseByItsFlags) {
    auto center = Line("I keep the light.", "JunoCenter");
    auto left = Line("Who are you?", "MiraLeft");
    left->Close = Novels::EClose::Center;
    auto unknown = Line("Nobody placed.", "Nobody");
    unknown->IsClearCache = false;
    auto popup = std::make_shared<PopupContent>();
    popup->Data.Size = {300, 200};

    NovelsNodeData node = Node(center, left, unknown, popup);
    stage::RoutineHandle playing = Play(node);
    // The centre speaker takes 0.3 s to show; the line follows.
    Frames(FramesOf(0.3) - 1);
    EXPECT_EQ(DialogText(), "");
    Frames(1);
    EXPECT_EQ(DialogText(), "I keep the light.");
    EXPECT_EQ(panel->CurrentShowDict[EPosType::Center].CharaKey, "Juno");

    FramesUntilDone(playing);
    EXPECT_EQ(panel->CurrentShowDict[EPosType::Center].CharaKey, "");
    EXPECT_EQ(panel->CurrentShowDict[EPosType::Left].CharaKey, "Mira");
    // A placement the map lacks changes no portrait; the line still joins the box.
    EXPECT_EQ(panel->LastShowPos, EPosType::Left);
    EXPECT_EQ(DialogText(), "");  // the popup, another kind, cleared it
    EXPECT_EQ(popups->OpenCount(), 1u);
}

TEST_F(ContentPlaybackTest, TheTranscriptHearsEachLineOnceItIsWholeAndEachCommand) {
    auto& transcript = scene.AddSystem<Transcript>(scene);
    std::vector<std::string> heard;
    int typedAt = -1, frame = 0;
    transcript.AddObserver([&](const Transcript::Event& event) {
        std::string entry(event.Name);
        for (const Transcript::Field& field : event.Fields)
            entry += stage::Str(" ", field.Key, "=", field.Value);
        heard.push_back(entry);
        if (event.Name == "line" && typedAt < 0) typedAt = frame;
    });
    auto wait = std::make_shared<Delay>();
    GlobalConfig::Instance()->EventMap["Pause"] = wait;
    auto typed = Line("Hi", "MiraLeft", ETextEffect::Step);
    auto named = Line("Psst.", "TheoRight");
    named->CharaName = "Stranger";

    NovelsNodeData node = Node(typed, named, Event("Pause"), Black("Night."));
    stage::RoutineHandle playing = Play(node);
    while (playing.IsRunning() && frame < 2000) {
        ++frame;
        Frames(1);
        if (typedAt < 0) {
            EXPECT_NE(DialogText(), "Hi");
        }
    }
    EXPECT_THAT(heard,
                testing::ElementsAre("line kind=dialog text=Hi speaker=Mira Fenn",
                                     "line kind=dialog text=Psst. speaker=Stranger",
                                     "command type=Delay", "line kind=black text=Night. speaker="));
}

}  // namespace

namespace {

// "Tap finishes the line", the player's choice: on, a tap while a line types shows the whole line
// in the frame it is seen (its line event with it) and is taken, so the line then waits for a
// second tap; off, the tap changes nothing and the line types on and waits for a new tap.
TEST_F(ContentPlaybackTest, ATapDuringTypingFinishesTheLineOnlyWhenThePlayerChoseIt) {
    struct Case {
        bool IsTapFinishLine;
        const char* ShownAfterTap;
        int LineFrame;  // the frame of the line event, counted from the start
    };
    const int step = FramesOf(0.02);
    const Case cases[] = {
        {true, "abcdefgh", 6},
        {false, "ab", 8 * step},
    };
    auto& transcript = scene.AddSystem<Transcript>(scene);
    int frame = 0, lineFrame = -1;
    transcript.AddObserver([&](const Transcript::Event& event) {
        if (event.Name == "line" && lineFrame < 0) lineFrame = frame;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.IsTapFinishLine ? "on" : "off");
        SaveManager::Instance()->Prefs.IsTapFinishLine = c.IsTapFinishLine;
        frame = 0;
        lineFrame = -1;
        auto line = Line("abcdefgh", "", ETextEffect::Step);
        line->IsNeedClick = true;
        NovelsNodeData node = Node(line);
        stage::RoutineHandle playing = Play(node);
        // `frame` is the number of the frame being run, 0 for the line's first step.
        auto frames = [&](int count) {
            for (int i = 0; i < count; ++i) {
                ++frame;
                Frames(1);
            }
        };

        frames(5);
        runner->IsAcceptConfirm = true;
        frames(1);
        EXPECT_EQ(DialogText(), c.ShownAfterTap);
        frames(8 * step);
        EXPECT_EQ(lineFrame, c.LineFrame);
        EXPECT_EQ(DialogText(), "abcdefgh");
        EXPECT_TRUE(TipShown()) << "the tap that typed the line does not confirm it";
        EXPECT_TRUE(playing.IsRunning());

        runner->IsAcceptConfirm = true;
        frames(1);
        EXPECT_FALSE(TipShown());
        EXPECT_GT(FramesUntilDone(playing), 0);
        EXPECT_FALSE(playing.IsRunning());
    }
}

}  // namespace

namespace {

// A black-screen text that waits for a tap shows its own cue while it waits, and the tap hides
// it in the frame it is taken; one that does not wait shows none.
TEST_F(ContentPlaybackTest, ABlackScreenWaitingForATapShowsACueThatTheTapHidesAtOnce) {
    auto cue = [&] { return panel->Image_BlackTapTip->Object().ActiveSelf(); };
    auto waits = Black("The tide turns.");
    waits->IsNeedClick = true;
    // Played by reference: each node lives while it plays.
    const NovelsNodeData waiting = Node(waits);
    stage::RoutineHandle playing = Play(waiting);
    Frames(10);
    EXPECT_TRUE(cue());
    runner->IsAcceptConfirm = true;
    Frames(1);
    EXPECT_FALSE(cue());
    FramesUntilDone(playing);

    const NovelsNodeData morning = Node(Black("Morning."));
    stage::RoutineHandle quiet = Play(morning);
    Frames(1);
    EXPECT_FALSE(cue());
    FramesUntilDone(quiet);
}

}  // namespace
