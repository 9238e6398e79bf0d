// The story panel's portraits: slots, darkening, mirroring, name plates and sprites, with a
// character table of the test's own over the game's portrait art.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "story_ui/UINovelsPanel.h"
#include "tests/story_ui/PanelWorld.h"

namespace panelworld {
namespace {

using EPosType = CharaShowData::EPosType;
using EEffType = CharaShowData::EEffType;
using Novels::EExpressionType;

// Set plays one placement through the panel, and the helpers read back the places where its effect
// shows: the slot's record, its animator and its image. Each test gets a fresh world, but the
// cases looped over inside a test share one panel and inherit the slots from the case before.
class UINovelsPanelCharaTest : public testing::Test {
protected:
    void SetUp() override {
        auto config = std::make_shared<GlobalConfig>();
        // The entries differ for a reason. Mira lacks Shy, so asking for it forces the fallback;
        // Tomo has an empty display name; Ghost's pictures are sought under "Nowhere", where none
        // load.
        config->NovelsCharas = {
            Chara("Mira", "Mira", {EExpressionType::Normal, EExpressionType::Happy}),
            Chara("Kai", "Kai", {EExpressionType::Normal, EExpressionType::Sad}),
            Chara("Tomo", "", {EExpressionType::Normal}),
            Chara("Ghost", "Ghost", {EExpressionType::Normal}, "Nowhere"),
        };
        // The panel already exists here, since members are built before SetUp runs; the table
        // serves the portraits placed afterwards.
        GlobalConfig::SetInstance(config);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to use a
        // null panel.
        ASSERT_NE(panel, nullptr);
    }

    // Runs SetCharaState to its end.
    double Set(ShowCharaSet set, EExpressionType expression = EExpressionType::Normal,
               std::string name = "") {
        // Returns the time the routine took, which the tests of the pause compare with 0.3 s; the
        // others ignore it.
        return world.Elapsed(panel->SetCharaState(std::move(set), int(expression), name));
    }
    // Indexing would insert a blank record for a position that has no slot, so the tests ask only
    // for Left, Right and Center, never for None.
    CharaShowData& Record(EPosType pos) { return panel->CurrentShowDict[pos]; }
    // Whatever is neither Left nor Right ends up at the centre, None included, so callers have to
    // pass a real slot. Image below works the same way.
    stage::Animator& Anim(EPosType pos) {
        return pos == EPosType::Left    ? *panel->Anim_Left
               : pos == EPosType::Right ? *panel->Anim_Right
                                        : *panel->Anim_Center;
    }
    stage::Image& Image(EPosType pos) {
        return pos == EPosType::Left    ? *panel->Image_CharaLeft
               : pos == EPosType::Right ? *panel->Image_CharaRight
                                        : *panel->Image_CharaCenter;
    }
    std::string SpriteOf(EPosType pos) { return Image(pos).GetSprite().Path(); }

