/*
 * Copies the story's history into pooled rows, sizes them and scrolls them. Open shows the
 * content, then Fill copies the entries if the history's version differs from the last one filled,
 * and Measure works out the row heights. LateUpdate repeats Measure while the sheet is open, so a
 * new width is picked up without another Fill. Scrolling turns reference units into the scroll
 * view's 0 to 1 position through the length of list outside the view.
 */
#include "menu/UIHistoryPanel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/data/CloneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "menu/MenuEvents.h"
#include "menu/StoryHistory.h"

STAGE_REGISTER(UIHistoryPanel);

namespace {

// Looks at direct children only; the first match wins, and null means there is none.
stage::SceneObject* ChildNamed(stage::SceneObject& parent, std::string_view name) {
    for (stage::Transform* child : parent.GetTransform().Children())
        if (child->Object().Name() == name) return &child->Object();
    return nullptr;
}

stage::Text* TextOf(stage::SceneObject& row, std::string_view name) {
    stage::SceneObject* child = ChildNamed(row, name);
    return child ? child->Get<stage::Text>() : nullptr;
}

stage::RectTransform* RectOf(stage::SceneObject* object) {
    return object ? object->Get<stage::RectTransform>() : nullptr;
}

}  // namespace

void UIHistoryPanel::Awake() {
    if (Row) {
        // Kept from the template because Fill recolours reused rows and needs this to bring one
        // back from the black-screen colour.
        if (stage::Text* line = TextOf(*Row, "Line")) _dialogTextColor = line->GetColor();
        Row->SetActive(false);
    }
    // The listeners hold a Ref and test it on each click, so they do not rely on the panel still
    // being there.
    stage::Ref<UIHistoryPanel> self(this);
    for (const stage::Ref<stage::Button>& button : {Button_Close, Button_Outside})
        if (stage::Button* target = button.get())
            target->OnClick.AddListener([self] {
                if (UIHistoryPanel* panel = self.get()) panel->Close();
            });
    if (Content) Content->SetActive(false);
}

bool UIHistoryPanel::IsOpen() const {
    return Content && Content->ActiveInHierarchy();
}

void UIHistoryPanel::Open() {
    if (IsOpen() || !Content) return;
    Content->SetActive(true);
    Fill();
    // The newest line is where the player was.
    if (Scroll) Scroll->SetNormalizedPosition({0, 0});
    ReportMenuEvent("history", "opened", "lines", std::to_string(ShownRows()));
}

void UIHistoryPanel::Close() {
    if (!IsOpen()) return;
    Content->SetActive(false);
    ReportMenuEvent("history", "closed");
}

size_t UIHistoryPanel::ShownRows() const {
    size_t shown = 0;
    // Counts by each row's own flag, so the result does not depend on the sheet being open.
    for (const stage::Ref<stage::SceneObject>& row : _rows)
        if (row && row->ActiveSelf()) ++shown;
    return shown;
}

void UIHistoryPanel::Fill() {
    stage::Scene& scene = GetScene();
    const StoryHistory& history = StoryHistory::Of(scene);
    // The field starts at the largest 64-bit value, so that the first call does not take an
    // unfilled list for a current one.
    if (history.Version() == _filledVersion) return;
    _filledVersion = history.Version();
    const auto& entries = history.Entries();
    if (Text_Empty) Text_Empty->Object().SetActive(entries.empty());
    if (!Row || !List) return;

    // One row per line, oldest first; rows left over from a longer history are hidden.
    while (_rows.size() < entries.size())
        _rows.emplace_back(&stage::CloneObject(*Row, &List->Object()));
    // With 5 rows and 3 entries, rows 0 to 2 are filled and rows 3 and 4 are hidden but kept for
    // later.
    for (size_t i = 0; i < _rows.size(); ++i) {
        stage::SceneObject* row = _rows[i].get();
        if (!row) continue;
        const bool used = i < entries.size();
        row->SetActive(used);
        if (!used) continue;
        const StoryHistory::Entry& entry = entries[i];
        if (stage::SceneObject* speaker = ChildNamed(*row, "Speaker")) {
            // Measure reads this flag to decide whether the row needs room for a name.
            speaker->SetActive(!entry.Speaker.empty());
            if (stage::Text* name = speaker->Get<stage::Text>()) name->SetText(entry.Speaker);
        }
        if (stage::Text* line = TextOf(*row, "Line")) {
            line->SetText(entry.Text);
            line->SetColor(entry.Type == StoryHistory::Kind::Black ? BlackTextColor
                                                                   : _dialogTextColor);
        }
    }
    // The texts may have changed at an unchanged width; -1 matches no real width, so Measure
    // cannot return early.
    _measuredWidth = -1;
    Measure();
}

