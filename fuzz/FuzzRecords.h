/*
 * Declares records that nest in each other, so that reading and writing meet optional, mapped and
 * polymorphic values in combination. Everything is the root that the config fuzzer parses, writes
 * and clones. The behaviours serve templates, and the template fuzzer also writes a Linker back to
 * JSON after instantiation.
 */
#pragma once

// Classes the fuzzed documents can name: every field kind, polymorphic values, and behaviours
// with references, as the game's own classes use them.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/data/Template.h"

namespace fuzzing {

// None is -1, so a negative enum value is covered too, also as a map key in BySide.
enum class ESide { None = -1, Left = 0, Right = 1 };
STAGE_ENUM(ESide, None, Left, Right)
enum class EMask { None = 0, A = 2, B = 4, All = 6 };
// All is A and B together (2 | 4 = 6), so one value can be described in two ways.
STAGE_FLAGS(EMask, None, A, B, All)

struct Image {
    // Image holds no data; it is the type argument of Entry's AssetRef and carries this kind.
    static constexpr std::string_view AssetKind = "sprite";
};

class IItem {
public:
    // A virtual member makes the type polymorphic, so an item's concrete class can be told through
    // an IItem pointer.
    virtual ~IItem() = default;
};

class Note : public IItem {
public:
    std::string Text;
    ESide Side = ESide::Left;
    STAGE_RECORD(Note, IItem) {
        STAGE_FIELD(Text);
        STAGE_FIELD(Side);
    }
};

// Holds items that may be groups themselves, which lets documents nest, both in a list and under
// names.
class Group : public IItem {
public:
    std::vector<std::shared_ptr<IItem>> Items;
    std::map<std::string, std::shared_ptr<IItem>> Named;
    STAGE_RECORD(Group, IItem) {
        STAGE_FIELD(Items);
        STAGE_FIELD(Named);
    }
};

// Derives from a concrete record, so its data spans two levels: Text and Side from Note, then its
// own Volume.
class LoudNote : public Note {
public:
    int Volume = 1;
    STAGE_RECORD(LoudNote, Note) { STAGE_FIELD(Volume); }
};

struct Entry {
    stage::Vec2 Size;
    stage::AssetRef<Image> Picture;
    // Optional, so an absent weight stays distinct from a weight of 0.
    std::optional<double> Weight;
    STAGE_RECORD(Entry) {
        STAGE_FIELD(Size);
        STAGE_FIELD(Picture);
        STAGE_FIELD(Weight);
    }
};

struct Everything {
    bool Flag = false;
    int Count = 0;
    // Holds 0 to 255 only, while a document can write far larger or negative numbers.
    uint8_t Byte = 0;
    // Beyond 2^53 a double cannot hold every integer, so a detour through one could change the
    // value.
    int64_t Big = 0;
    float Speed = 0;
    double Precise = 0;
    std::string Name;
    ESide Side = ESide::None;
    EMask Mask = EMask::None;
    stage::Vec3 Offset;
    stage::Color Tint;
    // This vector packs its bits and hands out proxies instead of bool references, unlike the
    // other lists here.
    std::vector<bool> Bits;
    std::vector<std::string> Paths;
    std::vector<Entry> Entries;
    std::map<ESide, Entry> BySide;
    std::map<std::string, std::vector<int>> Lists;
    std::shared_ptr<IItem> Root;
    std::vector<std::shared_ptr<IItem>> Items;
    stage::AssetRef<stage::Template> Prefab;
    Entry Main;
    STAGE_RECORD(Everything) {
        STAGE_FIELD(Flag);
        STAGE_FIELD(Count);
        STAGE_FIELD(Byte);
        STAGE_FIELD(Big);
        STAGE_FIELD(Speed);
        STAGE_FIELD(Precise);
        STAGE_FIELD(Name);
        STAGE_FIELD(Side);
        STAGE_FIELD(Mask);
        STAGE_FIELD(Offset);
        STAGE_FIELD(Tint);
        STAGE_FIELD(Bits);
        STAGE_FIELD(Paths).With(stage::ResourcePathMarker("config"));
        STAGE_FIELD(Entries);
        STAGE_FIELD(BySide);
        STAGE_FIELD(Lists);
        STAGE_FIELD(Root);
        STAGE_FIELD(Items);
        STAGE_FIELD(Prefab);
        STAGE_FIELD(Main);
    }
};

class Tag : public stage::Behaviour {
    STAGE_BEHAVIOUR(Tag, stage::Behaviour)
public:
    std::string Text;
    STAGE_RECORD(Tag) { STAGE_FIELD(Text); }
};

// Reads its references in Awake, as game behaviours do.
class Linker : public stage::Behaviour {
    STAGE_BEHAVIOUR(Linker, stage::Behaviour)
public:
    stage::Ref<stage::SceneObject> Target;
    stage::Ref<Tag> Label;
    std::vector<stage::Ref<Tag>> Labels;
    std::map<std::string, stage::Ref<stage::SceneObject>> Named;
    std::shared_ptr<IItem> Data;
    // Not a recorded field: it gathers the lengths Awake reads, so the references are really
    // followed.
    size_t Seen = 0;
    STAGE_RECORD(Linker) {
        STAGE_FIELD(Target);
        STAGE_FIELD(Label);
        STAGE_FIELD(Labels);
        STAGE_FIELD(Named);
        STAGE_FIELD(Data);
    }

protected:
    void Awake() override {
        // A reference may be empty, so each is tested before it is followed.
        if (Target) Seen += Target->Name().size();
        if (Label) Seen += Label->Text.size();
        for (const auto& label : Labels)
            if (label) Seen += label->Text.size();
    }
};

class Box : public stage::Behaviour {
    STAGE_BEHAVIOUR(Box, stage::Behaviour)
public:
    stage::Vec2 Size;
    STAGE_RECORD(Box) { STAGE_FIELD(Size); }
};

// The comma expression calls RegisterBlock and yields true. Being inline, the variable is
// initialized once per program, however many sources include this header.
inline const bool kBoxBlock = (stage::Template::RegisterBlock("Box", "Box"), true);

}  // namespace fuzzing
