// The vertical layout group: children stacked from the top in sibling order, hidden ones left
// out, the group's height following its contents, nested groups right in one call, and a still
// stack that marks nothing to redraw.
#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/VerticalLayoutGroup.h"

namespace {

using namespace stage;

struct Stack {
    Scene scene;
    SceneObject& canvas = scene.CreateObject("Canvas");
    SceneObject& group = scene.CreateObject("Group", &canvas);
    VerticalLayoutGroup* layout = nullptr;

    Stack() {
        canvas.AddBehaviour<Canvas>();
        canvas.AddBehaviour<RectTransform>();
        auto& rect = group.AddBehaviour<RectTransform>();
        rect.SetAnchors({0, 1}, {0, 1});
        rect.SetPivot({0, 1});
        rect.SetSizeDelta({400, 50});
        layout = &group.AddBehaviour<VerticalLayoutGroup>();
        layout->PaddingLeft = 10;
        layout->PaddingRight = 30;
        layout->PaddingTop = 5;
        layout->PaddingBottom = 7;
        layout->Spacing = 4;
    }

    RectTransform& Add(const char* name, float height, SceneObject* parent = nullptr) {
        SceneObject& object = scene.CreateObject(name, parent ? parent : &group);
        auto& rect = object.AddBehaviour<RectTransform>();
        // Authored in any way at all: the group decides where it goes.
        rect.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
        rect.SetSizeDelta({80, height});
        return rect;
    }
};

// The window is the 1920x1080 reference: no renderer, so a reference unit is a pixel and the
// group's top left corner is the window's (0, 1080).
TEST(VerticalLayoutGroupTest, StacksActiveChildrenFromTheTopAndFitsItsHeight) {
    Stack stack;
    RectTransform& first = stack.Add("First", 100);
    RectTransform& hidden = stack.Add("Hidden", 60);
    RectTransform& second = stack.Add("Second", 40);
    hidden.Object().SetActive(false);

    struct Case {
        bool fit;
        float height;  // of the group after the layout
    };
    for (const Case& c : {Case{false, 50}, Case{true, 5 + 100 + 4 + 40 + 7}}) {
        SCOPED_TRACE(c.fit);
        stack.layout->FitHeight = c.fit;
        EXPECT_FLOAT_EQ(stack.layout->Rebuild(), 156);
        EXPECT_FLOAT_EQ(stack.group.Get<RectTransform>()->Size().y, c.height);
        // Across the group's width less the side padding, in sibling order, Spacing between.
        const Rect a = first.ScreenRect(), b = second.ScreenRect();
        EXPECT_FLOAT_EQ(a.x, 10);
        EXPECT_FLOAT_EQ(a.width, 360);
        EXPECT_FLOAT_EQ(a.y + a.height, 1080 - 5);
        EXPECT_FLOAT_EQ(a.height, 100);
        EXPECT_FLOAT_EQ(b.y + b.height, a.y - 4);
        EXPECT_FLOAT_EQ(b.height, 40);
    }

    // Showing a child takes it into the stack at its place among its siblings.
    hidden.Object().SetActive(true);
    EXPECT_FLOAT_EQ(stack.layout->Rebuild(), 5 + 100 + 4 + 60 + 4 + 40 + 7);
    EXPECT_FLOAT_EQ(hidden.ScreenRect().y + hidden.ScreenRect().height, first.ScreenRect().y - 4);
}

// A group inside the stack takes its own height first, in the same call; once laid out, laying
// out again changes nothing and marks nothing to redraw.
TEST(VerticalLayoutGroupTest, NestedGroupsAreRightInOneCallAndAStillStackMarksNothing) {
    Stack stack;
    RectTransform& header = stack.Add("Header", 30);
    RectTransform& rows = stack.Add("Rows", 0);
    auto& inner = rows.Object().AddBehaviour<VerticalLayoutGroup>();
    inner.Spacing = 2;
    inner.FitHeight = true;
    stack.Add("Row1", 50, &rows.Object());
    stack.Add("Row2", 50, &rows.Object());
    RectTransform& footer = stack.Add("Footer", 20);

    EXPECT_FLOAT_EQ(stack.layout->Rebuild(), 5 + 30 + 4 + 102 + 4 + 20 + 7);
    EXPECT_FLOAT_EQ(rows.Size().y, 102);
    EXPECT_FLOAT_EQ(footer.ScreenRect().y + footer.ScreenRect().height, rows.ScreenRect().y - 4);
    EXPECT_FLOAT_EQ(rows.ScreenRect().y + rows.ScreenRect().height, header.ScreenRect().y - 4);

    const uint64_t version = stack.scene.VisualVersion();
    stack.layout->Rebuild();
    stack.scene.Frame(0.1);
    EXPECT_EQ(stack.scene.VisualVersion(), version);
}

}  // namespace
