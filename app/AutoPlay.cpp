#include "app/AutoPlay.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/render/Renderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScreenPoint.h"
#include "input/UIConfirmBlock.h"

AutoPlay::AutoPlay(stage::Scene& scene, Transcript& transcript, Settings settings,
                   std::function<void(std::string_view name)> shot)
    : _scene(scene), _transcript(transcript), _settings(settings), _shot(std::move(shot)) {
    _observer = _transcript.AddObserver([this](const Transcript::Event& event) { OnEvent(event); });
}

AutoPlay::~AutoPlay() {
    _transcript.RemoveObserver(_observer);
}

void AutoPlay::Schedule(double delay, Step what, std::string name) {
    _pending.push_back({_scene.GetTime().UnscaledTimeExact() + delay, what, std::move(name)});
}

void AutoPlay::OnEvent(const Transcript::Event& event) {
    _lastEventTime = event.Time;
    const auto value = [&event](std::string_view key) -> std::string_view {
        const Transcript::Field* field = event.Find(key);
        return field ? field->Value : std::string_view();
    };

    if (event.Name == "title" && value("state") == "entered") {
        ++_titlesEntered;
        // Back at the title after the story: the story has been played to its end.
        if (_storyPlayed || _titlesEntered > 1) {
            _reachedEnd = true;
            Schedule(_settings.EndDelay, Step::Shot, "end");
            Schedule(_settings.EndDelay, Step::Quit);
            return;
        }
        Schedule(_settings.TitleDelay, Step::Shot, "title");
        Schedule(_settings.TitleDelay, Step::TapStart);
        return;
    }
    if (event.Name == "section") {
        const std::string chapter(value("chapter")), section(value("section"));
        if (chapter != "0" || section != "0") _storyPlayed = true;
        // A section without a line still gets its picture, when the next one begins.
        if (_sectionShot && _shot) _shot(*_sectionShot);
        _sectionShot = "chapter" + chapter + "-section" + section;
        return;
    }
    if (event.Name == "line") {
        if (_sectionShot) {
            if (_shot) _shot(*_sectionShot);
            _sectionShot.reset();
        }
        Schedule(_settings.LineDelay, Step::Confirm);
    }
}

void AutoPlay::Poll(stage::Input& input, stage::Scene& scene) {
    const double now = scene.GetTime().UnscaledTimeExact();
    if (now - _lastEventTime > _settings.StuckAfter) {
        _problem = stage::Str("the story showed nothing new for ", _settings.StuckAfter,
                              " seconds; the run ends");
        scene.Quit();
        return;
    }
    // In the order they were asked for; a step may ask for more (they wait for the next frame).
    std::vector<Pending> due;
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->Time <= now + 1e-7) {
            due.push_back(std::move(*it));
            it = _pending.erase(it);
        } else {
            ++it;
        }
    }
    for (Pending& step : due) {
        switch (step.What) {
            case Step::TapStart:
                Tap(input, scene, "Button_Start");
                break;
            case Step::Confirm:
                Confirm(input, scene);
                break;
            case Step::Shot:
                if (_shot) _shot(step.Name);
                break;
            case Step::Quit:
                scene.Quit();
                return;
        }
    }
}

void AutoPlay::Tap(stage::Input& input, stage::Scene& scene, std::string_view objectName) {
    stage::SceneObject* object = scene.Find(objectName);
    std::optional<stage::Vec2> at = object ? stage::ScreenCenterOf(*object) : std::nullopt;
    if (!at) {
        std::string message = stage::Str("autoplay: there is no ", objectName, " to tap");
        stage::Log::Warning(message);
        Transcript::Warning(message);
        return;
    }
    TapAt(input, *at);
}

void AutoPlay::TapAt(stage::Input& input, stage::Vec2 at) {
    const int64_t id = _nextTapId++;
    input.Feed(stage::InputEvent::TouchDown(id, at));
    input.Feed(stage::InputEvent::TouchUp(id, at));
}

void AutoPlay::Confirm(stage::Input& input, stage::Scene& scene) {
    // A tap on the story's confirm catcher, as a player's finger, at a point where nothing lies
    // over it (a popup picture, the settings button); the space key when there is none.
    UIConfirmBlock* catcher = scene.FindBehaviour<UIConfirmBlock>();
    stage::EventSystem* events = stage::EventSystem::Current(scene);
    if (catcher && events) {
        const stage::Vec2 screen = stage::Renderer::ScreenSizeOf(scene);
        constexpr stage::Vec2 kFractions[] = {
            {0.5f, 0.5f}, {0.5f, 0.85f}, {0.15f, 0.5f}, {0.85f, 0.5f}, {0.5f, 0.15f}};
        for (stage::Vec2 fraction : kFractions) {
            const stage::Vec2 point{screen.x * fraction.x, screen.y * fraction.y};
            _hits.clear();
            events->RaycastAll(point, _hits);
            if (_hits.empty() || &_hits.front()->Object() != &catcher->Object()) continue;
            TapAt(input, point);
            return;
        }
    }
    const stage::Key space = stage::Key::FromName("Space");
    input.Feed(stage::InputEvent::KeyDown(space));
    input.Feed(stage::InputEvent::KeyUp(space));
}
