// The debug panel on the game's own template: its rows, what they write, the F1 key that opens
// and closes it, and a missing template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "debug/BattleDebugPanel.h"
#include "debug/DebugPanelToggle.h"
#include "engine/core/Transform.h"
#include "tests/debug/DebugWorld.h"

namespace {

using debugtest::DebugWorld;

class DebugPanelTest : public DebugWorld {
protected:
    // The panel, opened as F1 opens it, after its first frame has made its rows.
    BattleDebugPanel& Open() {
        BattleDebugPanel::CreateDebugPanel();
        Frames(1);
        auto* panel = dynamic_cast<BattleDebugPanel*>(DebugPanel::Instance());
        EXPECT_NE(panel, nullptr);
        return *panel;
    }

    DebugDataSetElement* Row(const DebugPanel& panel, std::string_view label) {
        stage::Transform* row = panel.m_Content->GetTransform().Find(label);
        return row ? row->Object().Get<DebugDataSetElement>() : nullptr;
    }

    size_t PanelsOpen() const {
        size_t count = 0;
        for (stage::SceneObject* root : scene->Roots())
            if (root->Get<DebugPanel>()) ++count;
        return count;
    }
};

// Each row takes the whole number in its input when its button is tapped; any other text
// changes nothing, is not written, and the log says why. Chapter and section are written to the
// store at once; the speed is the game's time scale.
TEST_F(DebugPanelTest, EachRowTakesAWholeNumberAndRefusesAnyOtherText) {
    BattleDebugPanel& panel = Open();
    struct Case {
        std::string_view row;
        const char* text;
        int chapter, section;
        float scale;
        const char* says;  // what the log says, for a press that changes nothing
    };
    const Case cases[] = {
        {BattleDebugPanel::ChapterLabel, "abc", 0, 0, 1, "\"abc\" is not a whole number"},
        {BattleDebugPanel::ChapterLabel, "3", 3, 0, 1, nullptr},
        {BattleDebugPanel::SectionLabel, "2", 3, 2, 1, nullptr},
        {BattleDebugPanel::SectionLabel, "2.5", 3, 2, 1, "\"2.5\" is not a whole number"},
        {BattleDebugPanel::SectionLabel, "", 3, 2, 1, "\"\" is not a whole number"},
        {BattleDebugPanel::ChapterLabel, "-1", 3, 2, 1, "-1 is not a chapter index"},
        {BattleDebugPanel::ChapterLabel, " 7 ", 7, 2, 1, nullptr},
        {BattleDebugPanel::SpeedLabel, "4", 7, 2, 4, nullptr},
        {BattleDebugPanel::SpeedLabel, "fast", 7, 2, 4, "the time scale stays 4"},
        {BattleDebugPanel::SpeedLabel, "101", 7, 2, 4, "not a time scale from 0 to 100"},
        {BattleDebugPanel::SpeedLabel, "0", 7, 2, 0, nullptr},
    };
    bool written = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.row) + " \"" + c.text + "\"");
        DebugDataSetElement* row = Row(panel, c.row);
        ASSERT_NE(row, nullptr);
        log.Clear();
        row->m_Input->SetText(c.text);
        Tap(row->m_Button->Object());

        const SaveConfig& record = *SaveManager::Instance()->Cfg;
        EXPECT_EQ(record.ChapterIndex, c.chapter);
        EXPECT_EQ(record.SectionIndex, c.section);
        EXPECT_EQ(scene->GetTime().TimeScale(), c.scale);
        if (c.says) {
            ASSERT_EQ(log.Errors().size(), 1u);
            EXPECT_NE(log.Errors()[0].find(c.says), std::string::npos) << log.Errors()[0];
        } else {
            EXPECT_TRUE(Logged().empty());
            written |= c.row != BattleDebugPanel::SpeedLabel;
        }
        std::optional<SaveConfig> stored = StoredRecord();
        ASSERT_EQ(stored.has_value(), written);
        if (stored) {
            EXPECT_EQ(stored->ChapterIndex, c.chapter);
            EXPECT_EQ(stored->SectionIndex, c.section);
        }
    }
    // The scale is the frame's: a frame at 0 moves no scaled time, one at 4 four times as much.
    Frames(1);
    EXPECT_EQ(scene->GetTime().DeltaTime(), 0.0f);
    Row(panel, BattleDebugPanel::SpeedLabel)->m_Input->SetText("4");
    Tap(Row(panel, BattleDebugPanel::SpeedLabel)->m_Button->Object());
    Frames(1);
    EXPECT_FLOAT_EQ(scene->GetTime().DeltaTime(), float(4 * debugtest::kDt));
}

