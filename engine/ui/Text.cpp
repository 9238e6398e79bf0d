/*
 * Lays out a string in its rect's width and paints it at the rect's screen scale. Setters ignore
 * an equal value and otherwise call MarkChanged; the layout itself is brought up to date on
 * request, when Layout passes the current text and settings to _layout. Measuring, placing and
 * drawing all go through Layout, so they agree on font, size and width. Without a font there is no
 * layout, and nothing is drawn.
 */
#include "engine/ui/Text.h"

#include <cmath>

#include "engine/core/Scene.h"
#include "engine/render/Font.h"
#include "engine/render/Painter.h"
#include "engine/ui/PortraitLayout.h"
#include "engine/ui/RectTransform.h"

STAGE_REGISTER(stage::Text);

namespace stage {

Text::Text() = default;
Text::~Text() = default;

void Text::SetText(std::string_view text) {
    if (text == _text) return;
    _text.assign(text);
    MarkChanged();
}

void Text::SetFontSize(float size) {
    STAGE_ASSERT(size > 0, "Text::SetFontSize was given a size that is not positive: ", size);
    if (size == _fontSize) return;
    _fontSize = size;
    MarkChanged();
}

void Text::SetHorizontalAlign(HorizontalAlign align) {
    if (align == _horizontalAlign) return;
    _horizontalAlign = align;
    MarkChanged();
}

void Text::SetVerticalAlign(VerticalAlign align) {
    if (align == _verticalAlign) return;
    _verticalAlign = align;
    MarkChanged();
}

void Text::SetWordWrap(bool wrap) {
    if (wrap == _wordWrap) return;
    _wordWrap = wrap;
    MarkChanged();
}

void Text::SetLineSpacing(float spacing) {
    if (spacing == _lineSpacing) return;
    _lineSpacing = spacing;
    MarkChanged();
}

void Text::SetFontPath(std::string path) {
    if (path == _fontPath) return;
    _fontPath = std::move(path);
    // Both must be reset: ResolveFont looks at the flag alone, so with it still set the font would
    // stay null.
    _font.reset();
    _fontResolved = false;
    MarkChanged();
}

Font* Text::ResolveFont() const {
    if (!_fontResolved) {
        // Set before the lookup and whatever its result, so a null font is remembered and not
        // looked up again until the path changes.
        _fontResolved = true;
        _font = _fontPath.empty() ? Font::Default() : Font::Load(_fontPath);
    }
    return _font.get();
}

float Text::LaidOutFontSize() const {
    if (!PortraitLayout::Applies(GetScene())) return _fontSize;
    const PortraitLayout* layout = PortraitLayout::On(Object());
    // A PortraitLayout that leaves FontSize unset falls back to the text's own size.
    return layout && layout->FontSize ? *layout->FontSize : _fontSize;
}

const TextLayout* Text::Layout() const {
    Font* font = ResolveFont();
    if (!font) return nullptr;
    RectTransform* rect = GetRectTransform();
    TextLayout::Settings settings{.Face = font,
                                  .FontSize = LaidOutFontSize(),
                                  .MaxWidth = rect ? rect->Size().x : 0,
                                  .LineSpacing = _lineSpacing,
                                  .Wrap = _wordWrap ? TextWrap::Wrap : TextWrap::Overflow,
                                  .Align = _horizontalAlign};
    // Each call updates the same _layout, so a pointer returned earlier shows the new contents as
    // well.
    _layout.Set(_text, settings);
    return &_layout;
}

Vec2 Text::PreferredSize() const {
    const TextLayout* layout = Layout();
    return layout ? layout->Size() : Vec2{};
}

Vec2 Text::LayoutTopLeft() const {
    RectTransform* rect = GetRectTransform();
    const TextLayout* layout = Layout();
    if (!rect || !layout) return {};
    RectTransform::Placement placement = rect->Resolve();
    // The size of the scale without its sign, so a mirrored rect still gives a positive text
    // height.
    float scale = std::abs(placement.Scale.y);
    // The space left over in pixels, negative when the text is taller than the rect: Middle then
    // spills over both edges and Bottom over the top one.
    float free = placement.Screen.height - layout->Size().y * scale;
    float offset = 0;
    if (_verticalAlign == VerticalAlign::Middle) offset = free / 2;
    if (_verticalAlign == VerticalAlign::Bottom) offset = free;
    // Screen y grows upwards, so the offset is taken down from the top edge. A rect at y 50 that
    // is 100 high, with 60 pixels of text in the Middle, has 40 free and starts at 130.
    return {placement.Screen.x, placement.Screen.y + placement.Screen.height - offset};
}

void Text::Draw(Painter& painter, float groupAlpha) const {
    if (_text.empty()) return;
    RectTransform* rect = GetRectTransform();
    const TextLayout* layout = Layout();
    if (!rect || !layout) return;
    Color color = GetColor();
    color.a *= groupAlpha;
    if (color.a <= 0) return;
    // Must be the same scale LayoutTopLeft uses, or the text would not sit where it was aligned.
    float scale = std::abs(rect->ScreenScale().y);
    painter.DrawText(*layout, LayoutTopLeft(), scale, color);
}

}  // namespace stage
