#include "engine/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tests/engine/ui/UITestScene.h"

namespace stage {
namespace {

// A 400x200 viewport centred at (960, 540), so spanning x 760..1160, over a content rect of
// `contentSize` whose left edge starts on the viewport's; horizontal scrolling only.
struct ScrollWorld {
    explicit ScrollWorld(Vec2 contentSize) {
        SceneObject& view = world.Add("Scroll", {960, 540}, {400, 200});
        SceneObject& content = world.Add("Content", {0, 0}, contentSize, &view);
        auto& rect = *content.Get<RectTransform>();
        rect.SetPivot({0, 0});
        rect.SetAnchors({0, 0}, {0, 0});
        rect.SetAnchoredPosition({0, 0});
        scroll = &view.AddBehaviour<ScrollView>();
        scroll->Content = &rect;
        scroll->Vertical = false;
        scroll->OnValueChanged.AddListener([this](Vec2 p) { seen.push_back(p.x); });
    }

    uitest::UITestScene world;
    ScrollView* scroll = nullptr;
    std::vector<float> seen;
};

TEST(ScrollViewTest, TheNormalisedPositionRunsFromTheLeftEndToTheRightEnd) {
    ScrollWorld w({800, 200});
    EXPECT_FLOAT_EQ(w.scroll->NormalizedPosition().x, 0);
    w.scroll->SetNormalizedPosition({0.5f, 0.5f});
    EXPECT_FLOAT_EQ(w.scroll->NormalizedPosition().x, 0.5f);
    // Half of the 400 hidden pixels: the content's left edge lies 200 left of the viewport's.
    EXPECT_FLOAT_EQ(w.scroll->Content->ScreenRect().x, 760 - 200);
    w.scroll->SetNormalizedPosition({1, 0});
    EXPECT_EQ(w.seen, (std::vector<float>{0.5f, 1}));
}

TEST(ScrollViewTest, ADragWithinTheContentFollowsTheFinger) {
    ScrollWorld w({800, 200});
    w.world.Play("0.05 down 1000 540\n0.15 move 900 540\n0.25 up\n");
    w.world.Frames(3);
    EXPECT_NEAR(w.scroll->NormalizedPosition().x, 0.25f, 1e-5);
}

// Swipes are read from the overscroll: content pulled past its right end reads above 1, past
// its left end below 0; after the release it springs back within about Elasticity seconds.
TEST(ScrollViewTest, OverscrollPastEitherEndReadsOutsideTheRangeAndSpringsBack) {
    struct Case {
        Vec2 content;
        float moveTo;
        bool pastRight;
        float restsAt;
    };
    const Case cases[] = {
        {{800, 200}, 400, true, 1},    // a long swipe to the left
        {{800, 200}, 1300, false, 0},  // to the right
        {{400, 200}, 900, true, 0},    // content no larger than the viewport
        {{400, 200}, 1100, false, 0},
    };
    for (const Case& c : cases) {
        ScrollWorld w(c.content);
        w.scroll->Elasticity = 0.2f;
        w.world.Play(Str("0.05 down 1000 540\n0.15 move ", c.moveTo, " 540\n0.25 up\n"));
        w.world.Frames(2);
        float during = w.scroll->NormalizedPosition().x;
        if (c.pastRight)
            EXPECT_GT(during, 1) << c.moveTo;
        else
            EXPECT_LT(during, 0) << c.moveTo;
        // The pull resists: the content moves less than the finger beyond the end.
        float fingerTravel = 1000 - c.moveTo;
        float contentTravel = 760 - w.scroll->Content->ScreenRect().x;
        EXPECT_LT(std::abs(contentTravel), std::abs(fingerTravel)) << c.moveTo;

        w.world.Frames(1 + 3);  // the release, then 0.3 s of spring
        EXPECT_NEAR(w.scroll->NormalizedPosition().x, c.restsAt, 1e-6) << c.moveTo;
        EXPECT_FLOAT_EQ(w.seen.back(), c.restsAt);
    }
}

TEST(ScrollViewTest, ClampedContentStopsAtTheEnds) {
    ScrollWorld w({800, 200});
    w.scroll->MovementType = ScrollView::Movement::Clamped;
    w.world.Play("0.05 down 1000 540\n0.15 move 100 540\n");
    w.world.Frames(2);
    EXPECT_FLOAT_EQ(w.scroll->NormalizedPosition().x, 1);
}

}  // namespace
}  // namespace stage
