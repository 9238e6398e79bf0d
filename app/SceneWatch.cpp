/*
 * Plays a story scene through with nobody at the keys. A "line" event from the transcript only
 * raises a flag; Poll turns it into a timed entry and, when that falls due, takes the screenshot
 * and presses space. Poll also follows the playhead, and at the end calls Finish, which records
 * the outcome and a time for Poll to quit the scene.
 */
#include "app/SceneWatch.h"

#include <cstdio>

#include "engine/core/Scene.h"
#include "engine/timeline/TimelinePlayer.h"

SceneWatch::SceneWatch(Transcript& transcript, Settings settings, PlayerOf player,
                       std::function<void(std::string_view name)> shot)
    : _transcript(transcript),
      _settings(settings),
      _player(std::move(player)),
      _shot(std::move(shot)),
      _space(stage::Key::FromName("Space")) {
    // A line is taken up in the next Poll, on the scene's clock.
    _observer = _transcript.AddObserver([this](const Transcript::Event& event) {
        if (event.Name == "line") _linePending = true;
    });
}

SceneWatch::~SceneWatch() {
    // The observer captures this, so it has to go before the object does.
    _transcript.RemoveObserver(_observer);
}

void SceneWatch::Finish(double now, std::string problem) {
    // A negative _endAt means no end yet, so the first outcome stands and later calls change
    // nothing.
    if (_endAt >= 0) return;
    _problem = std::move(problem);
    _reachedEnd = _problem.empty();
    _endAt = now + _settings.EndDelay;
}

void SceneWatch::Poll(stage::Input& input, stage::Scene& scene) {
    const double now = scene.GetTime().UnscaledTimeExact();
    // The flag holds one event: several lines between two Polls count as one. A line taken up at
    // 10.0 with a LineDelay of 0.8 is due at 10.8.
    if (_linePending) {
        _linePending = false;
        char name[32];
        std::snprintf(name, sizeof name, "line-%02d", ++_lines);
        _pending.push_back({now + _settings.LineDelay, name, true});
        _lastProgress = now;
    }
    if (!_started && now >= _settings.StartDelay) {
        _started = true;
        if (_shot) _shot("scene-start");
    }
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->Time > now + 1e-7) {
            ++it;
            continue;
        }
        if (_shot && !it->Shot.empty()) _shot(it->Shot);
        if (it->Confirm) {
            input.Feed(stage::InputEvent::KeyDown(_space));
            input.Feed(stage::InputEvent::KeyUp(_space));
        }
        it = _pending.erase(it);
    }

    // The end: the playhead at the timeline's end (held there, or stopped after playing, or
    // come round to the start of a loop).
    if (_endAt < 0) {
        stage::TimelinePlayer* player = _player ? _player() : nullptr;
        if (!player) {
            if (_started) Finish(now, "the scene has no timeline player to watch");
        } else {
            const double time = player->Time();
            const bool playing = player->IsPlaying();
            if (playing) _sawPlaying = true;
            if (time != _lastTime) _lastProgress = now;
            // Stopped counts only once the player was seen playing, as it may not have begun
            // before that. A time below the last one, say 0.02 after 9.98, is a loop coming round.
            if (_sawPlaying && player->State() == stage::TimelineState::Stopped)
                Finish(now, {});
            else if (playing && (time >= player->Duration() || time < _lastTime))
                Finish(now, {});
            else if (now - _lastProgress > _settings.StuckAfter)
                Finish(now, "the timeline stood still with nothing to answer");
            _lastTime = time;
        }
    }
    if (_endAt >= 0 && now >= _endAt && !scene.QuitRequested()) {
        if (_shot) _shot("scene-end");
        scene.Quit();
    }
}
