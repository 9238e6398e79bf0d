#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/data/Record.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Graphic.h"

namespace stage {

class Font;

// UTF-8 text in its rect, in its colour (alpha included), wrapped at line-break opportunities
// (between words in English, between characters in Chinese) when WordWrap is on, aligned
// horizontally and vertically in the rect. The font size is in reference units.
// Glyphs are rasterised once per size and kept: typing a line one character at a time lays out
// only its last line again and rasterises only the new character.
class Text : public Graphic {
    STAGE_BEHAVIOUR(Text, Graphic)
    STAGE_RECORD(Text, Graphic) {
        STAGE_ABOUT("UTF-8 text in its rect, wrapped and aligned");
        stageFields.Field("Text", &Text::_text, "the text shown");
        stageFields.Field("FontPath", &Text::_fontPath)
            .With(ResourcePathMarker("font"))
            .Describe("a font under the resource root; empty: the game's default font");
        stageFields.Field("FontSize", &Text::_fontSize, "in reference units");
        stageFields.Field("LineSpacing", &Text::_lineSpacing,
                          "factor of the font's line height; 1: as the font has it");
        stageFields.Field("HorizontalAlign", &Text::_horizontalAlign,
                          "Left, Center or Right in the rect");
        stageFields.Field("VerticalAlign", &Text::_verticalAlign,
                          "Top, Middle or Bottom in the rect");
        stageFields.Field(
            "WordWrap", &Text::_wordWrap,
            "breaks lines at the rect's width (between words, or between Chinese characters)");
    }

    Text();
    ~Text() override;

    const std::string& GetText() const { return _text; }
    void SetText(std::string_view text);

    float FontSize() const { return _fontSize; }
    void SetFontSize(float size);
    // The size the text is laid out at: FontSize, or in a portrait view its PortraitLayout's.
    float LaidOutFontSize() const;
    HorizontalAlign GetHorizontalAlign() const { return _horizontalAlign; }
    void SetHorizontalAlign(HorizontalAlign align);
    VerticalAlign GetVerticalAlign() const { return _verticalAlign; }
    void SetVerticalAlign(VerticalAlign align);
    bool WordWrap() const { return _wordWrap; }
    void SetWordWrap(bool wrap);
    float LineSpacing() const { return _lineSpacing; }
    void SetLineSpacing(float spacing);
    // A font under the resource root ("Fonts/Title"); empty: the game's default font.
    const std::string& FontPath() const { return _fontPath; }
    void SetFontPath(std::string path);

    // The size the text takes, in reference units, laid out in the rect's width (or on one line
    // per paragraph without WordWrap).
    Vec2 PreferredSize() const;
    // The layout for the rect's current width; null without a font.
    const TextLayout* Layout() const;
    // Where the layout's top-left corner sits on screen, by the vertical alignment.
    Vec2 LayoutTopLeft() const;

    void Draw(Painter& painter, float groupAlpha) const override;

private:
    Font* ResolveFont() const;

    std::string _text;
    std::string _fontPath;
    float _fontSize = 36;
    float _lineSpacing = 1;
    HorizontalAlign _horizontalAlign = HorizontalAlign::Left;
    VerticalAlign _verticalAlign = VerticalAlign::Top;
    bool _wordWrap = true;
    mutable std::shared_ptr<Font> _font;
    mutable bool _fontResolved = false;
    mutable TextLayout _layout;
};

}  // namespace stage
