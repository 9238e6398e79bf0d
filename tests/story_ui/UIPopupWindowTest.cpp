// The popup windows, on their real template "Prefabs/UI/Novels/UIPopupWindow".
#include "story_ui/UIPopupWindow.h"

#include <gtest/gtest.h>

#include <deque>

#include "engine/core/Scene.h"
#include "engine/data/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "story_ui/UIWindowElement.h"

namespace {

PopupWindowData Popup(EPopupType type, const char* sprite, stage::Vec2 size,
                      stage::Vec3 offset = {}) {
    PopupWindowData data;
    data.Type = type;
    data.ShowSprite = stage::AssetRef<stage::Sprite>(sprite);
    data.Size = size;
    data.OffsetPos = offset;
    return data;
}

// The flag turns true only if the inner routine runs to its end. It must outlive this routine,
// which may write through the pointer in a later frame.
stage::Routine MarkDone(stage::Routine inner, bool* done) {
    co_await inner;
    *done = true;
}

// Tests drive the popup component through its routine and judge it by the windows found under its
// content object, alongside its own open and pooled counts.
class UIPopupWindowTest : public testing::Test {
protected:
    void SetUp() override {
        canvas.AddBehaviour<stage::Canvas>();
        canvas.AddBehaviour<stage::RectTransform>();
        stage::Template::Instantiate("Prefabs/UI/Novels/UIPopupWindow", scene, &canvas);
        popups = UIPopupWindow::Instance();
        ASSERT_NE(popups, nullptr);
        content = popups->Trans_Content.get();
        ASSERT_NE(content, nullptr);
    }

    // Opens a popup as content playback does, and returns the window it used.
    UIWindowElement* Open(PopupWindowData data) {
        // The routine hands back no window, so the one used is found by comparing the active
        // windows before and after. This works for a reused window as well, since it was inactive
        // until now.
        std::vector<UIWindowElement*> open = OpenWindows();
        bool& done = _done.emplace_back(false);
        host.StartRoutine(MarkDone(popups->Open(std::move(data)), &done));
        EXPECT_TRUE(done) << "Open ends in its first step";
        std::vector<UIWindowElement*> now = OpenWindows();
        EXPECT_EQ(now.size(), open.size() + 1);
        for (UIWindowElement* window : now)
            if (std::find(open.begin(), open.end(), window) == open.end()) return window;
        return nullptr;
    }
    // Closed windows stay under the content as inactive children, so being active is what marks a
    // window as open. The result follows sibling order, not the order of opening.
    std::vector<UIWindowElement*> OpenWindows() {
        std::vector<UIWindowElement*> open;
        for (stage::Transform* child : content->GetTransform().Children())
            if (child->Object().ActiveSelf())
                open.push_back(child->Object().Get<UIWindowElement>());
        return open;
    }
    static stage::RectTransform& Rect(UIWindowElement* window) {
        return *window->Object().Get<stage::RectTransform>();
    }

    // Declared before canvas and host because their initialisers create objects in it, and members
    // are built in the order they are declared.
    stage::Scene scene;
    stage::SceneObject& canvas = scene.CreateObject("Canvas");
    stage::Behaviour& host = scene.CreateObject("Host").AddBehaviour<stage::Behaviour>();
    UIPopupWindow* popups = nullptr;
    stage::SceneObject* content = nullptr;

private:
    // Running routines hold pointers to these flags while later popups add more. A deque keeps its
    // elements in place when it grows at the end; a vector would move them, and a vector<bool> has
    // no real bool to point to.
    std::deque<bool> _done;
};

TEST_F(UIPopupWindowTest, EachPopupOpensAWindowAboveTheEarlierOnes) {
    UIWindowElement* letter =
        Open(Popup(EPopupType::Item, "UI/Novels/Popup/Item_Letter", {400, 300}));
    UIWindowElement* act =
        Open(Popup(EPopupType::Act, "UI/Novels/Popup/Item_Letter", {200, 100}, {-300, 150, 9}));
    // Stops here if either window is missing, as the checks below dereference both.
    ASSERT_TRUE(letter && act);
    EXPECT_EQ(popups->OpenCount(), 2u);
    // The higher sibling index is what puts the later popup above the earlier one.
    EXPECT_LT(letter->GetTransform().SiblingIndex(), act->GetTransform().SiblingIndex());
    EXPECT_EQ(&letter->GetTransform().Parent()->Object(), content);

    EXPECT_EQ(Rect(letter).AnchoredPosition(), (stage::Vec2{0, 0}))
        << "a new window sits at the origin";
    EXPECT_EQ(Rect(letter).Size(), (stage::Vec2{400, 300}));
    // The offset has three parts but only x and y reach the window: {-300, 150, 9} becomes (-300,
    // 150).
    EXPECT_EQ(Rect(act).AnchoredPosition(), (stage::Vec2{-300, 150}));
    EXPECT_EQ(Rect(act).Size(), (stage::Vec2{200, 100}));
    EXPECT_EQ(act->Image_Content->GetSprite().Path(), "UI/Novels/Popup/Item_Letter");
    EXPECT_NE(act->Image_Content.get(), letter->Image_Content.get()) << "each window its own";
}

// An act popup places its window and an item popup leaves it where it was. The first two windows
// are therefore opened as acts at different places away from the origin, so that a reused window
// can be told by its position.
TEST_F(UIPopupWindowTest, ClosedWindowsAreReusedLastOpenedFirstAndAnItemKeepsItsPlace) {
    popups->CloseAll();
    EXPECT_EQ(popups->PooledCount(), 0u) << "closing nothing pools nothing";

    UIWindowElement* first =
        Open(Popup(EPopupType::Act, "UI/Novels/Popup/Item_Letter", {300, 300}, {100, 50}));
    UIWindowElement* second =
        Open(Popup(EPopupType::Act, "UI/Novels/Popup/Item_Letter", {300, 300}, {-200, -80}));
    // Both windows go into the pool, and the one opened last comes out first: second, then first.
    popups->CloseAll();
    EXPECT_TRUE(OpenWindows().empty());
    EXPECT_EQ(popups->OpenCount(), 0u);
    EXPECT_EQ(popups->PooledCount(), 2u);

    // No size authored: the window still takes it, (0, 0).
    EXPECT_EQ(Open(Popup(EPopupType::Item, "UI/Novels/Popup/Item_Letter", {})), second);
    // This item's offset is zero, yet the window stays at (-200, -80), where the act popup had put
    // it; only the size is written again.
    EXPECT_EQ(Rect(second).AnchoredPosition(), (stage::Vec2{-200, -80}));
    EXPECT_EQ(Rect(second).Size(), (stage::Vec2{0, 0}));
    EXPECT_EQ(Open(Popup(EPopupType::Item, "UI/Novels/Popup/Item_Letter", {120, 80})), first);
    EXPECT_EQ(Rect(first).AnchoredPosition(), (stage::Vec2{100, 50}));
    EXPECT_EQ(Rect(first).Size(), (stage::Vec2{120, 80}));

    // The pool is empty again: a third window is a new one, at the origin.
    UIWindowElement* third = Open(Popup(EPopupType::Item, "UI/Novels/Popup/Item_Letter", {80, 80}));
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    EXPECT_EQ(Rect(third).AnchoredPosition(), (stage::Vec2{0, 0}));
    // Five popups were opened, but two of them took pooled windows, so the content holds three
    // children and not five.
    EXPECT_EQ(content->GetTransform().ChildCount(), 3u);
}

}  // namespace
