#pragma once

#include <string_view>

#include "debug/DebugDataSetElement.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

// A small overlay of labelled input rows built from an authored template: the rows are copies
// of the template's row (m_DataSetElement), stacked under m_Content. The panel created last is
// the instance; its object survives scene loads. Derived panels create their rows in Init, which
// runs on the panel's first frame.
//
// Beside what every debug panel has, the template may name a close button (Button_Close: a
// press destroys the panel, for a finger with no F1 key) and the rect that holds everything
// (Rect_Panel: kept inside the screen with Margin on either side, however narrow the screen,
// and at most MaxWidth wide).
class DebugPanel : public stage::Behaviour {
    STAGE_BEHAVIOUR(DebugPanel, stage::Behaviour)
public:
    stage::Ref<DebugDataSetElement> m_DataSetElement;
    stage::Ref<stage::SceneObject> m_Content;
    stage::Ref<stage::Button> Button_Close;
    stage::Ref<stage::RectTransform> Rect_Panel;
    float MaxWidth = 720;
    float Margin = 24;

    // A panel exists.
    static bool HasInstance() { return bool(_instance); }
    static DebugPanel* Instance() { return _instance.get(); }

    // A new row: a copy of the row template, installed with the four arguments, under m_Content
    // with local position zero, rotation identity and scale one, named `name` and active. None
    // when the template has no row.
    DebugDataSetElement* CreatDataSetElement(std::string_view name, std::string_view value,
                                             DebugDataSetElement::InputType type,
                                             DebugDataSetElement::Callback callback);

    STAGE_RECORD(DebugPanel) {
        STAGE_ABOUT("a small overlay of labelled input rows, copied from a template row");
        STAGE_FIELD(m_DataSetElement, "the template row copied for each row");
        STAGE_FIELD(m_Content, "the parent the rows stack under");
        STAGE_FIELD(Button_Close, "closes the panel");
        STAGE_FIELD(Rect_Panel, "the panel's rect, kept inside the screen");
        STAGE_FIELD(MaxWidth, "the panel's widest, reference units");
        STAGE_FIELD(Margin, "reference units kept free on either side of the panel");
    }

protected:
    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    void OnDestroy() override;
    // The rows of the panel; empty in the base.
    virtual void Init() {}

    static inline stage::Ref<DebugPanel> _instance;
};
