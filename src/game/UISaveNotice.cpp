/*
 * Polls the save store's health each frame and turns it into a notice that is hidden or shown.
 * Update decides whether a problem is due, Show switches the text and the content, and Fit then
 * sizes the badge. Fit has to come after Show, because it measures the text that Show has just
 * set.
 */
#include "game/UISaveNotice.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "game/SaveManager.h"

STAGE_REGISTER(UISaveNotice);

std::string UISaveNotice::Describe(stage::StoreHealth health) {
    std::string cause;
    switch (health.Problem) {
        case stage::StoreProblem::None:
            return {};
        case stage::StoreProblem::ReadOnly:
            cause = "the save file is read-only.";
            break;
        case stage::StoreProblem::Locked:
            cause = "another program is using the save file.";
            break;
        case stage::StoreProblem::DiskFull:
            cause = "the disk is full.";
            break;
        case stage::StoreProblem::NotOurs:
            cause = "the save file belongs to another program.";
            break;
        case stage::StoreProblem::Unreadable:
            cause = "the save file cannot be read.";
            break;
        case stage::StoreProblem::CannotOpen:
            cause = "the save file cannot be opened.";
            break;
        case stage::StoreProblem::Failed:
            cause = "writing the save file failed.";
            break;
    }
    std::string text = "Progress cannot be saved: " + cause;
    // A full disk that isn't lasting reads "Progress cannot be saved: the disk is full. Still
    // trying."
    if (!health.Lasting) text += " Still trying.";
    return text;
}

bool UISaveNotice::IsShown() const {
    return _shown.has_value();
}

void UISaveNotice::Start() {
    if (stage::SceneObject* content = Content.get()) content->SetActive(false);
}

void UISaveNotice::Update() {
    if (!SaveManager::HasInstance()) return;
    const stage::StoreHealth health = SaveManager::Instance()->Health();
    const double now = GetScene().GetTime().UnscaledTimeExact();
    // Changing from one problem to another also restarts the delay, so a shown notice can hide
    // until the new problem has lasted long enough itself.
    if (health != _seen) {
        _seen = health;
        _seenSince = now;
    }
    // With a Delay of 3, a passing failure first seen at 10.0 s is due at 13.0 s, while a lasting
    // one is due in the frame it is seen.
    const bool due = !health.Ok() && (health.Lasting || now - _seenSince >= Delay);
    Show(due ? std::optional(health) : std::nullopt);
    if (_shown) Fit();
}

void UISaveNotice::Fit() {
    stage::Text* text = Text_Notice.get();
    stage::SceneObject* content = Content.get();
    stage::SceneObject* badge = Badge.get();
    stage::RectTransform* room = content ? content->Get<stage::RectTransform>() : nullptr;
    stage::RectTransform* rect = badge ? badge->Get<stage::RectTransform>() : nullptr;
    stage::RectTransform* area = text ? text->Object().Get<stage::RectTransform>() : nullptr;
    // Leaves before the width is recorded, so the next frame tries again.
    if (!room || !rect || !area) return;
    const float width = room->Size().x;
    if (width == _fittedWidth) return;
    _fittedWidth = width;
    // Laid out in all the room there is, then the badge shrinks to the lines it holds (the
    // text keeps its line breaks: its rect ends up as wide as its widest line).
    rect->SetSize({width, rect->Size().y});
    // Measured while the badge has its full width: a badge of 600 around a text area of 560 gives
    // margins of 40. A preferred width of 300.2 then makes the badge 301 + 1 + 40 = 342 wide, and
    // never wider than the room.
    const float margins = rect->Size().x - area->Size().x;
    const stage::Vec2 preferred = text->PreferredSize();
    rect->SetSize(
        {std::min(width, std::ceil(preferred.x) + 1 + margins), preferred.y + 2 * Padding});
}

void UISaveNotice::Show(std::optional<stage::StoreHealth> health) {
    // Touched only on a change: a notice left as it is costs no redraw.
    if (health == _shown) return;
    _shown = health;
    if (health)
        if (stage::Text* text = Text_Notice.get()) {
            text->SetText(Describe(*health));
            // No real width equals -1, so new text is fitted even when the room has not changed.
            _fittedWidth = -1;
        }
    if (stage::SceneObject* content = Content.get()) content->SetActive(health.has_value());
}
