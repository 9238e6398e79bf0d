#pragma once

// A world for input manager tests: a UI canvas at the 1920x1080 reference (no renderer, so the
// window is the reference size), the input layer, optionally the UI event system, an optional
// camera for scene objects, and the input manager itself. Touches are fed into the input layer
// as the platform would feed them, and frames run with a fixed delta.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/Collider.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenPoint.h"
#include "foundation/LogHandler.h"
#include "input/InputListenerManager.h"

namespace inputtest {

using Journal = std::vector<std::string>;
using State = InputListener::State;
using Priority = InputListenerManager::PriorityType;

constexpr double kDt = 0.1;
constexpr int64_t kFinger = 1;
// The centre of the 1920x1080 screen: where the camera's axis meets the world.
constexpr stage::Vec2 kCentre{960, 540};

inline const char* StateName(State state) {
    switch (state) {
        case State::None:
            return "None";
        case State::Click:
            return "Click";
        case State::LongPress:
            return "LongPress";
        case State::Drag:
            return "Drag";
        case State::Double:
            return "Double";
    }
    return "?";
}

enum class UIEvents { On, Off };

struct InputWorld {
    explicit InputWorld(UIEvents events = UIEvents::On) {
        canvas.AddBehaviour<stage::Canvas>();
        canvas.AddBehaviour<stage::RectTransform>();
        if (events == UIEvents::On) stage::EventSystem::Of(scene);
        manager = InputListenerManager::Instance();
    }

    ~InputWorld() {
        // The hooks are static: leave them as every test expects to find them (the times are
        // set back by the next manager's construction).
        InputListenerManager::TouchLongPressCallback = nullptr;
        InputListenerManager::TouchDoubleCallback = nullptr;
        InputListenerManager::TouchDragCallback = nullptr;
        LogHandler::Instance()->HandleExceptionCallback = nullptr;
    }

    // A UI rect of `size` centred `centre` pixels from the bottom left, with an Image so that
    // UI ray casts hit it; later ones are drawn above earlier ones.
    stage::SceneObject& AddUI(const char* name, stage::Vec2 centre, stage::Vec2 size) {
        stage::SceneObject& object = scene.CreateObject(name, &canvas);
        auto& rect = object.AddBehaviour<stage::RectTransform>();
        rect.SetSizeDelta(size);
        rect.SetAnchors({0, 0}, {0, 0});
        rect.SetAnchoredPosition(centre);
        object.AddBehaviour<stage::Image>();
        return object;
    }
    stage::SceneObject& AddFullScreenUI(const char* name) {
        return AddUI(name, kCentre, {1920, 1080});
    }

    // The main camera, looking along +z from z = -10 at the origin: 100 pixels per world unit,
    // the screen centre on the z axis.
    stage::Camera& AddCamera() {
        stage::SceneObject& object = scene.CreateObject("Main Camera");
        object.GetTransform().SetLocalPosition({0, 0, -10});
        return object.AddBehaviour<stage::Camera>();
    }
    // A unit box at a world position; one at x = 0, y = 0 lies under the screen centre.
    stage::SceneObject& AddBox(const char* name, stage::Vec3 position) {
        stage::SceneObject& object = scene.CreateObject(name);
        object.GetTransform().SetLocalPosition(position);
        object.AddBehaviour<stage::BoxCollider>();
        return object;
    }

    // A record whose every callback writes "tag.What" to the journal.
    std::shared_ptr<InputCallback> Recording(const std::string& tag) {
        auto callback = std::make_shared<InputCallback>();
        auto note = [this, tag](const char* what) {
            return [this, tag, what] { journal.push_back(tag + "." + what); };
        };
        callback->PressCallBack = note("Press");
        callback->ClickCallBack = note("Click");
        callback->LongPressCallBack = note("LongPress");
        callback->DragCallBack = note("Drag");
        callback->DoubleClickCallBack = note("Double");
        callback->PointEnterCallBack = note("Enter");
        callback->PointExitCallBack = note("Exit");
        callback->CancelCallBack = [this, tag](State state) {
            journal.push_back(tag + ".Cancel(" + StateName(state) + ")");
        };
        return callback;
    }
    // Only the listed callbacks, for targets that listen to part of a press.
    std::shared_ptr<InputCallback> ClickAndCancel(const std::string& tag) {
        auto callback = std::make_shared<InputCallback>();
        callback->ClickCallBack = [this, tag] { journal.push_back(tag + ".Click"); };
        callback->CancelCallBack = [this, tag](State state) {
            journal.push_back(tag + ".Cancel(" + StateName(state) + ")");
        };
        return callback;
    }

    // Global callbacks and hooks, written as "down", "up", "long", "double", "drag(dx,dy)".
    void RecordGlobals() {
        InputListenerManager::RegisterTouchDownEvent([this] { journal.push_back("down"); });
        InputListenerManager::RegisterTouchUpEvent([this] { journal.push_back("up"); });
        InputListenerManager::TouchLongPressCallback = [this] { journal.push_back("long"); };
        InputListenerManager::TouchDoubleCallback = [this] { journal.push_back("double"); };
        InputListenerManager::TouchDragCallback = [this](stage::Vec2 delta) {
            journal.push_back(stage::Str("drag(", delta.x, ",", delta.y, ")"));
        };
    }

    // The script's finger.
    void Down(stage::Vec2 at, int64_t finger = kFinger) {
        input.Feed(stage::InputEvent::TouchDown(finger, at));
    }
    void Move(stage::Vec2 to, int64_t finger = kFinger) {
        input.Feed(stage::InputEvent::TouchMove(finger, to));
    }
    void Up(stage::Vec2 at, int64_t finger = kFinger) {
        input.Feed(stage::InputEvent::TouchUp(finger, at));
    }
    // Down and up in one go: the input layer holds the touch for this frame, lifts it in the next.
    void Tap(stage::Vec2 at) {
        input.Feed(stage::InputEvent::TouchDown(nextTap, at));
        input.Feed(stage::InputEvent::TouchUp(nextTap, at));
        ++nextTap;
    }

    // Plays input script lines (times from the scene's start) into the input layer.
    void Play(const std::string& lines) {
        std::vector<stage::InputScriptError> errors;
        stage::InputScript script = stage::InputScript::Parse(lines, errors);
        ASSERT_TRUE(errors.empty()) << errors[0].Describe("test script");
        stage::ScriptHooks hooks;
        hooks.Locate = [](stage::SceneObject& object) { return stage::ScreenCenterOf(object); };
        input.SetSource(
            std::make_unique<stage::ScriptedInput>(std::move(script), std::move(hooks)));
    }

    void Frames(int count = 1) {
        for (int i = 0; i < count; ++i)
            scene.Frame(kDt);
    }
    // Runs a frame and returns what it wrote to the journal.
    Journal Step() {
        journal.clear();
        scene.Frame(kDt);
        return journal;
    }

    stage::Scene scene;
    stage::SceneObject& canvas = scene.CreateObject("Canvas");
    stage::Input& input = stage::Input::Of(scene);
    InputListenerManager* manager = nullptr;
    Journal journal;
    int64_t nextTap = 100;
};

// Base fixture that has run the start-up frame (whose release with no press is tested on its
// own), so that tests start from a quiet manager.
class InputManagerTest : public ::testing::Test {
protected:
    InputManagerTest() { world.Frames(1); }
    InputWorld world;
};

}  // namespace inputtest