    // Must stay above panel, whose initialiser reads it: members are initialised in the order they
    // are declared.
    PanelWorld world;
    UINovelsPanel* panel = world.panel;
};

TEST_F(UINovelsPanelCharaTest, TheDialogBackgroundFollowsTheSpeakersSideOnlyForADialogBox) {
    struct Case {
        EDialogType type;
        EPosType pos;
        int background;
    };
    const Case cases[] = {
        {EDialogType::DialogBox, EPosType::Left, 0},   {EDialogType::DialogBox, EPosType::Right, 1},
        {EDialogType::DialogBox, EPosType::Center, 1}, {EDialogType::DialogBox, EPosType::None, 1},
        {EDialogType::Black, EPosType::Left, 2},       {EDialogType::Black, EPosType::Center, 2},
    };
    for (const Case& c : cases) {
        world.Start(panel->DialogEnter(c.type));
        // Moves the background off the expected index first, so that a placement that does nothing
        // cannot pass: where 0 is expected it starts at 1, where 1 is expected at 0. For Black it
        // starts at 2, which the placement has to leave in place.
        panel->ImageSwitch_DialogBg->SetImage(c.type == EDialogType::Black ? 2
                                              : c.background == 0          ? 1
                                                                           : 0);
        Set(Placement("Mira", c.pos));
        EXPECT_EQ(panel->ImageSwitch_DialogBg->CurIndex(), c.background)
            << int(c.type) << " " << int(c.pos);
    }

    // A box entered as DialogBox after a black-type one keeps the black background until a
    // portrait picks a side.
    world.Start(panel->DialogEnter(EDialogType::Black));
    world.Start(panel->DialogEnter(EDialogType::DialogBox));
    EXPECT_EQ(panel->ImageSwitch_DialogBg->CurIndex(), 2);
    Set(Placement("Kai", EPosType::Right));
    EXPECT_EQ(panel->ImageSwitch_DialogBg->CurIndex(), 1);
    // Ties the number to the picture: index 1 is the right-hand background, which Center and None
    // use too.
    EXPECT_EQ(panel->ImageSwitch_DialogBg->TargetImage()->GetSprite().Path(),
              "UI/Novels/DialogBg_Right");
}

TEST_F(UINovelsPanelCharaTest, ASideDarkensTheOtherSideOnlyWhenItIsShownAndNeverTheCentre) {
    struct Case {
        EPosType speaker, other;
        EEffType otherBefore, otherAfter;
    };
    const Case cases[] = {
        {EPosType::Left, EPosType::Right, EEffType::Show, EEffType::Dark},
        {EPosType::Left, EPosType::Right, EEffType::Dark, EEffType::Dark},
        {EPosType::Left, EPosType::Right, EEffType::Close, EEffType::Close},
        {EPosType::Right, EPosType::Left, EEffType::Show, EEffType::Dark},
        {EPosType::Right, EPosType::Left, EEffType::Close, EEffType::Close},
    };
    for (const Case& c : cases) {
        // The cases share one panel, so the other side is first brought into its starting state
        // here, whatever the previous case left behind.
        Set(Placement("Kai", c.other, c.otherBefore));
        // The animator's State carries the number of the EEffType: 0 closed, 1 shown, 2 darkened.
        // If the starting state did not take, the checks after it would mean nothing, hence the
        // ASSERT.
        ASSERT_EQ(Anim(c.other).GetInteger("State"), int(c.otherBefore));
        // The step under test. With Kai shown on the right (1), Mira on the left turns him to 2;
        // had his slot been closed (0), it would stay 0, since darkening must not bring back a
        // hidden portrait.
        Set(Placement("Mira", c.speaker));
        EXPECT_EQ(Record(c.other).State, c.otherAfter) << int(c.speaker) << int(c.otherBefore);
        EXPECT_EQ(Anim(c.other).GetInteger("State"), int(c.otherAfter));
        EXPECT_EQ(Record(c.speaker).State, EEffType::Show);
        EXPECT_EQ(Anim(c.speaker).GetInteger("State"), 1);
        EXPECT_EQ(Record(c.other).CharaKey, "Kai") << "darkening keeps the character";
    }

    // A shown centre portrait is not touched by a side (a centre portrait is normally alone).
    Record(EPosType::Center) = {};
    // The centre goes first because placing it closes both sides; only a side placed afterwards
    // can be shown together with it.
    Set(Placement("Tomo", EPosType::Center));
    Record(EPosType::Left).State = EEffType::Close;
    Set(Placement("Kai", EPosType::Left));
    EXPECT_EQ(Record(EPosType::Center).State, EEffType::Show);
    EXPECT_EQ(Anim(EPosType::Center).GetInteger("State"), 1);
}

TEST_F(UINovelsPanelCharaTest, ACentrePortraitClosesBothSidesButLeavesTheirPlates) {
    // Happy and flipped are chosen so that a reset of the record would be noticed in the checks
    // after the centre portrait has come.
    Set(Placement("Mira", EPosType::Left, EEffType::Show, true), EExpressionType::Happy);
    Set(Placement("Kai", EPosType::Right));
    ASSERT_TRUE(panel->Trans_CharaNameLeft->ActiveSelf());
    ASSERT_TRUE(panel->Trans_CharaNameRight->ActiveSelf());

    // Tomo has no name in the table, so the name in the centre's record can come only from this
    // argument.
    Set(Placement("Tomo", EPosType::Center), EExpressionType::Normal, "Old Tomo");
    for (EPosType side : {EPosType::Left, EPosType::Right}) {
        // An empty CharaKey is what marks a slot as free; State goes to Close along with it, in
        // the record as well as in the animator.
        EXPECT_TRUE(Record(side).CharaKey.empty());
        EXPECT_EQ(Record(side).State, EEffType::Close);
        EXPECT_EQ(Anim(side).GetInteger("State"), 0);
    }
    // Closing frees the slot and nothing else.
    EXPECT_EQ(Record(EPosType::Left).Name, "Mira");
    EXPECT_EQ(Record(EPosType::Left).Expression, int(EExpressionType::Happy));
    EXPECT_TRUE(Record(EPosType::Left).IsFlipX);
    EXPECT_TRUE(panel->Trans_CharaNameLeft->ActiveSelf());
    EXPECT_EQ(panel->Text_CharaNameLeft->GetText(), "Mira");
    EXPECT_TRUE(panel->Trans_CharaNameRight->ActiveSelf());
    EXPECT_EQ(panel->Text_CharaNameRight->GetText(), "Kai");
    EXPECT_EQ(Anim(EPosType::Center).GetInteger("State"), 1);
    EXPECT_EQ(SpriteOf(EPosType::Center), "Chara/Tomo/Tomo_Normal");
    EXPECT_EQ(Record(EPosType::Center).Name, "Old Tomo");
}

TEST_F(UINovelsPanelCharaTest, ARightPortraitIsMirroredUnlessFlippedAndALeftOneOnlyWhenFlipped) {
    struct Case {
        EPosType pos;
        bool flip;
        float scaleX;
    };
    // The side and the flag each turn the sign once, so together they cancel: right and unflipped
    // gives -1, right and flipped gives 1 again.
    const Case cases[] = {
        {EPosType::Left, false, 1},
        {EPosType::Left, true, -1},
        {EPosType::Right, false, -1},
        {EPosType::Right, true, 1},
    };
    for (const Case& c : cases) {
        // Each side is placed twice in a row with the flag changed, so the scale has to be set
        // afresh from side and flag and not carried over from the portrait before.
        Set(Placement("Mira", c.pos, EEffType::Show, c.flip));
        EXPECT_EQ(Image(c.pos).GetTransform().LocalScale(), (stage::Vec3{c.scaleX, 1, 1}))
            << int(c.pos) << " flip " << c.flip;
    }
    // An unusual scale, because with a plain 1 an overwrite by 1 would go unnoticed. Treated like
    // a side, the centre would end up with 1 or -1 in x.
    Image(EPosType::Center).GetTransform().SetLocalScale({0.5f, 0.5f, 1});
    Set(Placement("Mira", EPosType::Center, EEffType::Show, true));
    EXPECT_EQ(Image(EPosType::Center).GetTransform().LocalScale(), (stage::Vec3{0.5f, 0.5f, 1}))
        << "the centre's scale is never touched";
}

TEST_F(UINovelsPanelCharaTest, ThePlateShowsTheLinesNameElseTheCharactersAndHidesWhenEmpty) {
    struct Case {
        const char* chara;
        const char* lineName;
        bool shown;
        const char* plate;
    };
    // The order counts, because the cases share the plates: by the time Tomo comes both are
    // already shown, so the last case proves that an empty name hides a plate and not merely that
    // it starts hidden.
    const Case cases[] = {
        {"Mira", "A voice", true, "A voice"},
        {"Mira", "", true, "Mira"},
        {"Tomo", "", false, nullptr},  // a character without a name, and none given
    };
    for (const Case& c : cases) {
        for (EPosType side : {EPosType::Left, EPosType::Right}) {
            // The line's name is tried first, then the character's: "A voice" wins over Mira, an
            // empty one falls back to "Mira", and with Tomo both are empty.
            Set(Placement(c.chara, side), EExpressionType::Normal, c.lineName);
            stage::SceneObject& plate =
                side == EPosType::Left ? *panel->Trans_CharaNameLeft : *panel->Trans_CharaNameRight;
            stage::Text& text =
                side == EPosType::Left ? *panel->Text_CharaNameLeft : *panel->Text_CharaNameRight;
            EXPECT_EQ(plate.ActiveSelf(), c.shown) << c.chara << " '" << c.lineName << "'";
            // For a hidden plate the text is left open; only its being inactive is required.
            if (c.plate) {
                EXPECT_EQ(text.GetText(), c.plate);
            }
        }
    }
}

TEST_F(UINovelsPanelCharaTest, PositionNoneChangesNoSlotButRefreshesThemAndStillWaits) {
    Set(Placement("Mira", EPosType::Left));
    Set(Placement("Kai", EPosType::Right));
    // Changed in the record alone, without placing Mira again. Her picture can follow only if the
    // slots are redrawn from their records, which is what the last check looks for.
    Record(EPosType::Left).Expression = int(EExpressionType::Happy);
    // A copy, so later changes to the panel's records do not reach it.
    std::map<EPosType, CharaShowData> before = panel->CurrentShowDict;

    double waited = Set(Placement("Tomo", EPosType::None), EExpressionType::Normal, "Nobody");
    EXPECT_GE(waited, 0.3);
    // A wait ends on the first frame at or after its time, so the excess has to stay under one
    // frame.
    EXPECT_LT(waited, 0.3 + kDt);
    EXPECT_EQ(panel->LastShowPos, EPosType::None);
    for (const auto& [pos, record] : before) {
        EXPECT_EQ(Record(pos).CharaKey, record.CharaKey);
        EXPECT_EQ(Record(pos).State, record.State);
        EXPECT_EQ(Record(pos).Name, record.Name);
    }
    // Left was darkened when Kai spoke and stays so: without a position there is no speaker's side
    // to light up or other side to darken.
    EXPECT_EQ(Anim(EPosType::Left).GetInteger("State"), 2);
    EXPECT_EQ(Anim(EPosType::Right).GetInteger("State"), 1);
    EXPECT_EQ(panel->ImageSwitch_DialogBg->CurIndex(), 1);
    EXPECT_EQ(SpriteOf(EPosType::Left), "Chara/Mira/Mira_Happy") << "the slots are refreshed";
}

TEST_F(UINovelsPanelCharaTest, EverySetTakesItsOwnFixedPauseWhateverTheFadeTime) {
    // Far enough from 0.3 that a pause taken from FadeTime could not pass for the fixed one.
    panel->FadeTime = 1;
    // The second pass places the portrait that is already there. Nothing is left to change, yet
    // the pause is taken in full.
    for (int i = 0; i < 2; ++i) {
        double waited = Set(Placement("Mira", EPosType::Left));
        EXPECT_GE(waited, 0.3) << "pass " << i;
        EXPECT_LT(waited, 0.3 + kDt) << "pass " << i;
    }
}

TEST_F(UINovelsPanelCharaTest, TheExpressionPicksTheSpriteAndItsSizeElseTheFirstWithAMessage) {
    testsupport::LogCapture log;
    // The Happy picture is 570 wide and the Normal one 500, so the size checks can tell which of
    // the two the slot was fitted to.
    Set(Placement("Mira", EPosType::Right), EExpressionType::Happy);
    EXPECT_EQ(SpriteOf(EPosType::Right), "Chara/Mira/Mira_Happy");
    EXPECT_EQ(Image(EPosType::Right).GetRectTransform()->Size(), (stage::Vec2{570, 800}));
    EXPECT_TRUE(log.Errors().empty());

    // The message the authors know, then the same in words: from code, no line is named.
    Set(Placement("Mira", EPosType::Left), EExpressionType::Shy);
    // Stops here when a message is missing, since the next lines index into the list.
    ASSERT_EQ(log.Errors().size(), 2u);
    // The 6 is Shy as an int, the form in which Set hands the expression to SetCharaState.
    EXPECT_EQ(log.Errors()[0], "Mira找不到表情：6");
    EXPECT_EQ(log.Errors()[1],
              "A portrait set from code: the character \"Mira\" has no picture for the "
              "expression Shy; it has Normal, Happy; its first picture is shown");
    EXPECT_EQ(SpriteOf(EPosType::Left), "Chara/Mira/Mira_Normal");
    // The size goes with the picture really shown: the fallback brings the 500 of Normal.
    EXPECT_EQ(Image(EPosType::Left).GetRectTransform()->Size(), (stage::Vec2{500, 800}));
    EXPECT_TRUE(Image(EPosType::Left).Enabled());
}

TEST_F(UINovelsPanelCharaTest, AnUnknownCharacterUpdatesTheRecordButRefreshesNothing) {
    Set(Placement("Kai", EPosType::Left), EExpressionType::Sad);
    // Flipped, so that a refresh of the left slot would be seen: the scale in x would go from 1 to
    // -1.
    Set(Placement("Nobody", EPosType::Left, EEffType::Show, true));
    EXPECT_EQ(Record(EPosType::Left).CharaKey, "Nobody");
    EXPECT_EQ(Record(EPosType::Left).Name, "Kai") << "no line name and no character: kept";
    // From here record and screen disagree: the slot is booked to Nobody, while animator, sprite
    // and scale are still those of Kai's placement.
    EXPECT_EQ(Anim(EPosType::Left).GetInteger("State"), 1);
    EXPECT_EQ(SpriteOf(EPosType::Left), "Chara/Kai/Kai_Sad");
    EXPECT_EQ(Image(EPosType::Left).GetTransform().LocalScale().x, 1) << "not mirrored";

    // A name given with the line needs no character, so it does reach the record; the plate keeps
    // "Kai" because the refresh is what would copy it there.
    Set(Placement("Nobody", EPosType::Left), EExpressionType::Normal, "Stranger");
    EXPECT_EQ(Record(EPosType::Left).Name, "Stranger");
    EXPECT_EQ(panel->Text_CharaNameLeft->GetText(), "Kai") << "the plate is not refreshed";
}

TEST_F(UINovelsPanelCharaTest, APortraitThatDoesNotLoadLeavesTheSlotEmptyAndSaysWhich) {
    testsupport::LogCapture log;
    Set(Placement("Ghost", EPosType::Right));
    EXPECT_FALSE(Image(EPosType::Right).Enabled()) << "no blank rectangle in its place";
    EXPECT_GE(log.Mentioning(stage::LogKind::Error, "Chara/Nowhere/Nowhere_Normal"), 1);

    // A failed load must not switch the slot off for good: the next portrait that loads has to
    // enable the image again.
    Set(Placement("Kai", EPosType::Right));
    EXPECT_TRUE(Image(EPosType::Right).Enabled());
}

TEST_F(UINovelsPanelCharaTest, TheSlotAnimationsShowDarkenAndHideThePortraits) {
    auto colour = [&](EPosType pos) { return Image(pos).GetColor(); };
    // The right side is placed first so that Mira's arrival on the left is what darkens it.
    Set(Placement("Kai", EPosType::Right));
    Set(Placement("Mira", EPosType::Left));
    // Long enough for the slot animations to reach their end, so final colours are compared and
    // not some step on the way.
    world.Seconds(0.5);
    EXPECT_EQ(colour(EPosType::Left), stage::Color::White());
    stage::Color dark = colour(EPosType::Right);
    // Darkening lowers the colour channels and leaves the portrait opaque; closing, further down,
    // works through alpha instead.
    EXPECT_FLOAT_EQ(dark.a, 1);
    EXPECT_LT(dark.r, 0.6f);
    EXPECT_LT(dark.g, 0.6f);

    panel->SetCharaClose(EPosType::Left);
    world.Seconds(0.5);
    EXPECT_FLOAT_EQ(colour(EPosType::Left).a, 0);
}

// The game's own cast: every placement names a character, and every character has its
// expressions as portraits that load, each with the size the slot takes.
TEST(GameCharactersTest, EveryPlacementNamesACharacterWithLoadablePortraits) {
    // A plain TEST without the fixture, so the game's own character table is read and not the four
    // entries that SetUp installs.
    std::shared_ptr<GlobalConfig> config = GameCharacters();
    ASSERT_NE(config, nullptr);
    EXPECT_GE(config->NovelsCharas.size(), 3u);
    for (const GlobalConfig::NovelsCharaData& chara : config->NovelsCharas) {
        EXPECT_FALSE(chara.Name.empty()) << chara.Key;
        EXPECT_GE(chara.Sprites.size(), 4u) << chara.Key;
        std::set<EExpressionType> expressions;
        for (const GlobalConfig::NovelsCharaData::CharaSprite& sprite : chara.Sprites) {
            expressions.insert(sprite.Express);
            // Has to be an ASSERT, because the next line goes through the reference to ask for the
            // size.
            ASSERT_TRUE(sprite.Sprite) << sprite.Sprite.Path();
            // TextureSize is stored beside the sprite in the table, so it can drift from the
            // picture; a mismatch would give the slot the wrong proportions.
            EXPECT_EQ(sprite.Sprite->NativeSize(), sprite.TextureSize) << sprite.Sprite.Path();
        }
        // The set drops duplicates, so it comes out smaller than the list as soon as one
        // expression appears twice.
        EXPECT_EQ(expressions.size(), chara.Sprites.size()) << chara.Key << ": one per expression";
        EXPECT_EQ(chara.Sprites.front().Express, EExpressionType::Normal)
            << chara.Key << ": the fallback for a missing expression is the plain face";
    }
    std::set<std::pair<std::string, EPosType>> placed;
    for (const auto& [key, set] : config->CharaMap) {
        auto found = std::find_if(config->NovelsCharas.begin(), config->NovelsCharas.end(),
                                  [&](const auto& chara) { return chara.Key == set.CharaKey; });
        EXPECT_NE(found, config->NovelsCharas.end()) << key;
        // Several placements may share a character and side; the set keeps each pair once. The
        // loop below then wants every combination, which makes nine pairs for three characters.
        placed.emplace(set.CharaKey, set.PosType);
    }
    for (const GlobalConfig::NovelsCharaData& chara : config->NovelsCharas)
        for (EPosType pos : {EPosType::Left, EPosType::Right, EPosType::Center})
            EXPECT_TRUE(placed.count({chara.Key, pos}))
                << chara.Key << " has no placement at " << int(pos);
}

}  // namespace
}  // namespace panelworld

