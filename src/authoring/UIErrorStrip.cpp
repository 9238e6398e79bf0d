#include "authoring/UIErrorStrip.h"

#include <cmath>
#include <filesystem>

#include "authoring/ErrorFeed.h"
#include "engine/core/Scene.h"
#include "engine/data/ResourcePath.h"
#include "engine/ui/RectTransform.h"

STAGE_REGISTER(UIErrorStrip);

namespace {

// At most `limit` characters of `text` (UTF-8, cut between characters), with "..." when cut.
// Files under the resource root are named from the root's own folder ("content/Story/A.json"),
// as the author finds them, however the root was given.
std::string Shortened(std::string text, int limit) {
    const std::filesystem::path& root = stage::ResourcePath::Root();
    const std::string prefix = root.generic_string() + "/";
    const std::string shown = root.filename().generic_string() + "/";
    if (prefix != shown)
        for (size_t at = text.find(prefix); at != std::string::npos;
             at = text.find(prefix, at + shown.size()))
            text.replace(at, prefix.size(), shown);
    int characters = 0;
    for (size_t at = 0; at < text.size(); ++at) {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) continue;
        if (characters++ == limit) return text.substr(0, at) + "...";
    }
    return text;
}

stage::RectTransform* RectOf(stage::SceneObject* object) {
    return object ? object->Get<stage::RectTransform>() : nullptr;
}

}  // namespace

void UIErrorStrip::Awake() {
    for (size_t row = 0; row < Rows.size(); ++row)
        if (stage::Button* button = Rows[row].get()) {
            button->OnClick.RemoveAllListeners();
            button->OnClick.AddListener([strip = stage::Ref<UIErrorStrip>(this), row] {
                if (UIErrorStrip* self = strip.get()) self->Dismiss(row);
            });
        }
    if (stage::SceneObject* content = Content.get()) content->SetActive(false);
}

void UIErrorStrip::Start() {
    // The UI root is whole by the first frame, whichever was built first.
    _notice = GetScene().FindBehaviour<UISaveNotice>();
}

float UIErrorStrip::NoticeHeight() const {
    const UISaveNotice* notice = _notice.get();
    if (!notice || !notice->IsShown()) return 0;
    const stage::RectTransform* badge = RectOf(notice->Badge.get());
    return badge ? badge->Size().y + Gap : 0;
}

void UIErrorStrip::Update() {
    if (ErrorFeed* feed = ErrorFeed::Of(GetScene()); feed && feed->HasNew()) {
        feed->Take(_errors);
        _changed = true;
    }
    if (_changed) Refresh();
    if (!_errors.empty()) Fit();
}

void UIErrorStrip::Dismiss(size_t row) {
    if (row >= _errors.size()) return;
    _errors.erase(_errors.begin() + std::ptrdiff_t(row));
    _changed = true;
}

void UIErrorStrip::Refresh() {
    _changed = false;
    _fittedWidth = -1;
    const size_t shown = std::min(_errors.size(), std::min(Rows.size(), Texts.size()));
    const int limit = Narrow() ? NarrowMaxCharacters : MaxCharacters;
    for (size_t row = 0; row < Rows.size(); ++row) {
        if (row < shown)
            if (stage::Text* text = Texts[row].get()) text->SetText(Shortened(_errors[row], limit));
        if (stage::Button* button = Rows[row].get()) button->Object().SetActive(row < shown);
    }
    if (stage::Text* more = Text_More.get()) {
        const size_t rest = _errors.size() - shown;
        more->Object().SetActive(rest > 0);
        if (rest > 0)
            more->SetText(stage::Str("+", rest, rest == 1 ? " more error" : " more errors",
                                     ": tap one above to dismiss it"));
    }
    if (stage::SceneObject* content = Content.get()) content->SetActive(!_errors.empty());
}

bool UIErrorStrip::Narrow() const {
    const stage::RectTransform* screen = Object().Get<stage::RectTransform>();
    return screen && screen->Size().x < NarrowWidth;
}

void UIErrorStrip::Fit() {
    stage::RectTransform* room = RectOf(Content.get());
    if (!room) return;
    // A turned phone or a resized window: the strip moves, and the messages are cut anew. The
    // save notice coming or going (or its badge growing a line) moves it down or back up.
    const bool narrow = Narrow();
    const float noticeHeight = NoticeHeight();
    if (narrow != _narrow || noticeHeight != _noticeHeight) {
        const bool refresh = _narrow && narrow != _narrow;
        _narrow = narrow;
        _noticeHeight = noticeHeight;
        const stage::Vec2 position = narrow ? NarrowPosition : WidePosition;
        room->SetAnchoredPosition({position.x, position.y - noticeHeight});
        room->SetSizeDelta(narrow ? NarrowSizeDelta : WideSizeDelta);
        if (refresh) Refresh();
    }
    const float width = room->Size().x;
    if (width == _fittedWidth) return;
    _fittedWidth = width;

    // Each row as tall as its text laid out in the row's width, stacked down from the top.
    float top = 0;
    for (size_t row = 0; row < Rows.size() && row < Texts.size(); ++row) {
        stage::Button* button = Rows[row].get();
        stage::Text* text = Texts[row].get();
        if (!button || !text || !button->Object().ActiveInHierarchy()) continue;
        stage::RectTransform* rect = button->Object().Get<stage::RectTransform>();
        if (!rect) continue;
        const float height = std::max(MinHeight, std::ceil(text->PreferredSize().y) + 2 * Padding);
        rect->SetAnchoredPosition({rect->AnchoredPosition().x, -top});
        rect->SetSize({rect->Size().x, height});
        top += height + Gap;
    }
    if (stage::Text* more = Text_More.get(); more && more->Object().ActiveInHierarchy())
        if (stage::RectTransform* rect = more->Object().Get<stage::RectTransform>())
            rect->SetAnchoredPosition({rect->AnchoredPosition().x, -top});
}
