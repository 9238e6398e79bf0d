#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace stage::testing {

// Records every hook as "tag.Hook" into a shared journal, and runs an optional action inside
// a chosen hook so that tests can change the world from within the frame.
class Probe : public Behaviour {
    STAGE_BEHAVIOUR(Probe, Behaviour)

public:
    Probe(std::vector<std::string>& journal, std::string tag)
        : Tag(std::move(tag)), _journal(journal) {}

    std::string Tag;
    std::function<void(Probe&)> OnAwake, OnEnabled, OnStarted, OnUpdated, OnLateUpdated, OnDisabled,
        OnDestroyed;

protected:
    void Awake() override { Record("Awake", OnAwake); }
    void OnEnable() override { Record("OnEnable", OnEnabled); }
    void Start() override { Record("Start", OnStarted); }
    void Update() override { Record("Update", OnUpdated); }
    void LateUpdate() override { Record("LateUpdate", OnLateUpdated); }
    void OnDisable() override { Record("OnDisable", OnDisabled); }
    void OnDestroy() override { Record("OnDestroy", OnDestroyed); }

private:
    void Record(const char* hook, const std::function<void(Probe&)>& action) {
        _journal.push_back(Tag + "." + hook);
        if (action) action(*this);
    }

    std::vector<std::string>& _journal;
};

}  // namespace stage::testing
