/*
 * Checks which UI graphics a point on the screen hits and in what order, and how masks and groups
 * alter that. Each test builds a fresh UIWorld, whose fixed tree of nested, centred images makes
 * every expected list predictable, changes one thing in it and casts at a point. HitNames turns
 * the graphics returned by RaycastAll into object names, so a failure prints readable lists. The
 * same points also go through Graphic::IsHitAt, which has to agree with the cast. A last test
 * covers the alpha that groups pass down.
 */
#include "engine/ui/Raycast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GroupAlpha.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"

namespace stage {
namespace {

using Names = std::vector<std::string>;

constexpr Vec2 kCentre{960, 540};

// Two canvases, no renderer (the window is the 1920x1080 reference):
//   CanvasA: Back (full screen), Panel 800x600 { Button 200x100 }, Overlay 400x400
//   CanvasB: Popup 100x100
// all centred, so the screen's centre hits all five.
struct UIWorld {
    // Creation order is part of the fixture: siblings created later lie on top, so Overlay covers
    // Panel and Button, and CanvasB covers all of CanvasA. Reordering these calls changes the
    // expected lists below.
    UIWorld() {
        SceneObject& a = MakeCanvas("CanvasA");
        Add(a, "Back", {1920, 1080});
        SceneObject& panel = Add(a, "Panel", {800, 600});
        Add(panel, "Button", {200, 100});
        Add(a, "Overlay", {400, 400});
        SceneObject& b = MakeCanvas("CanvasB");
        Add(b, "Popup", {100, 100});
    }

    SceneObject& MakeCanvas(const char* name) {
        SceneObject& object = scene.CreateObject(name);
        object.AddBehaviour<Canvas>();
        object.AddBehaviour<RectTransform>();
        return object;
    }

    // Leaves anchors and position at their defaults, which centre the rect on its parent; the
    // Image is the Graphic that ray casts return.
    SceneObject& Add(SceneObject& parent, const char* name, Vec2 size) {
        SceneObject& object = scene.CreateObject(name, &parent);
        object.AddBehaviour<RectTransform>().SetSizeDelta(size);
        object.AddBehaviour<Image>();
        return object;
    }

    // Inactive objects have to be found too, because the skip cases deactivate some and then look
    // them up again. The result is dereferenced unchecked, so the name must be one from the tree.
    SceneObject& Object(const char* name) { return *scene.FindIncludingInactive(name); }
    Image& ImageOf(const char* name) { return *Object(name).Get<Image>(); }

    // Keeps the cast's order, topmost first, so comparing the lists checks the order as well as
    // the members.
    Names HitNames(Vec2 at) {
        Names names;
        for (Graphic* graphic : RaycastAll(scene, at))
            names.push_back(graphic->Object().Name());
        return names;
    }

