/*
 * Keeps the current panel reachable through a static reference, fits its width to the canvas each
 * frame and makes rows by cloning a template row. Awake sets the reference before Start calls
 * Init, so rows made from Init belong to a panel that can already be found. A new row is
 * installed, placed and named before it is activated.
 */
#include "debug/DebugPanel.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/CloneObject.h"
#include "engine/ui/Canvas.h"
#include "foundation/GameHelper.h"

STAGE_REGISTER(DebugPanel);

void DebugPanel::Awake() {
    _instance = this;
    GetScene().KeepOnLoad(Object());
    if (stage::Button* close = Button_Close.get()) {
        stage::Ref<DebugPanel> self = this;
        close->OnClick.AddListener([self] {
            if (DebugPanel* panel = self.get()) GameHelper::Recycle(&panel->Object());
        });
    }
}

void DebugPanel::Start() {
    Init();
}

void DebugPanel::OnDestroy() {
    // A panel created later may have taken the reference over; the older one must then leave it
    // alone when it goes.
    if (_instance.get() == this) _instance = nullptr;
}

void DebugPanel::LateUpdate() {
    // As wide as it may be, inside the screen: a phone held upright is narrower than the panel.
    stage::RectTransform* panel = Rect_Panel.get();
    if (!panel) return;
    stage::Canvas* canvas = panel->GetCanvas();
    if (!canvas) return;
    // With the default limits a canvas 600 wide gives min(720, 600 - 48) = 552, and one 1000 wide
    // gives 720. Below 48 the difference is negative and the width becomes 0.
    const float width = std::max(0.0f, std::min(MaxWidth, canvas->Size().x - 2 * Margin));
    // Written only on a change, so a panel that already fits is left alone; the height is carried
    // over.
    if (panel->Size().x != width) panel->SetSize({width, panel->Size().y});
}

DebugDataSetElement* DebugPanel::CreatDataSetElement(std::string_view name, std::string_view value,
                                                     DebugDataSetElement::InputType type,
                                                     DebugDataSetElement::Callback callback) {
    DebugDataSetElement* original = m_DataSetElement.get();
    if (!original) {
        stage::Log::Error(stage::Str("DebugPanel on '", Object().Name(),
                                     "' has no row template (m_DataSetElement): the row \"", name,
                                     "\" is not made"));
        return nullptr;
    }
    stage::SceneObject& copy = stage::CloneObject(original->Object());
    DebugDataSetElement* row = copy.Get<DebugDataSetElement>();
    if (!row) return nullptr;
    row->Install(name, value, type, std::move(callback));
    stage::SceneObject* content = m_Content.get();
    GameHelper::RestTransform(copy.GetTransform(), content ? &content->GetTransform() : nullptr);
    copy.SetName(std::string(name));
    copy.SetActive(true);
    return row;
}