// The rows are the Part's three, in order, each a copy of the template's row laid under the
// content, with its button. A Text row reports each edit that leaves text in it, and no press.
TEST_F(DebugPanelTest, RowsAreCopiesOfTheTemplateRowAndTextRowsReportNonEmptyEdits) {
    BattleDebugPanel& panel = Open();
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"设置章节", "0"}, {"设置段落", "0"}, {"加速", "1"}};
    const stage::Transform& content = panel.m_Content->GetTransform();
    ASSERT_EQ(content.ChildCount(), expected.size());
    float above = 1e9f;
    for (size_t i = 0; i < expected.size(); ++i) {
        stage::SceneObject& object = content.Child(i)->Object();
        auto* row = object.Get<DebugDataSetElement>();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(object.Name(), expected[i].first);
        EXPECT_TRUE(object.ActiveInHierarchy());
        EXPECT_EQ(row->m_KeyName->GetText(), expected[i].first);
        EXPECT_EQ(row->m_Input->GetText(), expected[i].second);
        EXPECT_TRUE(row->m_Button->Object().ActiveInHierarchy());
        EXPECT_EQ(object.GetTransform().LocalScale(), (stage::Vec3{1, 1, 1}));
        // Stacked downwards, one under the other, without overlapping.
        const stage::Rect rect = object.Get<stage::RectTransform>()->ScreenRect();
        EXPECT_LE(rect.y + rect.height, above + 0.01f);
        above = rect.y;
    }
    EXPECT_FALSE(panel.m_DataSetElement->Object().ActiveSelf());

    std::vector<std::string> reports;
    DebugDataSetElement* text = panel.CreatDataSetElement(
        "Probe", "7", DebugDataSetElement::InputType::Text,
        [&reports](const std::string& value) { reports.push_back(value); });
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Object().Parent(), panel.m_Content.get());
    EXPECT_FALSE(text->m_Button->Object().ActiveSelf());
    Frames(1);
    Tap(text->m_Input->Object());
    stage::Input& input = stage::Input::Of(*scene);
    input.Feed(stage::InputEvent::TypedText("2"));
    Frames(1);
    Key("Backspace");
    Key("Backspace");
    input.Feed(stage::InputEvent::TypedText("5"));
    Frames(1);
    EXPECT_EQ(reports, (std::vector<std::string>{"72", "7", "5"}));

    // A Button row reports presses only, not edits.
    reports.clear();
    DebugDataSetElement* button = panel.CreatDataSetElement(
        "Pressed", "1", DebugDataSetElement::InputType::Button,
        [&reports](const std::string& value) { reports.push_back(value); });
    Frames(1);
    Tap(button->m_Input->Object());
    input.Feed(stage::InputEvent::TypedText("9"));
    Frames(1);
    EXPECT_TRUE(reports.empty());
    Tap(button->m_Button->Object());
    EXPECT_EQ(reports, (std::vector<std::string>{"19"}));
}

// With the toggle (--debug), F1 opens one panel and F1 again closes it; the panel and the toggle
// outlive a scene load. Without the toggle F1 opens nothing.
TEST_F(DebugPanelTest, F1OpensOnePanelAndClosesItOnlyWithTheToggle) {
    Key("F1");
    EXPECT_FALSE(DebugPanel::HasInstance());

    DebugPanelToggle::Create(*scene);
    Frames(1);
    Key("F1");
    EXPECT_TRUE(DebugPanel::HasInstance());
    EXPECT_EQ(PanelsOpen(), 1u);
    Key("F1");
    EXPECT_FALSE(DebugPanel::HasInstance());
    Frames(1);
    EXPECT_EQ(PanelsOpen(), 0u);

    Key("F1");
    scene->Unload();
    Frames(1);
    EXPECT_TRUE(DebugPanel::HasInstance());
    Key("F1");
    EXPECT_FALSE(DebugPanel::HasInstance());

    // The close button, for a finger without a key.
    Key("F1");
    Frames(1);
    Tap(DebugPanel::Instance()->Button_Close->Object());
    EXPECT_FALSE(DebugPanel::HasInstance());
    EXPECT_TRUE(Logged().empty());
}

TEST_F(DebugPanelTest, CreateDebugPanelWithoutItsTemplateDoesNothing) {
    testsupport::ScopedResourceRoot empty{"tests/game/fixtures/empty"};
    const size_t objects = scene->ObjectCount();
    BattleDebugPanel::CreateDebugPanel();
    Frames(1);
    EXPECT_FALSE(DebugPanel::HasInstance());
    EXPECT_EQ(scene->ObjectCount(), objects);
    EXPECT_TRUE(Logged().empty());
    // The call stack as text: a line for each frame, this test's among them.
    EXPECT_NE(BattleDebugPanel::GetStack().find('\n'), std::string::npos);
}

}  // namespace