namespace panelworld {
namespace {

// Speaker clarity, in the game's own panel: the plate of a darkened side takes its portrait's
// shade (and its light back when that side speaks again), and a centre speaker shows a plate of
// its own, which goes when the centre slot closes.
TEST_F(UINovelsPanelCharaTest, ADarkenedSidesPlateDarkensAndTheCentreSpeakerHasAPlate) {
    // Red alone serves as the measure of brightness: 1 is full light, and anything under 0.6
    // counts as darkened.
    auto shade = [](const stage::Graphic& graphic) { return graphic.GetColor().r; };
    stage::Image& leftPlate = *panel->Trans_CharaNameLeft->Get<stage::Image>();
    Set(Placement("Mira", EPosType::Left));
    Set(Placement("Kai", EPosType::Right));
    world.Seconds(0.5);  // the darkening's animation
    // Plate and portrait are compared with each other first, so they have to match in shade and
    // not just both be dark.
    EXPECT_FLOAT_EQ(shade(leftPlate), shade(Image(EPosType::Left)));
    EXPECT_LT(shade(leftPlate), 0.6f);
    EXPECT_LT(shade(*panel->Text_CharaNameLeft), 0.6f);
    EXPECT_FLOAT_EQ(shade(*panel->Trans_CharaNameRight->Get<stage::Image>()), 1.0f);

    Set(Placement("Mira", EPosType::Left));
    world.Seconds(0.5);
    EXPECT_FLOAT_EQ(shade(leftPlate), 1.0f) << "the side speaks again";

    ASSERT_FALSE(panel->Trans_CharaNameCenter->ActiveSelf());
    // Tomo's entry has no name, so the centre plate has only the line's name to show.
    Set(Placement("Tomo", EPosType::Center), EExpressionType::Normal, "Tomo");
    EXPECT_TRUE(panel->Trans_CharaNameCenter->ActiveSelf());
    EXPECT_EQ(panel->Text_CharaNameCenter->GetText(), "Tomo");
    panel->SetCharaClose(EPosType::Center);
    // Checked without letting a frame pass: the centre plate's object goes off at once, whereas a
    // side's plate stays active when its slot closes and only fades.
    EXPECT_FALSE(panel->Trans_CharaNameCenter->ActiveSelf());
}

// A line that closes a side ("Close": "Right") hides that side's portrait; its plate goes with
// it, so the old speaker's name is not left over the box. The plate keeps its object and text as
// the slot's closing leaves them, and it comes back with the next speaker on that side.
TEST_F(UINovelsPanelCharaTest, AClosedSidesPlateFadesOutWithItsPortrait) {
    auto alphas = [&](EPosType side) {
        stage::SceneObject& plate =
            side == EPosType::Left ? *panel->Trans_CharaNameLeft : *panel->Trans_CharaNameRight;
        stage::Text& label =
            side == EPosType::Left ? *panel->Text_CharaNameLeft : *panel->Text_CharaNameRight;
        // The plate's picture and its label are separate graphics with a colour each. Both alphas
        // are taken, because fading only one would leave a bare plate or a name without one.
        return std::pair{plate.Get<stage::Image>()->GetColor().a, label.GetColor().a};
    };
    Set(Placement("Mira", EPosType::Left));
    Set(Placement("Kai", EPosType::Right));
    world.Seconds(0.5);
    ASSERT_EQ(alphas(EPosType::Right), (std::pair{1.0f, 1.0f}));

    // Closed directly, with no new speaker on the left, so whatever happens to the right plate
    // comes from the closing alone.
    panel->SetCharaClose(EPosType::Right);
    world.Seconds(0.5);  // the closing animation
    EXPECT_EQ(alphas(EPosType::Right), (std::pair{0.0f, 0.0f})) << "the old speaker's name shows";
    EXPECT_EQ(alphas(EPosType::Left), (std::pair{1.0f, 1.0f})) << "the other side is untouched";
    EXPECT_TRUE(panel->Trans_CharaNameRight->ActiveSelf());
    EXPECT_EQ(panel->Text_CharaNameRight->GetText(), "Kai");

    // The plate has to come back from alpha 0. Had only its text been replaced, the new name would
    // be there but invisible.
    Set(Placement("Mira", EPosType::Right), EExpressionType::Normal, "Mira at the window");
    world.Seconds(0.5);
    EXPECT_EQ(alphas(EPosType::Right), (std::pair{1.0f, 1.0f}));
    EXPECT_EQ(panel->Text_CharaNameRight->GetText(), "Mira at the window");
}

}  // namespace
}  // namespace panelworld
