#pragma once

// Behaviours that templates build in the tests. Each records what it saw when it was created,
// so a test can tell whether references were resolved before the creation hooks ran.

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/data/Template.h"
#include "tests/engine/data/TestRecords.h"

namespace datatest {

// The order of creation hooks across all test behaviours.
inline std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}

class Label : public stage::Behaviour {
    STAGE_BEHAVIOUR(Label, stage::Behaviour)
public:
    std::string Text;

    STAGE_RECORD(Label) { STAGE_FIELD(Text); }

protected:
    void Awake() override { HookLog().push_back("Awake Label " + Text); }
};

// A behaviour with references of every sort, checking them from Awake.
class Recorder : public stage::Behaviour {
    STAGE_BEHAVIOUR(Recorder, stage::Behaviour)
public:
    float Speed = 1;
    stage::Ref<stage::SceneObject> Child;
    stage::Ref<Label> SiblingLabel;
    std::vector<stage::Ref<Label>> Labels;
    stage::AssetRef<Picture> Icon;
    Portrait Face;

    // What Awake saw.
    bool ChildSet = false;
    std::string SiblingTextAtAwake;
    std::string IconFileAtAwake;
    size_t LabelsSetAtAwake = 0;

    STAGE_RECORD(Recorder) {
        STAGE_FIELD(Speed);
        STAGE_FIELD(Child);
        STAGE_FIELD(SiblingLabel);
        STAGE_FIELD(Labels);
        STAGE_FIELD(Icon);
        STAGE_FIELD(Face);
    }

protected:
    void Awake() override {
        HookLog().push_back("Awake Recorder");
        ChildSet = bool(Child);
        if (SiblingLabel) SiblingTextAtAwake = SiblingLabel->Text;
        if (Icon) IconFileAtAwake = Icon->File;
        for (const auto& label : Labels)
            LabelsSetAtAwake += bool(label);
    }
};

// Stands for the UI's rect behaviour: a block that templates attach before the others.
class Frame : public stage::Behaviour {
    STAGE_BEHAVIOUR(Frame, stage::Behaviour)
public:
    stage::Vec2 Size{100, 100};
    stage::Vec2 Pivot{0.5f, 0.5f};

    STAGE_RECORD(Frame) {
        STAGE_FIELD(Size);
        STAGE_FIELD(Pivot);
    }

protected:
    void Awake() override { HookLog().push_back("Awake Frame"); }
};

}  // namespace datatest

namespace datatest {
// Templates of the tests write the Frame block as "Frame".
inline const bool kFrameBlockRegistered = (stage::Template::RegisterBlock("Frame", "Frame"), true);
}  // namespace datatest