void UIHistoryPanel::Measure() {
    if (!List) return;
    stage::RectTransform* list = RectOf(&List->Object());
    if (!list) return;
    // The rows take the list's width first; their texts wrap in it.
    List->Rebuild();
    const float width = list->Size().x;
    // LateUpdate comes here every frame while open; below half a unit of change the heights are
    // kept.
    if (std::abs(width - _measuredWidth) < 0.5f) return;
    _measuredWidth = width;
    for (const stage::Ref<stage::SceneObject>& ref : _rows) {
        stage::SceneObject* row = ref.get();
        if (!row || !row->ActiveSelf()) continue;
        stage::SceneObject* speaker = ChildNamed(*row, "Speaker");
        // With the defaults, the text starts 14 + 50 = 64 below the row's top with a speaker, 14
        // without. A text 40 high then makes the row 64 + 40 + 14 = 118.
        const float top = RowPadding + (speaker && speaker->ActiveSelf() ? SpeakerHeight : 0);
        float lineHeight = 0;
        if (stage::SceneObject* line = ChildNamed(*row, "Line")) {
            stage::Text* text = line->Get<stage::Text>();
            stage::RectTransform* rect = RectOf(line);
            if (text && rect) {
                lineHeight = std::ceil(text->PreferredSize().y);
                rect->SetAnchoredPosition({rect->AnchoredPosition().x, -top});
                rect->SetSizeDelta({rect->SizeDelta().x, lineHeight});
            }
        }
        if (stage::RectTransform* rect = RectOf(row))
            rect->SetSizeDelta({rect->SizeDelta().x, top + lineHeight + RowPadding});
    }
    // Stacks the rows again, now by their new heights.
    List->Rebuild();
}

void UIHistoryPanel::LateUpdate() {
    // A window resized while the sheet is open wraps the lines anew.
    if (IsOpen()) Measure();
}

float UIHistoryPanel::ViewHeight() const {
    if (!Scroll) return 0;
    stage::RectTransform* view =
        Scroll->Viewport ? Scroll->Viewport.get() : Scroll->Object().Get<stage::RectTransform>();
    return view ? view->Size().y : 0;
}

float UIHistoryPanel::Hidden() const {
    stage::RectTransform* list = List ? RectOf(&List->Object()) : nullptr;
    // A list shorter than the view gives 0, which ScrollBy takes as nothing to scroll and so never
    // divides by it.
    return list ? std::max(0.0f, list->Size().y - ViewHeight()) : 0;
}

float UIHistoryPanel::ScrollPosition() const {
    return Scroll ? std::clamp(Scroll->NormalizedPosition().y, 0.0f, 1.0f) : 0;
}

void UIHistoryPanel::ScrollBy(float units) {
    const float hidden = Hidden();
    if (!Scroll || hidden <= 0) return;
    // A list of 1400 in a view of 600 hides 800, so a step of 90 moves the position by 0.1125.
    const float to = std::clamp(ScrollPosition() + units / hidden, 0.0f, 1.0f);
    Scroll->SetNormalizedPosition({Scroll->NormalizedPosition().x, to});
}

void UIHistoryPanel::HandleInput(const stage::Input& input) {
    if (!IsOpen()) return;
    if (input.WheelDelta().y != 0) ScrollBy(input.WheelDelta().y * WheelStep);
    if (input.KeyDown("Up")) ScrollBy(LineStep);
    if (input.KeyDown("Down")) ScrollBy(-LineStep);
    // Nine tenths of the view, so a tenth of what was just read stays in sight.
    if (input.KeyDown("PageUp")) ScrollBy(ViewHeight() * 0.9f);
    if (input.KeyDown("PageDown")) ScrollBy(-ViewHeight() * 0.9f);
    if (Scroll && input.KeyDown("Home")) Scroll->SetNormalizedPosition({0, 1});
    if (Scroll && input.KeyDown("End")) Scroll->SetNormalizedPosition({0, 0});
}
