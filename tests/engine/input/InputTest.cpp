/*
 * Checks how queued input events turn into per-frame state for touches, keys and the mouse. Each
 * test feeds events, directly or as SDL events, then runs a scene frame, and only after that frame
 * reads the result. Began, KeyDown and the like hold for a single frame, so the number of frames
 * between feeding and checking matters. The last test looks up key names without a scene.
 */
#include "engine/input/Input.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace stage {
namespace {

// No expectation here depends on this length; only the number of frames counts.
constexpr double kDt = 0.1;

class InputTest : public ::testing::Test {
protected:
    Scene scene;
    // Must stay below scene: members are initialised in declaration order, and this one needs a
    // built scene.
    Input& input = Input::Of(scene);
};

TEST_F(InputTest, TouchPhasesFollowTheFramesTheyHappenIn) {
    input.Feed(InputEvent::TouchDown(7, {10, 20}));
    scene.Frame(kDt);
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).Phase, TouchPhase::Began);
    EXPECT_EQ(input.FirstTouchPosition(), (Vec2{10, 20}));

    scene.Frame(kDt);
    EXPECT_EQ(input.GetTouch(0).Phase, TouchPhase::Stationary);

    // Two moves within one frame merge into one Delta, from the last frame's position to the
    // newest: (18, 24) - (10, 20) = (8, 4).
    input.Feed(InputEvent::TouchMove(7, {15, 20}));
    input.Feed(InputEvent::TouchMove(7, {18, 24}));
    scene.Frame(kDt);
    EXPECT_EQ(input.GetTouch(0).Phase, TouchPhase::Moved);
    EXPECT_EQ(input.GetTouch(0).Delta, (Vec2{8, 4}));

    input.Feed(InputEvent::TouchUp(7, {18, 24}));
    scene.Frame(kDt);
    // An ended touch no longer counts in TouchCount, yet stays in Touches for one frame so that
    // its end can be seen.
    EXPECT_EQ(input.TouchCount(), 0);
    ASSERT_EQ(input.Touches().size(), 1u);
    EXPECT_EQ(input.Touches()[0].Phase, TouchPhase::Ended);

    scene.Frame(kDt);
    EXPECT_TRUE(input.Touches().empty());
}

// A press and its release that arrive between the same two frames must still be seen down for
// one whole frame, or a frame-by-frame detector misses the tap.
TEST_F(InputTest, APressReleasedBeforeTheNextFrameIsDownForOneWholeFrame) {
    input.Feed(InputEvent::TouchDown(1, {5, 5}));
    input.Feed(InputEvent::TouchUp(1, {5, 5}));
    input.Feed(InputEvent::KeyDown(Key::FromName("Space")));
    input.Feed(InputEvent::KeyUp(Key::FromName("Space")));
    input.Feed(InputEvent::MouseDown({3, 4}));
    input.Feed(InputEvent::MouseUp({3, 4}));

    scene.Frame(kDt);
    EXPECT_EQ(input.TouchCount(), 1);
    EXPECT_TRUE(input.KeyDown("Space"));
    EXPECT_TRUE(input.KeyHeld("space"));
    EXPECT_FALSE(input.KeyUp("Space"));
    EXPECT_TRUE(input.MouseDown());
    EXPECT_TRUE(input.MouseHeld());

    // The releases take effect only now, a frame after they were fed.
    scene.Frame(kDt);
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_FALSE(input.KeyDown("Space"));
    EXPECT_FALSE(input.KeyHeld("Space"));
    EXPECT_TRUE(input.KeyUp("Space"));
    EXPECT_FALSE(input.MouseHeld());
    EXPECT_TRUE(input.MouseUp());

    scene.Frame(kDt);
    EXPECT_TRUE(input.Touches().empty());
    EXPECT_FALSE(input.KeyUp("Space"));
    EXPECT_FALSE(input.MouseUp());
}

TEST_F(InputTest, TheFirstTouchIsTheEarliestOneStillDown) {
    input.Feed(InputEvent::TouchDown(1, {1, 1}));
    input.Feed(InputEvent::TouchDown(2, {2, 2}));
    scene.Frame(kDt);
    EXPECT_EQ(input.TouchCount(), 2);
    EXPECT_EQ(input.PointerPosition(), (Vec2{1, 1}));

    // Once finger 1 lifts, finger 2 becomes the first touch, although touch 1 is still ending in
    // this frame.
    input.Feed(InputEvent::TouchUp(1, {1, 1}));
    scene.Frame(kDt);
    EXPECT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.FirstTouchPosition(), (Vec2{2, 2}));
}

TEST_F(InputTest, PointerFallsBackToTheMouseWithoutTouches) {
    input.Feed(InputEvent::MouseMove({40, 50}));
    scene.Frame(kDt);
    EXPECT_EQ(input.TouchCount(), 0);
    EXPECT_EQ(input.PointerPosition(), (Vec2{40, 50}));
}

// SDL counts y from the top of the window; the engine from the bottom.
TEST_F(InputTest, SdlMouseClicksArriveAsATouchWithYFromTheBottom) {
    input.SetScreenSize({800, 600});
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 10;
    down.button.y = 20;
    input.OnSdlEvent(down);
    scene.Frame(kDt);

    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).Id, Input::kMouseTouchId);
    // Pixel rows run from 0 to 599, so row 20 from the top is 600 - 1 - 20 = 579 from the bottom.
    EXPECT_EQ(input.GetTouch(0).Position, (Vec2{10, 579}));
    EXPECT_TRUE(input.MouseHeld());
    EXPECT_EQ(input.MousePosition(), (Vec2{10, 579}));

    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 3;
    // SDL gives finger positions as fractions of the window: x is 0.5 * 800 = 400, y is (1 - 0.25)
    // * 600 = 450.
    finger.tfinger.x = 0.5f;
    finger.tfinger.y = 0.25f;
    input.OnSdlEvent(finger);
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    input.OnSdlEvent(up);
    scene.Frame(kDt);
    ASSERT_EQ(input.TouchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).Position, (Vec2{400, 450}));
    EXPECT_FALSE(input.MouseHeld());
}

TEST_F(InputTest, SdlKeyRepeatsAreNotNewPresses) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    input.OnSdlEvent(key);
    scene.Frame(kDt);
    EXPECT_TRUE(input.KeyDown("Space"));

    // SDL marks auto-repeat this way. The key stays held because no key-up came.
    key.key.repeat = 1;
    input.OnSdlEvent(key);
    scene.Frame(kDt);
    EXPECT_FALSE(input.KeyDown("Space"));
    EXPECT_TRUE(input.KeyHeld("Space"));
}

TEST(KeyTest, NamesAreCaseInsensitiveAndCanonical) {
    EXPECT_EQ(Key::FromName("space"), Key::FromName("Space"));
    EXPECT_EQ(Key::FromName("a").Name(), "A");
    EXPECT_FALSE(Key::FromName("NoSuchKey"));
    EXPECT_FALSE(Key::FromName(""));
}

}  // namespace
}  // namespace stage
