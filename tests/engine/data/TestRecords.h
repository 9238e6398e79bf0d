#pragma once

// Small record classes of the shapes the game declares: polymorphic contents behind an
// interface, enums by name and as flags, nested records in lists and maps, assets, colours.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/data/Record.h"

namespace datatest {

enum class EPos { None = -1, Left = 0, Right = 1, Center = 2 };
STAGE_ENUM(EPos, None, Left, Right, Center)

enum class EClose { None = 0, Left = 2, Right = 4, Center = 8, All = 14 };
STAGE_FLAGS(EClose, None, Left, Right, Center, All)

// An asset type of the test's own, loaded as a "sprite".
struct Picture {
    static constexpr std::string_view AssetKind = "sprite";
    std::string File;
};

class IContent {
public:
    virtual ~IContent() = default;
    virtual std::string GetStr() const = 0;
};

class DialogueLine : public IContent {
public:
    enum class EMood { Normal = 0, Cry = 1, Angry = 2 };
    STAGE_NESTED_ENUM(EMood, Normal, Cry, Angry)

    std::string Str;
    EMood Mood = EMood::Normal;
    EClose Close = EClose::None;
    float Wait = 0.5f;
    bool NeedClick = true;

    std::string GetStr() const override { return Str; }

    STAGE_RECORD(DialogueLine, IContent) {
        STAGE_ABOUT("a line someone says");
        STAGE_FIELD(Str, "the words");
        STAGE_FIELD(Mood, "how the speaker looks");
        STAGE_FIELD(Close);
        STAGE_FIELD(Wait, "seconds before the next line; 0: at once");
        STAGE_FIELD(NeedClick);
    }
};

class BlackLine : public IContent {
public:
    std::string Str;
    double Fade = 0.25;

    std::string GetStr() const override { return Str; }

    STAGE_RECORD(BlackLine, IContent) {
        STAGE_FIELD(Str);
        STAGE_FIELD(Fade);
    }
};

// A content that carries the fields of another record through inheritance.
class ShoutLine : public DialogueLine {
public:
    int Volume = 11;

    STAGE_RECORD(ShoutLine, DialogueLine) {
        STAGE_ABOUT("a line shouted");
        STAGE_FIELD(Volume, "how loud, 0..11");
    }
};

struct Portrait {
    stage::Vec2 Size;
    EPos Pos = EPos::Left;
    stage::AssetRef<Picture> Image;

    STAGE_RECORD(Portrait) {
        STAGE_FIELD(Size);
        STAGE_FIELD(Pos);
        STAGE_FIELD(Image);
    }
};

struct Character {
    std::string Key;
    std::vector<Portrait> Sprites;

    STAGE_RECORD(Character) {
        STAGE_FIELD(Key);
        STAGE_FIELD(Sprites);
    }
};

// One field of every kind, each with a default that differs from the zero value.
struct AllKinds {
    bool Flag = true;
    int Count = 7;
    int64_t Big = -5;
    uint8_t Small = 3;
    float Speed = 0.02f;
    double Precise = 0.1;
    std::string Title = "untitled";
    EPos Pos = EPos::Right;
    EClose Close = EClose::All;
    stage::Vec2 Size{1, 2};
    stage::Vec3 Offset{1, 2, 3};
    stage::Color Tint{1, 0, 0, 1};
    std::vector<std::string> Sections;
    std::vector<bool> Switches;
    std::vector<Character> Characters;
    std::map<std::string, Portrait> Placements;
    std::map<EPos, std::string> Names;
    std::shared_ptr<IContent> First;
    std::vector<std::shared_ptr<IContent>> Contents;
    std::map<std::string, std::shared_ptr<IContent>> Events;
    std::optional<int> Limit;
    stage::AssetRef<Picture> Icon;
    Portrait Main;

    STAGE_RECORD(AllKinds) {
        STAGE_FIELD(Flag);
        STAGE_FIELD(Count);
        STAGE_FIELD(Big);
        STAGE_FIELD(Small);
        STAGE_FIELD(Speed);
        STAGE_FIELD(Precise);
        STAGE_FIELD(Title);
        STAGE_FIELD(Pos);
        STAGE_FIELD(Close);
        STAGE_FIELD(Size);
        STAGE_FIELD(Offset);
        STAGE_FIELD(Tint);
        STAGE_FIELD(Sections).With(stage::ResourcePathMarker("config"));
        STAGE_FIELD(Switches);
        STAGE_FIELD(Characters);
        STAGE_FIELD(Placements);
        STAGE_FIELD(Names);
        STAGE_FIELD(First);
        STAGE_FIELD(Contents);
        STAGE_FIELD(Events);
        STAGE_FIELD(Limit);
        STAGE_FIELD(Icon);
        STAGE_FIELD(Main);
    }
};

}  // namespace datatest

namespace datatest {

// A record that reaches into a scene: only templates may fill it.
struct Link {
    stage::Ref<stage::SceneObject> Target;

    STAGE_RECORD(Link) { STAGE_FIELD(Target); }
};

}  // namespace datatest
