#pragma once

// A UI world for widget tests: one canvas at the 1920x1080 reference (no renderer, so the
// window is the reference size), the input layer and the event system, and input played from
// script lines so that widgets are driven by real input events.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/ScriptedInput.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScreenPoint.h"

namespace stage::uitest {

constexpr double kDt = 0.1;

struct UITestScene {
    UITestScene() {
        canvas.AddBehaviour<Canvas>();
        canvas.AddBehaviour<RectTransform>();
    }

    // A rect of `size` whose centre sits `centre` pixels from the bottom left of the window,
    // with an Image so that ray casts hit it.
    SceneObject& Add(const char* name, Vec2 centre, Vec2 size, SceneObject* parent = nullptr) {
        SceneObject& object = scene.CreateObject(name, parent ? parent : &canvas);
        auto& rect = object.AddBehaviour<RectTransform>();
        rect.SetSizeDelta(size);
        if (!parent) {
            rect.SetAnchors({0, 0}, {0, 0});
            rect.SetAnchoredPosition(centre);
        } else {
            rect.SetAnchoredPosition(centre);  // from the parent's centre
        }
        object.AddBehaviour<Image>();
        return object;
    }

    // Plays script lines (times from the scene's start) into the input layer; fails the test if
    // they do not parse.
    void Play(const std::string& lines) {
        std::vector<InputScriptError> errors;
        InputScript script = InputScript::Parse(lines, errors);
        ASSERT_TRUE(errors.empty()) << errors[0].Describe("test script");
        ScriptHooks hooks;
        hooks.Locate = [](SceneObject& object) { return ScreenCenterOf(object); };
        hooks.Warning = [this](std::string_view message) { warnings.emplace_back(message); };
        input.SetSource(std::make_unique<ScriptedInput>(std::move(script), std::move(hooks)));
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene.Frame(kDt);
    }

    Scene scene;
    SceneObject& canvas = scene.CreateObject("Canvas");
    EventSystem& events = EventSystem::Of(scene);
    Input& input = Input::Of(scene);
    std::vector<std::string> warnings;
};

}  // namespace stage::uitest
