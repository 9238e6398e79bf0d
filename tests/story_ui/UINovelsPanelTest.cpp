// The story panel's dialog box, black screen, texts and confirmation, on its real template.
#include "story_ui/UINovelsPanel.h"

#include <gtest/gtest.h>

#include "tests/story_ui/PanelWorld.h"

namespace panelworld {
namespace {

using EShowType = UINovelsPanel::EShowType;

// The group's alpha belongs to the black screen as a whole. Text_Content has an alpha of its own,
// which is how the tests tell the fade of the screen from that of its text.
float BlackAlpha(const PanelWorld& world) {
    return world.panel->CanvasGroup_Black->Alpha();
}

TEST(UINovelsPanelTest, TheTemplateWiresEveryWidgetAndStartsHidden) {
    PanelWorld world;
    UINovelsPanel& panel = *world.panel;
    EXPECT_EQ(UINovelsPanel::Instance(), &panel);

    // Every reference names an object of the template, and each object is named after its field.
    const std::pair<const char*, stage::Behaviour*> widgets[] = {
        {"Anim_Dialog", panel.Anim_Dialog.get()},
        {"Anim_Left", panel.Anim_Left.get()},
        {"Anim_Right", panel.Anim_Right.get()},
        {"Anim_Center", panel.Anim_Center.get()},
        {"ImageSwitch_DialogBg", panel.ImageSwitch_DialogBg.get()},
        {"Image_CharaCenter", panel.Image_CharaCenter.get()},
        {"Image_CharaLeft", panel.Image_CharaLeft.get()},
        {"Image_CharaRight", panel.Image_CharaRight.get()},
        {"Text_Dialog", panel.Text_Dialog.get()},
        {"Image_NextStepTip", panel.Image_NextStepTip.get()},
        {"Text_CharaNameLeft", panel.Text_CharaNameLeft.get()},
        {"Text_CharaNameRight", panel.Text_CharaNameRight.get()},
        {"ImageSwitch_BlackBG", panel.ImageSwitch_BlackBG.get()},
        {"Text_Content", panel.Text_Content.get()},
        {"CanvasGroup_Black", panel.CanvasGroup_Black.get()},
        {"Button_LeftMove", panel.Button_LeftMove.get()},
        {"Button_RightMove", panel.Button_RightMove.get()},
        {"Button_Confire", panel.Button_Confire.get()},
    };
    for (const auto& [name, widget] : widgets) {
        // Stops at the first missing reference, since the next line goes through the pointer.
        ASSERT_NE(widget, nullptr) << name;
        // Comparing names catches a reference wired to the wrong object of the right type, such as
        // Anim_Left pointing at the right slot's animator, which a null check would let through.
        EXPECT_EQ(widget->Object().Name(), name);
    }
    const std::pair<const char*, stage::SceneObject*> objects[] = {
        {"Trans_CharaNameLeft", panel.Trans_CharaNameLeft.get()},
        {"Trans_CharaNameRight", panel.Trans_CharaNameRight.get()},
        {"Mask", panel.Mask.get()},
        {"PresenterPanel", panel.PresenterPanel.get()},
    };
    for (const auto& [name, object] : objects) {
        ASSERT_NE(object, nullptr) << name;
        EXPECT_EQ(object->Name(), name);
    }
    // Looked up by path because the block is not reached through a field of the panel, and with
    // inactive objects included so that a hidden one is found as well.
    EXPECT_TRUE(world.scene.FindIncludingInactive("Canvas/UINovelsPanel/ConfirmBlock")
                    ->Has(stage::TypeOf<UIConfirmBlock>()));

    // Created: three free slots in the order Left, Right, Center, nothing shown.
    std::vector<CharaShowData::EPosType> order;
    for (const auto& [pos, record] : panel.CurrentShowDict) {
        order.push_back(pos);
        EXPECT_TRUE(record.CharaKey.empty());
    }
    EXPECT_EQ(order, (std::vector{CharaShowData::EPosType::Left, CharaShowData::EPosType::Right,
                                  CharaShowData::EPosType::Center}));
    EXPECT_EQ(panel.LastShowPos, CharaShowData::EPosType::None);
    EXPECT_FLOAT_EQ(panel.FadeTime, 0.3f);
    EXPECT_FALSE(panel.IsShow());
    EXPECT_FLOAT_EQ(BlackAlpha(world), 0);
    EXPECT_FALSE(panel.Trans_CharaNameLeft->ActiveSelf());
    EXPECT_FALSE(panel.Trans_CharaNameRight->ActiveSelf());
    EXPECT_FALSE(panel.Image_NextStepTip->Object().ActiveSelf());
    // The two checks after this hold once the panel has run: a couple of frames let it hide the
    // move buttons and let the dialog's animator settle on its hidden state.
    world.Frames(2);
    EXPECT_FALSE(panel.PresenterPanel->ActiveSelf());
    EXPECT_FLOAT_EQ(panel.Anim_Dialog->Object().Get<stage::GroupAlpha>()->Alpha(), 0);
}

TEST(UINovelsPanelTest, BlackEnterFadesOverItsTimeAndRaisesTheFlagInItsFirstStep) {
    struct Case {
        const char* what;
        float panelFade;
        float fadeTime;
        double wait;  // at least this long, less than a frame more
    };
    // The first wait is written 0.3f because the panel's time is a float: widened to double it is
    // slightly more than 0.3, and the lower bound should be that same value. 0.5 and 0.25 are
    // exact in both types.
    const Case cases[] = {
        {"-1: the panel's default", 0.3f, -1, 0.3f},
        {"-1: an authored FadeTime", 0.5f, -1, 0.5},
        {"0: at once, after one wait of 0 s", 0.3f, 0, 0},
        {"its own time", 0.3f, 0.25f, 0.25},
    };
    for (const Case& c : cases) {
        PanelWorld world;
        world.panel->FadeTime = c.panelFade;
        // A reference and not a copy: the flag turns true when the routine ends, and the loop
        // further down depends on seeing that. Start has by now run the routine up to its first
        // wait.
        const bool& done = world.Start(world.panel->BlackEnter(EBlackType::Alpha, c.fadeTime));
        EXPECT_TRUE(world.panel->IsBlackShow) << c.what;
        EXPECT_FALSE(done) << c.what << ": a wait of 0 s still lasts to the next frame";
        EXPECT_EQ(world.panel->ImageSwitch_BlackBG->CurIndex(), 1) << c.what;
        EXPECT_EQ(world.panel->ImageSwitch_BlackBG->TargetImage()->GetSprite().Path(),
                  "UI/Novels/BlackBg_Alpha");

        // No frame has passed since the routine started, so this is also the moment its wait
        // began.
        double start = world.scene.GetTime().TimeExact();
        world.Frames(1);
        // With a fade time of 0 the screen may be opaque after a single frame, so only real fades
        // are checked for a value in between.
        if (c.wait > 0) {
            EXPECT_LT(BlackAlpha(world), 1) << c.what;
        }
        while (!done)
            world.Frames(1);
        double waited = world.scene.GetTime().TimeExact() - start;
        EXPECT_GE(waited, c.wait) << c.what;
        // A wait of 0.25 s has to end before 0.25 s plus a frame. For 0 s the maximum gives one
        // frame, the least such a wait can last, so the bound becomes two.
        EXPECT_LT(waited, std::max(c.wait, kDt) + kDt) << c.what;
        EXPECT_FLOAT_EQ(BlackAlpha(world), 1) << c.what;
        EXPECT_EQ(world.panel->Text_Content->GetText(), "") << c.what;
    }
}

TEST(UINovelsPanelTest, BlackEnterWhileShownSetsTheBackgroundAndWaitsAgain) {
    PanelWorld world;
    world.Elapsed(world.panel->BlackEnter(EBlackType::Alpha, 0.25f));
    // With the screen already up there is nothing to fade, yet the caller is held for the full
    // time. Equality can be asked for because 0.25 s is a whole number of frames.
    EXPECT_DOUBLE_EQ(world.Elapsed(world.panel->BlackEnter(EBlackType::Black, 0.25f)), 0.25);
    EXPECT_EQ(world.panel->ImageSwitch_BlackBG->CurIndex(), 0);
    EXPECT_EQ(world.panel->ImageSwitch_BlackBG->TargetImage()->GetSprite().Path(),
              "UI/Novels/BlackBg_Black");
    // The change of background must not restart the fade from transparent.
    EXPECT_FLOAT_EQ(BlackAlpha(world), 1);
}

TEST(UINovelsPanelTest, BlackLeaveFadesTheTextFirstAndDropsTheFlagBeforeTheScreenIsGone) {
    struct Case {
        const char* text;
        float fadeTime;
        double wait;
    };
    const Case cases[] = {
        {"", 0.25f, 0.25},                      // no text: one wait
        {"The rain had stopped.", 0.25f, 0.5},  // text, then screen
        {"The rain had stopped.", 0, 2 * kDt},  // two waits of 0 s, a frame each
    };
    for (const Case& c : cases) {
        PanelWorld world;
        // A fade time of 0 brings the screen up quickly, so that the leaving starts from full
        // alpha.
        world.Elapsed(world.panel->BlackEnter(EBlackType::Black, 0));
        world.panel->SetContent(EShowType::BlackScreen, c.text);
        // An odd colour, so that the return to white at the end is visible as a change.
        world.panel->Text_Content->SetColor({0.9f, 0.8f, 0.7f, 1});

        double start = world.scene.GetTime().TimeExact();
        const bool& done = world.Start(world.panel->BlackLeave(c.fadeTime));
        bool textFirst = *c.text != 0;
        // With text, the first step only begins the text's fade and the flag is still up. Without
        // text the routine goes straight to the screen, and the flag has dropped before any frame
        // passes.
        EXPECT_EQ(world.panel->IsBlackShow, textFirst) << c.text;
        // A fade time of 0 has no stage in between to look at; that case checks only the duration
        // and the end state.
        if (c.fadeTime > 0) {
            world.Frames(4);
            if (textFirst) {
                EXPECT_LT(world.panel->Text_Content->Alpha(), 1);
                EXPECT_FLOAT_EQ(BlackAlpha(world), 1) << "the screen waits for its text";
                // Four frames of the text's fade are over, so this runs out the rest of it; the
                // four frames after it then land inside the screen's fade.
                world.Seconds(c.fadeTime - 4 * kDt);
                world.Frames(4);
            }
            EXPECT_FALSE(world.panel->IsBlackShow) << c.text;
            float alpha = BlackAlpha(world);
            EXPECT_TRUE(alpha > 0 && alpha < 1)
                << c.text << ": the screen is still fading, " << alpha;
        }
        while (!done)
            world.Frames(1);
        // With text there are two waits in a row, 0.25 + 0.25 = 0.5 s; without text the first is
        // skipped, not just run over an empty text.
        EXPECT_DOUBLE_EQ(world.scene.GetTime().TimeExact() - start, c.wait) << c.text;
        EXPECT_FALSE(world.panel->IsBlackShow);
        EXPECT_FLOAT_EQ(BlackAlpha(world), 0);
        EXPECT_EQ(world.panel->Text_Content->GetText(), "");
        EXPECT_EQ(world.panel->Text_Content->GetColor(), stage::Color::White());
    }
}

TEST(UINovelsPanelTest, TextFadeInFadesTheWholeTextFromTransparentAndNoneOnlyWaits) {
    struct Case {
        EShowType type;
        bool dialog, black;  // which text fades
    };
    const Case cases[] = {
        {EShowType::Dialog, true, false},
        {EShowType::BlackScreen, false, true},
        {EShowType::None, false, false},
    };
    for (const Case& c : cases) {
        PanelWorld world;
        UINovelsPanel& panel = *world.panel;
        panel.SetContent(EShowType::Dialog, "An old line.\nA new one.");
        panel.SetContent(EShowType::BlackScreen, "Years later.");
        // Away from white, so that a fade which wrote a whole colour and not only alpha would be
        // caught at the end.
        panel.Text_Dialog->SetColor({1, 0.9f, 0.8f, 1});
        panel.Text_Content->SetColor({1, 0.9f, 0.8f, 1});

        const bool& done = world.Start(panel.TextFadeIn(c.type, 0.25f));
        // Checked before any frame passes: the text must be transparent from the first step, or it
        // would flash up in full before fading in.
        EXPECT_FLOAT_EQ(panel.Text_Dialog->Alpha(), c.dialog ? 0 : 1);
        EXPECT_FLOAT_EQ(panel.Text_Content->Alpha(), c.black ? 0 : 1);
        // The fade of 0.25 s takes sixteen frames here, so eight of them reach the middle.
        world.Frames(8);
        for (auto [text, fades] : {std::pair{panel.Text_Dialog.get(), c.dialog},
                                   std::pair{panel.Text_Content.get(), c.black}}) {
            if (fades)
                EXPECT_TRUE(text->Alpha() > 0 && text->Alpha() < 1) << "half way in";
            else
                EXPECT_FLOAT_EQ(text->Alpha(), 1) << "the other text is not touched";
        }
        // Brings the count to fifteen frames, the last one on which the routine may still be
        // running; the sixteenth ends it.
        world.Frames(7);
        EXPECT_FALSE(done);
        world.Frames(1);
        EXPECT_TRUE(done) << "it ends after its fade time";
        for (stage::Text* text : {panel.Text_Dialog.get(), panel.Text_Content.get()})
            EXPECT_EQ(text->GetColor(), (stage::Color{1, 0.9f, 0.8f, 1})) << "rgb kept, opaque";
        EXPECT_EQ(panel.Text_Dialog->GetText(), "An old line.\nA new one.");
    }
}

TEST(UINovelsPanelTest, DialogEnterEndsInItsFirstStepWithTheColourAndBackgroundOfItsType) {
    struct Case {
        EDialogType type;
        stage::Color colour;
        int background;  // from 1
    };
    const Case cases[] = {
        {EDialogType::DialogBox, {246 / 255.f, 242 / 255.f, 233 / 255.f, 1}, 1},
        {EDialogType::Black, {234 / 255.f, 220 / 255.f, 184 / 255.f, 1}, 2},
    };
    for (const Case& c : cases) {
        PanelWorld world;
        UINovelsPanel& panel = *world.panel;
        // Starting from 1 tells the types apart: DialogBox leaves the background to the next
        // portrait, so it stays at 1, while Black sets its own, 2.
        panel.ImageSwitch_DialogBg->SetImage(1);
        // Shown beforehand, so that DialogEnter is seen to hide it.
        panel.Image_NextStepTip->Object().SetActive(true);

        const bool& done = world.Start(panel.DialogEnter(c.type));
        // True without a single frame: the routine has no wait in it, so a caller can set the text
        // straight away while the box is still animating in.
        EXPECT_TRUE(done);
        EXPECT_TRUE(panel.IsDialogShow);
        EXPECT_TRUE(panel.Anim_Dialog->GetBool("IsShow"));
        EXPECT_EQ(panel.CurrentDialogType, c.type);
        EXPECT_FALSE(panel.Image_NextStepTip->Object().ActiveSelf());
        EXPECT_EQ(panel.ImageSwitch_DialogBg->CurIndex(), c.background);
        stage::Color colour = panel.Text_Dialog->GetColor();
        // One step of an 8-bit channel is 1/255, about 0.004, so this tolerance still tells
        // neighbouring values apart.
        EXPECT_NEAR(colour.r, c.colour.r, 1e-3);
        EXPECT_NEAR(colour.g, c.colour.g, 1e-3);
        EXPECT_NEAR(colour.b, c.colour.b, 1e-3);

        // The box animates in.
        world.Seconds(0.5);
        EXPECT_FLOAT_EQ(panel.Anim_Dialog->Object().Get<stage::GroupAlpha>()->Alpha(), 1);
    }
}

TEST(UINovelsPanelTest, DialogEnterWithATypeMissingFromTheColourMapSaysSoAndKeepsTheColour) {
    PanelWorld world;
    testsupport::LogCapture log;
    world.panel->DialogTextColorMap.erase(EDialogType::Black);
    // A colour that neither type uses, so keeping it cannot be confused with falling back to one
    // of the map's.
    world.panel->Text_Dialog->SetColor({0.1f, 0.2f, 0.3f, 1});

    world.Start(world.panel->DialogEnter(EDialogType::Black));
    EXPECT_EQ(log.Mentioning(stage::LogKind::Error,
                             "DialogTextColorMap has no colour for the dialog type Black"),
              1);
    EXPECT_EQ(world.panel->Text_Dialog->GetColor(), (stage::Color{0.1f, 0.2f, 0.3f, 1}));
    // The missing colour costs only the colour: the box is shown and the black background set as
    // usual.
    EXPECT_TRUE(world.panel->IsDialogShow);
    EXPECT_EQ(world.panel->ImageSwitch_DialogBg->CurIndex(), 2);
}

TEST(UINovelsPanelTest, DialogLeaveKeepsTheTextWhileTheBoxAnimatesOutThenClears) {
    PanelWorld world;
    UINovelsPanel& panel = *world.panel;
    world.Start(panel.DialogEnter(EDialogType::DialogBox));
    // Lets the box come in fully, so that the later alpha between 0 and 1 can only belong to its
    // way out.
    world.Seconds(0.5);
    panel.SetContent(EShowType::Dialog, "See you tomorrow.");
    panel.SetContent(EShowType::BlackScreen, "Night.");
    world.runner->CacheContent = "See you tomorrow.";
    panel.CurrentShowDict[CharaShowData::EPosType::Left].CharaKey = "Mira";
    panel.Trans_CharaNameLeft->SetActive(true);
    // This and the next two values are there to be left alone: leaving the dialog clears texts and
    // slots but not the last position, the black screen's flag or the background.
    panel.LastShowPos = CharaShowData::EPosType::Left;
    panel.IsBlackShow = true;
    panel.ImageSwitch_DialogBg->SetImage(1);

    const bool& done = world.Start(panel.DialogLeave());
    EXPECT_FALSE(panel.IsDialogShow);
    EXPECT_FALSE(panel.Anim_Dialog->GetBool("IsShow"));
    // Eight frames fall in the middle of the closing animation. The text must still be there, or
    // the box would be seen emptying before it is gone.
    world.Frames(8);
    float boxAlpha = panel.Anim_Dialog->Object().Get<stage::GroupAlpha>()->Alpha();
    EXPECT_TRUE(boxAlpha > 0 && boxAlpha < 1) << "the box is on its way out: " << boxAlpha;
    EXPECT_EQ(panel.Text_Dialog->GetText(), "See you tomorrow.");
    while (!done)
        world.Frames(1);

    // Measured from the start of the scene: 0.5 s for the box to come in, then at least 0.3 s of
    // leaving before the texts are cleared.
    EXPECT_GE(world.scene.GetTime().TimeExact(), 0.5 + 0.3f);
    EXPECT_EQ(panel.Text_Dialog->GetText(), "");
    EXPECT_EQ(panel.Text_Content->GetText(), "");
    // An engaged optional holding an empty string, which is not the same as no value: the routine
    // writes the cache as it clears.
    EXPECT_EQ(world.runner->CacheContent, std::optional<std::string>(""));
    EXPECT_TRUE(panel.CurrentShowDict[CharaShowData::EPosType::Left].CharaKey.empty());
    EXPECT_FALSE(panel.Trans_CharaNameLeft->ActiveSelf());
    EXPECT_EQ(panel.Anim_Left->GetInteger("State"), 0);
    // Clearing leaves the rest as it was.
    EXPECT_EQ(panel.LastShowPos, CharaShowData::EPosType::Left);
    EXPECT_TRUE(panel.IsBlackShow);
    EXPECT_EQ(panel.ImageSwitch_DialogBg->CurIndex(), 1);
}

TEST(UINovelsPanelTest, SpaceConfirmsOnlyWhileTheBoxOrTheScreenIsShownOnAnActivePanel) {
    struct Case {
        const char* what;
        bool dialog, black, active;
        bool confirmed;
    };
    const Case cases[] = {
        {"nothing shown", false, false, true, false},
        {"dialog box shown", true, false, true, true},
        {"black screen shown", false, true, true, true},
        {"panel hidden", true, true, false, false},
    };
    for (const Case& c : cases) {
        PanelWorld world;
        stage::Input& input = stage::Input::Of(world.scene);
        // The flags are set by hand, without the enter routines, so that each case isolates the
        // condition under test.
        world.panel->IsDialogShow = c.dialog;
        world.panel->IsBlackShow = c.black;
        // The last case raises both flags on an inactive panel, so only the panel's being hidden
        // can stop the confirm.
        world.panel->Object().SetActive(c.active);
        input.Feed(stage::InputEvent::KeyDown(stage::Key::FromName("Space")));
        world.Frames(1);
        EXPECT_EQ(world.runner->IsAcceptConfirm, c.confirmed) << c.what;
        input.Feed(stage::InputEvent::KeyUp(stage::Key::FromName("Space")));
        // Cleared by hand so that the next frame starts clean: were the key's release taken as a
        // confirm too, the flag would be up again.
        world.runner->IsAcceptConfirm = false;
        world.Frames(1);
        EXPECT_FALSE(world.runner->IsAcceptConfirm) << c.what << ": only the frame it went down";
    }
}

TEST(UINovelsPanelTest, ATapOnTheConfirmCatcherConfirmsOnlyWhileSomethingIsShown) {
    struct Case {
        const char* what;
        bool dialog, black;
        stage::Vec2 at;
        bool confirmed;
    };
    const Case cases[] = {
        {"on the dialog box", true, false, {960, 150}, true},
        {"above the box", true, false, {960, 700}, true},
        {"on the black screen", false, true, {300, 900}, true},
        {"nothing shown", false, false, {960, 540}, false},
    };
    for (const Case& c : cases) {
        PanelWorld world;
        // Called for its effect alone: the taps below have to go through the scene's event system
        // to reach the catcher.
        stage::EventSystem::Of(world.scene);
        stage::Input& input = stage::Input::Of(world.scene);
        world.panel->IsDialogShow = c.dialog;
        world.panel->IsBlackShow = c.black;
        // A frame for the panel to take up the flags before the touch arrives.
        world.Frames(1);
        input.Feed(stage::InputEvent::TouchDown(1, c.at));
        // Down and up are fed together with no frame between them, so a tap shorter than a frame
        // has to count as well.
        input.Feed(stage::InputEvent::TouchUp(1, c.at));
        world.Frames(2);
        EXPECT_EQ(world.runner->IsAcceptConfirm, c.confirmed) << c.what;
        // Without a walking character the move and confirm buttons stay hidden.
        EXPECT_FALSE(world.panel->PresenterPanel->ActiveSelf());
        EXPECT_EQ(world.panel->CurrentButtonState, UINovelsPanel::InputButtonState::None);
    }
}

TEST(UINovelsPanelTest, ARoutineOfADestroyedPanelEndsWithoutTouchingIt) {
    PanelWorld world;
    // With a text on the screen BlackLeave begins with the text's fade, so it still has the
    // screen's to do when the panel goes away.
    world.panel->SetContent(EShowType::BlackScreen, "Gone.");
    const bool& leaving = world.Start(world.panel->BlackLeave(0.25f));
    const bool& closing = world.Start(world.panel->DialogLeave());
    // Leaves both routines inside their first wait, the point at which they would next resume and
    // reach for the panel.
    world.Frames(2);
    world.scene.Destroy(world.panel->Object());
    EXPECT_EQ(UINovelsPanel::Instance(), nullptr);
    // Longer than either routine could still need, at most 0.5 s for BlackLeave and about 0.3 s
    // for DialogLeave, so both have had their chance to resume.
    world.Seconds(1);
    EXPECT_TRUE(leaving);
    EXPECT_TRUE(closing);
    // The cache is written after the wait, so its having no value shows that the rest of the
    // routine was not run.
    EXPECT_FALSE(world.runner->CacheContent.has_value()) << "DialogLeave stopped at its wait";
}

}  // namespace
}  // namespace panelworld
