/*
 * Pins how records are read from JSON, written to it and cloned, and the exact message for each
 * kind of bad input. Filled supplies one record with its fields set, which is written, read back
 * and compared, or cloned and changed. Texts joins a list of errors into one string, so a single
 * comparison checks their number, order and wording. The tests of whole documents go through
 * ConfigAssets, which also wants a class name at the top and returns null on an error, whereas
 * ReadJson fills in what it can and reports the rest.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/Config.h"
#include "engine/data/Record.h"
#include "tests/engine/data/TestRecords.h"

using namespace datatest;
using stage::Json;

namespace {

// Puts a newline after each error, so an empty string means that there were none.
std::string Texts(const std::vector<stage::DataError>& errors) {
    std::string out;
    for (const auto& error : errors)
        out += error.Text() + "\n";
    return out;
}

// Every field away from its default, polymorphic values of three classes among them.
AllKinds Filled() {
    AllKinds value;
    value.Flag = false;
    value.Count = -42;
    // Equals 1099511627776, which does not fit in 32 bits, so narrowing on the way would show.
    value.Big = 1LL << 40;
    // Above 127 and within the field's range of 0 to 255, so it would come back negative from a
    // signed byte.
    value.Small = 200;
    value.Speed = 0.25f;
    // Has no short decimal form, so it survives only if enough digits are written.
    value.Precise = 1.0 / 3.0;
    // Text outside ASCII, several bytes to a character in UTF-8.
    value.Title = "第一章";
    value.Pos = EPos::None;
    // Two flags joined into 6, a value without a name of its own, so it has to be written as a
    // number.
    value.Close = EClose(int(EClose::Left) | int(EClose::Right));
    value.Size = {3, 4};
    value.Offset = {5, 6, 7};
    value.Tint = {0, 0.5f, 1, 0.25f};
    value.Sections = {"Story/Ch0/Title", "Story/Ch0/Intro"};
    // std::vector<bool> packs its bits and hands out proxies instead of bool references, so a
    // reader cannot fill it like other vectors.
    value.Switches = {true, false, true};
    value.Characters = {
        {"hero", {{{64, 64}, EPos::Right, stage::AssetRef<Picture>("Chara/Hero")}}}};
    value.Placements["hero_left"] = {{1, 1}, EPos::Left, stage::AssetRef<Picture>("Chara/Hero")};
    value.Names = {{EPos::Left, "left"}, {EPos::Center, "middle"}};
    auto first = std::make_shared<BlackLine>();
    first->Str = "dark";
    first->Fade = 2;
    value.First = first;
    auto shout = std::make_shared<ShoutLine>();
    shout->Str = "stop!";
    shout->Mood = DialogueLine::EMood::Angry;
    shout->Volume = 3;
    // The null in the middle must keep its place, or the line after it would move up to index 1.
    value.Contents = {shout, nullptr, std::make_shared<DialogueLine>()};
    value.Events["open"] = std::make_shared<BlackLine>();
    value.Limit = 9;
    value.Icon = stage::AssetRef<Picture>("UI/Icon");
    value.Main.Pos = EPos::Center;
    return value;
}

// Writes a filled record, reads it into a fresh one and writes that again. Equal documents show
// that nothing was lost between the two, and the checks of single values then catch a mistake that
// reader and writer share.
TEST(RecordTest, EveryFieldKindSurvivesARoundTrip) {
    Json written = stage::WriteJson(Filled());

    AllKinds read;
    ASSERT_EQ(Texts(stage::ReadJson(written, read)), "");
    EXPECT_EQ(stage::WriteJson(read), written);

    // The values themselves, where a symmetric fault in reader and writer could hide.
    EXPECT_FALSE(read.Flag);
    EXPECT_EQ(read.Count, -42);
    EXPECT_EQ(read.Big, 1LL << 40);
    EXPECT_EQ(read.Small, 200);
    EXPECT_FLOAT_EQ(read.Speed, 0.25f);
    EXPECT_DOUBLE_EQ(read.Precise, 1.0 / 3.0);
    EXPECT_EQ(read.Title, "第一章");
    EXPECT_EQ(read.Close, EClose(6));
    EXPECT_EQ(read.Tint, (stage::Color{0, 0.5f, 1, 0.25f}));
    EXPECT_EQ(read.Switches, (std::vector<bool>{true, false, true}));
    ASSERT_EQ(read.Characters.size(), 1u);
    EXPECT_EQ(read.Characters[0].Sprites[0].Image.Path(), "Chara/Hero");
    EXPECT_EQ(read.Names.at(EPos::Center), "middle");
    EXPECT_EQ(read.Placements.at("hero_left").Pos, EPos::Left);
    ASSERT_EQ(read.Contents.size(), 3u);
    // The field is declared by its interface, so the cast proves that reading created the class
    // named by "$type".
    auto* shout = dynamic_cast<ShoutLine*>(read.Contents[0].get());
    ASSERT_NE(shout, nullptr);
    EXPECT_EQ(shout->Str, "stop!");
    EXPECT_EQ(shout->Mood, DialogueLine::EMood::Angry);
    EXPECT_EQ(shout->Volume, 3);
    EXPECT_EQ(read.Contents[1], nullptr);
    EXPECT_NE(dynamic_cast<BlackLine*>(read.First.get()), nullptr);
    EXPECT_EQ(read.Limit, 9);
    EXPECT_EQ(read.Icon.Path(), "UI/Icon");

    // The JSON forms authors write.
    EXPECT_EQ(written["Pos"], "None");
    EXPECT_EQ(written["Close"], 6);
    EXPECT_EQ(written["Size"], Json::array({3, 4}));
    // By name "Center" would come before "Left", so this shows that the keys follow the order of
    // the enum values.
    EXPECT_EQ(written["Names"].begin().key(), "Left");
    EXPECT_EQ(written["Contents"][0].begin().key(), "$type");
    EXPECT_EQ(written["Contents"][0]["$type"], "ShoutLine");
    EXPECT_EQ(written["Contents"][0]["Str"], "stop!");
    EXPECT_EQ(written["Icon"], "UI/Icon");
    // Sorted by name, "Big" would come before "Flag".
    EXPECT_EQ(written.begin().key(), "Flag") << "fields are written in declaration order";
}

TEST(RecordTest, MissingKeysKeepTheConstructorDefaults) {
    AllKinds read;
    // Set by hand before reading: a key the document lacks leaves what the record already holds
    // and does not reset it.
    read.Title = "set before";
    auto errors = stage::ReadJson(
        Json::parse(R"({"Count": 3, "Main": {"Pos": "Center"}, "First": {"$type": "ShoutLine"}})"),
        read);
    ASSERT_EQ(Texts(errors), "");
    EXPECT_EQ(read.Count, 3);
    EXPECT_EQ(read.Title, "set before");
    EXPECT_EQ(read.Main.Pos, EPos::Center);
    // Main is given in part, so the field it leaves out keeps its default within the nested
    // record.
    EXPECT_EQ(read.Main.Size, stage::Vec2{});
    EXPECT_EQ(read.Offset, (stage::Vec3{1, 2, 3}));
    EXPECT_EQ(read.Close, EClose::All);
    EXPECT_FLOAT_EQ(read.Speed, 0.02f);
    auto* shout = dynamic_cast<ShoutLine*>(read.First.get());
    ASSERT_NE(shout, nullptr);
    // Reading creates this object itself, so the values here come from the constructor of
    // ShoutLine, including those of the fields it inherits from DialogueLine.
    EXPECT_EQ(shout->Volume, 11);
    EXPECT_TRUE(shout->NeedClick);
    EXPECT_FLOAT_EQ(shout->Wait, 0.5f);
}

TEST(RecordTest, AlternativeFormsOfEnumsColoursAndNumbers) {
    AllKinds read;
    // Enum values may be given as numbers, and as numbers in quotes where they are map keys, since
    // a JSON key is always a string.
    auto errors = stage::ReadJson(Json::parse(R"({
        "Pos": 2, "Close": 10, "Names": {"Right": "r", "-1": "none"},
        "Tint": "#ff000080", "Offset": [1, 2], "Count": 4.0, "Size": [1, 2.5]
    })"),
                                  read);
    ASSERT_EQ(Texts(errors), "");
    EXPECT_EQ(read.Pos, EPos::Center);
    EXPECT_EQ(read.Close, EClose(10));
    EXPECT_EQ(read.Names.at(EPos::Right), "r");
    EXPECT_EQ(read.Names.at(EPos::None), "none");
    EXPECT_FLOAT_EQ(read.Tint.r, 1);
    EXPECT_FLOAT_EQ(read.Tint.g, 0);
    // The hex alpha 80 is 128 of 255, about 0.502, hence the tolerance.
    EXPECT_NEAR(read.Tint.a, 0.5f, 0.01f);
    // The default is {1, 2, 3}. A two-number array sets the third to 0 and does not leave the old
    // 3 standing.
    EXPECT_EQ(read.Offset, (stage::Vec3{1, 2, 0}));
    // 4.0 is a whole number and is accepted for an integer; the bad-value test shows 1.5 refused.
    EXPECT_EQ(read.Count, 4);
    EXPECT_EQ(read.Size, (stage::Vec2{1, 2.5f}));
}

// Checks independence in two ways: the shared pointers must differ, and changes made to the copy
// must not reach the original.
TEST(RecordTest, CloneSharesNothingMutable) {
    AllKinds original = Filled();
    std::shared_ptr<AllKinds> copy = stage::Clone(original);

    EXPECT_EQ(stage::WriteJson(*copy), stage::WriteJson(original));
    // Both containers hold shared pointers, so a plain copy of the record would leave both records
    // pointing at the same objects.
    EXPECT_NE(copy->Contents[0], original.Contents[0]);
    EXPECT_NE(copy->Events.at("open"), original.Events.at("open"));

    static_cast<ShoutLine&>(*copy->Contents[0]).Volume = 99;
    copy->Characters[0].Sprites.clear();
    copy->Placements.clear();
    EXPECT_EQ(static_cast<ShoutLine&>(*original.Contents[0]).Volume, 3);
    EXPECT_EQ(original.Characters[0].Sprites.size(), 1u);
    EXPECT_EQ(original.Placements.size(), 1u);

    // Through an interface the copy keeps the concrete class.
    std::shared_ptr<IContent> content = stage::Clone(*original.Contents[0]);
    EXPECT_NE(dynamic_cast<ShoutLine*>(content.get()), nullptr);
    EXPECT_EQ(content->GetStr(), "stop!");
}

// Shared by two tests. Error is the full text expected, without the newline that Texts adds.
struct BadInput {
    const char* Json;
    const char* Error;
};

TEST(RecordTest, EachKindOfBadValueIsNamedWithItsPointer) {
    // "(json)" stands where a file name would, because these reads pass none. After "at" comes the
    // JSON pointer to the value, so "/Offset/1" is the second element of Offset.
    const BadInput cases[] = {
        {R"({"Count": "x"})", R"((json) at /Count: expected an integer, found a string ("x"))"},
        {R"({"Count": 1.5})", R"((json) at /Count: expected an integer, found a number (1.5))"},
        {R"({"Small": 300})",
         R"((json) at /Small: expected an integer from 0 to 255, found a number (300))"},
        {R"({"Flag": 1})",
         R"((json) at /Flag: expected a boolean (true or false), found a number (1))"},
        {R"({"Title": null})", R"((json) at /Title: expected a string, found null)"},
        {R"({"Main": {"Sise": [1, 2]}})",
         R"((json) at /Main/Sise: unknown field "Sise" of Portrait; its fields are Size, Pos, Image)"},
        {R"({"Pos": "Middle"})",
         R"((json) at /Pos: expected EPos: one of None, Left, Right, Center (or its number), found a string ("Middle"))"},
        {R"({"Pos": 7})",
         R"((json) at /Pos: expected EPos: one of None, Left, Right, Center (or its number), found a number (7))"},
        {R"({"Names": {"Up": "x"}})",
         R"((json) at /Names/Up: unknown key "Up": expected EPos: one of None, Left, Right, Center (or its number))"},
        {R"({"Size": [1]})",
         R"((json) at /Size: expected an array [x, y] of numbers, found an array of 1 element)"},
        {R"({"Offset": [1, "2"]})",
         R"((json) at /Offset/1: expected a number, found a string ("2"))"},
        {R"({"Tint": [255, 0, 0]})",
         R"((json) at /Tint/0: expected a channel from 0 to 1 (a fraction, not a byte), found a number (255))"},
        {R"({"Contents": [{"$type": "Nope"}]})",
         R"((json) at /Contents/0/$type: unknown "$type" "Nope"; expected one of the IContent classes (BlackLine, DialogueLine, ShoutLine))"},
        {R"({"First": {"Str": "x"}})",
         R"((json) at /First: missing "$type": name one of the IContent classes (BlackLine, DialogueLine, ShoutLine))"},
        {R"({"First": {"$type": "Portrait"}})",
         R"((json) at /First/$type: "$type" "Portrait" is not one of the IContent classes (BlackLine, DialogueLine, ShoutLine))"},
        {R"({"First": "DialogueLine"})",
         R"((json) at /First: expected an object whose "$type" names one of the IContent classes (BlackLine, DialogueLine, ShoutLine), found a string ("DialogueLine"))"},
        {R"({"Main": {"$type": "Character"}})",
         R"((json) at /Main/$type: expected "Portrait" (this value always holds a Portrait), found a string ("Character"))"},
        {R"({"Icon": "../Secret"})",
         R"((json) at /Icon: resource path refused: '../Secret' leaves the resource root through '..')"},
        {R"({"Icon": 3})",
         R"((json) at /Icon: expected the resource path of a sprite (a string), found a number (3))"},
        {R"({"Events": []})", R"((json) at /Events: expected an object (a map), found an array)"},
        {R"({"Contents": [{"$type": "DialogueLine", "Mood": "Happy"}]})",
         R"((json) at /Contents/0/Mood: expected EMood: one of Normal, Cry, Angry (or its number), found a string ("Happy"))"},
    };
    for (const BadInput& bad : cases) {
        // A new record for each case, so no value carries over from the one before.
        AllKinds read;
        // The whole text is compared, so a bad value must give exactly one error and no others in
        // its wake.
        EXPECT_EQ(Texts(stage::ReadJson(Json::parse(bad.Json), read)),
                  std::string(bad.Error) + "\n")
            << bad.Json;
    }

    Link link;
    // A "$ref" is a legal form in itself, so the message is about where it stands and not about
    // its type.
    EXPECT_EQ(Texts(stage::ReadJson(Json::parse(R"({"Target": {"$ref": "Body"}})"), link)),
              "(json) at /Target: a {\"$ref\"} names an object of a template and is allowed only "
              "inside a template\n");
}

TEST(RecordTest, AllErrorsOfADocumentAreReportedAndTheRestIsRead) {
    AllKinds read;
    auto errors = stage::ReadJson(Json::parse(R"({
        "Count": "many", "Title": "kept", "Sections": ["a", 2, "c"], "Speed": 1.5, "Titel": 0
    })"),
                                  read, "Config/Bad.json");
    // The misspelt "Titel" gets the names nearest to it first, Title ahead of Size and Tint, and
    // the other 20 of the 23 fields are merely counted. A record with few fields, such as Portrait
    // above, has them all listed.
    EXPECT_EQ(Texts(errors),
              "Config/Bad.json at /Count: expected an integer, found a string (\"many\")\n"
              "Config/Bad.json at /Sections/1: expected a string, found a number (2)\n"
              "Config/Bad.json at /Titel: unknown field \"Titel\" of AllKinds; its fields are "
              "Title, Size, Tint and 20 more\n");
    EXPECT_EQ(read.Title, "kept");
    EXPECT_FLOAT_EQ(read.Speed, 1.5f);
    // The bad element stays as an empty string, so "c" keeps its index 2 and pointers to later
    // elements remain right.
    EXPECT_EQ(read.Sections, (std::vector<std::string>{"a", "", "c"}));
}

// Covers the class name at the top of a document: left out, of an unrelated class, unknown, or
// with no object to hold it. The last bad case has a right name and a wrong field.
TEST(RecordTest, ConfigDocumentsNameTheirClass) {
    const BadInput cases[] = {
        {R"({"Count": 1})",
         R"(Config/A.json: missing "$type": a content file names its class at the top ("$type": "AllKinds"))"},
        {R"({"$type": "Portrait"})",
         R"(Config/A.json at /$type: "$type" "Portrait" is not a kind of AllKinds)"},
        {R"({"$type": "Nope"})",
         R"(Config/A.json at /$type: unknown "$type" "Nope": no such class is registered)"},
        {R"([1, 2])",
         R"(Config/A.json: expected an object whose "$type" names a AllKinds, found an array)"},
        {R"({"$type": "AllKinds", "Count": true})",
         R"(Config/A.json at /Count: expected an integer, found a boolean (true))"},
    };
    for (const BadInput& bad : cases) {
        std::vector<stage::DataError> errors;
        // One wrong field is enough for a null result here; the half-read record is not handed
        // out.
        EXPECT_EQ(stage::ConfigAssets::Parse<AllKinds>(bad.Json, "Config/A.json", errors), nullptr);
        EXPECT_EQ(Texts(errors), std::string(bad.Error) + "\n") << bad.Json;
    }

    std::vector<stage::DataError> errors;
    // "$schema" is accepted at the top although it is no field of the record, so editors can find
    // the schema.
    auto clean = stage::ConfigAssets::Parse<AllKinds>(
        R"({"$schema": "../content.schema.json", "$type": "AllKinds", "Count": 2})", "A", errors);
    ASSERT_NE(clean, nullptr);
    EXPECT_EQ(clean->Count, 2);

    // A document written from a record reads back as the same record.
    std::string text = stage::ConfigAssets::Write(Filled()).dump();
    auto reread = stage::ConfigAssets::Parse<AllKinds>(text, "A", errors);
    ASSERT_NE(reread, nullptr) << Texts(errors);
    EXPECT_EQ(stage::WriteJson(*reread), stage::WriteJson(Filled()));
}

// Each class is registered at start-up by the one file that registers it: run alone, as ctest
// runs each test, nothing has asked for these classes before they are looked up by name. A
// derived record lists its base record's fields first and every class it can stand for.
TEST(RecordTest, RegisteredClassesAreKnownByNameFromStartUp) {
    struct Case {
        const char* Name;
        std::vector<std::string> Fields;
        // Expected from the nearest base outwards: ShoutLine gives DialogueLine first and then
        // IContent, which it has through DialogueLine.
        std::vector<std::string> Bases;
        bool Behaviour;
    };
    const Case cases[] = {
        {"Portrait", {"Size", "Pos", "Image"}, {}, false},
        {"DialogueLine", {"Str", "Mood", "Close", "Wait", "NeedClick"}, {"IContent"}, false},
        {"ShoutLine",
         {"Str", "Mood", "Close", "Wait", "NeedClick", "Volume"},
         {"DialogueLine", "IContent"},
         false},
        {"Label", {"Text"}, {}, true},
    };
    for (const Case& c : cases) {
        // The assertion guards the uses of the pointer below, as an unknown name gives null.
        const stage::ClassInfo* type = stage::Records::Find(c.Name);
        ASSERT_NE(type, nullptr) << c.Name;
        std::vector<std::string> fields, bases;
        for (const stage::FieldInfo& field : type->Fields)
            fields.push_back(field.Name);
        for (const stage::ClassInfo::BaseLink& base : type->Bases)
            bases.push_back(base.Name);
        EXPECT_EQ(fields, c.Fields) << c.Name;
        EXPECT_EQ(bases, c.Bases) << c.Name;
        EXPECT_EQ(type->IsBehaviour(), c.Behaviour) << c.Name;
        // Looking the class up by its type must give the same object as by its name, not a second
        // description of it.
        EXPECT_EQ(type, stage::Records::Find(type->Type)) << c.Name;
    }
}

TEST(RecordTest, MalformedJsonIsAnErrorWithLineAndColumn) {
    // A trailing comma, a comment and an empty text: none of them is JSON, and none may be let
    // through as a convenience.
    const char* cases[] = {
        R"({"$type": "AllKinds",})",
        "{\"$type\": \"AllKinds\" // a comment\n}",
        "",
    };
    for (const char* text : cases) {
        std::vector<stage::DataError> errors;
        EXPECT_EQ(stage::ConfigAssets::Parse<AllKinds>(text, "Config/A.json", errors), nullptr);
        // Stops before errors[0] is read from an empty list.
        ASSERT_EQ(errors.size(), 1u) << text;
        // Only the start is compared, since line and column differ from case to case.
        EXPECT_THAT(errors[0].Text(),
                    testing::StartsWith("Config/A.json: malformed JSON: parse error at line "))
            << text;
    }

    std::vector<stage::DataError> errors;
    // The brackets match, so the text is well formed and fails on depth alone: 500 levels against
    // a limit of 200. A limit keeps such a text from using up the stack of a recursive reader.
    std::string deep = std::string(500, '[') + std::string(500, ']');
    EXPECT_EQ(stage::ConfigAssets::Parse<AllKinds>(deep, "Config/A.json", errors), nullptr);
    EXPECT_EQ(Texts(errors), "Config/A.json: malformed JSON: nested deeper than 200 levels\n");
}

}  // namespace