    Scene scene;
};

TEST(RaycastTest, TopmostFirstByCanvasThenHierarchy) {
    UIWorld world;
    // The later canvas, then later siblings above earlier ones and children above parents.
    EXPECT_EQ(world.HitNames(kCentre), (Names{"Popup", "Overlay", "Button", "Panel", "Back"}));
    // Away from the centre only what covers the point.
    EXPECT_EQ(world.HitNames({960 + 300, 540}), (Names{"Panel", "Back"}));
    EXPECT_EQ(world.HitNames({5, 5}), (Names{"Back"}));
    // Back starts at x 0, so a point left of the window hits nothing and the list is empty.
    EXPECT_EQ(world.HitNames({-5, 5}), (Names{}));

    // Moving a sibling to the end puts it on top.
    world.Object("Panel").GetTransform().SetAsLastSibling();
    // Button moves up along with its parent Panel, while Popup stays first because its canvas is
    // the later one.
    EXPECT_EQ(world.HitNames(kCentre), (Names{"Popup", "Button", "Panel", "Overlay", "Back"}));
}

TEST(RaycastTest, SkipsWhatCannotBeTapped) {
    struct Case {
        const char* Name;
        std::function<void(UIWorld&)> Change;
        // What is still hit at the centre after Change, topmost first.
        Names Hits;
    };
    const std::vector<Case> cases = {
        {"ray-cast target off",
         [](UIWorld& w) { w.ImageOf("Button").RaycastTarget = false; },
         {"Popup", "Overlay", "Panel", "Back"}},
        {"inactive object",
         [](UIWorld& w) { w.Object("Overlay").SetActive(false); },
         {"Popup", "Button", "Panel", "Back"}},
        {"inactive parent",
         [](UIWorld& w) { w.Object("Panel").SetActive(false); },
         {"Popup", "Overlay", "Back"}},
        {"disabled graphic",
         [](UIWorld& w) { w.ImageOf("Overlay").SetEnabled(false); },
         {"Popup", "Button", "Panel", "Back"}},
        {"group alpha 0 above",
         [](UIWorld& w) { w.Object("Panel").AddBehaviour<GroupAlpha>().SetAlpha(0); },
         {"Popup", "Overlay", "Back"}},
        {"group alpha 0 on a canvas",
         [](UIWorld& w) { w.Object("CanvasB").AddBehaviour<GroupAlpha>().SetAlpha(0); },
         {"Overlay", "Button", "Panel", "Back"}},
        {"a faint group is still hit",
         [](UIWorld& w) { w.Object("Panel").AddBehaviour<GroupAlpha>().SetAlpha(0.01f); },
         {"Popup", "Overlay", "Button", "Panel", "Back"}},
        {"a disabled group does not count",
         [](UIWorld& w) {
             // With the group enabled, alpha 0 would take Panel and Button out of the list;
             // disabling it brings both back.
             auto& group = w.Object("Panel").AddBehaviour<GroupAlpha>();
             group.SetAlpha(0);
             group.SetEnabled(false);
         },
         {"Popup", "Overlay", "Button", "Panel", "Back"}},
        {"group that blocks no ray casts",
         [](UIWorld& w) { w.Object("Panel").AddBehaviour<GroupAlpha>().BlocksRaycasts = false; },
         {"Popup", "Overlay", "Back"}},
        {"a transparent image still catches taps",
         [](UIWorld& w) { w.ImageOf("Overlay").SetAlpha(0); },
         {"Popup", "Overlay", "Button", "Panel", "Back"}},
        {"disabled canvas",
         [](UIWorld& w) { w.Object("CanvasB").Get<Canvas>()->SetEnabled(false); },
         {"Overlay", "Button", "Panel", "Back"}},
    };
    for (const Case& c : cases) {
        // A new world per case keeps one case's change from leaking into the next.
        UIWorld world;
        c.Change(world);
        EXPECT_EQ(world.HitNames(kCentre), c.Hits) << c.Name;
        // The single-graphic test agrees with the cast, except under a disabled canvas (which a
        // cast never walks into).
        if (std::string_view(c.Name) == "disabled canvas") continue;
        // Asks all five graphics, not just the listed ones, so a graphic the cast skips must also
        // deny the hit itself, even when its object is inactive.
        for (const char* name : {"Back", "Panel", "Button", "Overlay", "Popup"}) {
            Graphic* graphic = world.Object(name).Get<Graphic>();
            bool listed = std::find(c.Hits.begin(), c.Hits.end(), name) != c.Hits.end();
            EXPECT_EQ(graphic->IsHitAt(kCentre), listed) << c.Name << ": " << name;
        }
    }
}

// A mask on a parent cuts its children's hit area down to the parent's rect, though their own
// rects reach further.
TEST(RaycastTest, RectMaskClipsWhatLiesOutsideIt) {
    UIWorld world;
    world.Object("Panel").AddBehaviour<RectMask>();
    // The button now hangs over the panel's right edge (the panel spans 560..1360).
    world.Object("Button").Get<RectTransform>()->SetAnchoredPosition({400, 0});
    // Moved 400 right, the button is centred at 1360 and spans 1260..1460. So 1310 lies on both
    // button and panel, while 1410 is on the button but past the panel's edge at 1360, leaving
    // Back, which is not under the mask.
    Vec2 inside{960 + 350, 540}, outside{960 + 450, 540};
    EXPECT_EQ(world.HitNames(inside), (Names{"Button", "Panel", "Back"}));
    EXPECT_EQ(world.HitNames(outside), (Names{"Back"}));
    EXPECT_FALSE(world.ImageOf("Button").IsHitAt(outside));
}

TEST(RaycastTest, EffectiveAlphaMultipliesEveryGroupAbove) {
    UIWorld world;
    world.Object("CanvasA").AddBehaviour<GroupAlpha>().SetAlpha(0.5f);
    world.Object("Panel").AddBehaviour<GroupAlpha>().SetAlpha(0.5f);
    world.ImageOf("Button").SetAlpha(0.8f);
    // Two groups of 0.5 above the button give 0.25, and its own 0.8 brings the effective alpha to
    // 0.2. Overlay has just the canvas's group above it, hence 0.5.
    EXPECT_FLOAT_EQ(world.ImageOf("Button").GroupAlphaFactor(), 0.25f);
    EXPECT_FLOAT_EQ(world.ImageOf("Button").EffectiveAlpha(), 0.2f);
    EXPECT_FLOAT_EQ(world.ImageOf("Overlay").EffectiveAlpha(), 0.5f);
}

}  // namespace
}  // namespace stage
