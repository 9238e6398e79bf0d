#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/data/Schema.h"
#include "tests/engine/data/TestBehaviours.h"
#include "tests/engine/data/TestRecords.h"

using stage::Json;

namespace {

void CollectRefs(const Json& value, std::vector<std::string>& out) {
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == "$ref" && it.value().is_string())
                out.push_back(it.value().get<std::string>());
            else
                CollectRefs(it.value(), out);
        }
    } else if (value.is_array()) {
        for (const Json& element : value)
            CollectRefs(element, out);
    }
}

TEST(SchemaTest, DescribesEveryFileClassAndEveryReferenceResolves) {
    Json schema = stage::ContentSchema();
    const Json& definitions = schema["definitions"];

    std::vector<std::string> refs;
    CollectRefs(schema, refs);
    ASSERT_FALSE(refs.empty());
    for (const std::string& ref : refs) {
        ASSERT_THAT(ref, testing::StartsWith("#/definitions/"));
        EXPECT_TRUE(definitions.contains(ref.substr(14))) << ref;
    }

    // Files: templates and config assets of every concrete record, picked by "$type".
    EXPECT_THAT(schema["properties"]["$type"]["enum"].get<std::vector<std::string>>(),
                testing::IsSupersetOf({"Template", "AllKinds", "DialogueLine", "Portrait"}));

    // Fields carry what an editor needs: kinds, asset kinds from types and from markers.
    const Json& fields = definitions["AllKinds"]["properties"];
    EXPECT_EQ(fields["Count"]["type"], "integer");
    EXPECT_EQ(fields["Icon"]["x-asset-kind"], "sprite");
    EXPECT_EQ(fields["Sections"]["x-asset-kind"], "config");
    EXPECT_EQ(fields["Sections"]["items"]["type"], "string");
    EXPECT_EQ(definitions["AllKinds"]["additionalProperties"], false);

    // An interface slot requires "$type" and offers each class that implements it.
    const Json& contents = definitions["Any_IContent"];
    EXPECT_EQ(contents["required"], Json::array({"$type"}));
    EXPECT_THAT(contents["properties"]["$type"]["enum"].get<std::vector<std::string>>(),
                testing::UnorderedElementsAre("BlackLine", "DialogueLine", "ShoutLine"));
    // A concrete record in a polymorphic slot may leave "$type" out.
    stage::SchemaBuilder builder;
    builder.PolymorphicRef(stage::TypeKey<datatest::DialogueLine>(), "DialogueLine");
    EXPECT_FALSE(builder.Definitions()["Any_DialogueLine"].contains("required"));
    EXPECT_THAT(builder.Definitions()["Any_DialogueLine"]["properties"]["$type"]["enum"]
                    .get<std::vector<std::string>>(),
                testing::UnorderedElementsAre("DialogueLine", "ShoutLine"));

    // Templates: behaviours by class, with their fields and the enabled flag; blocks.
    EXPECT_THAT(
        definitions["Any_Behaviour"]["properties"]["$type"]["enum"].get<std::vector<std::string>>(),
        testing::UnorderedElementsAre("Frame", "Label", "Recorder"));
    EXPECT_TRUE(definitions["Recorder"]["properties"].contains("Enabled"));
    EXPECT_TRUE(definitions["Recorder"]["properties"]["Child"].contains("anyOf"));
    EXPECT_TRUE(definitions["TemplateObject"]["properties"].contains("Frame"));
}

// An editor shows, beside each field's kind, what the field means and the value a file that
// leaves it out gets.
TEST(SchemaTest, FieldsCarryTheirDescriptionAndTheConstructorsDefault) {
    Json schema = stage::ContentSchema();
    const Json& definitions = schema["definitions"];

    // Descriptions of the class and of its fields; a field written without one has none.
    const Json& line = definitions["DialogueLine"];
    EXPECT_EQ(line["description"], "a line someone says");
    EXPECT_EQ(line["properties"]["Wait"]["description"],
              "seconds before the next line; 0: at once");
    EXPECT_EQ(line["properties"]["Wait"]["type"], "number");
    EXPECT_FALSE(line["properties"]["Close"].contains("description"));

    // A derived record has its own description and its base's field descriptions.
    const Json& shout = definitions["ShoutLine"];
    EXPECT_EQ(shout["description"], "a line shouted");
    EXPECT_EQ(shout["properties"]["Str"]["description"], "the words");
    EXPECT_EQ(shout["properties"]["Volume"]["description"], "how loud, 0..11");

    // Defaults as content writes them: floats as they stand in the source, enums by name, flags
    // by name, colours and vectors as arrays, empty assets and interfaces as null.
    struct Case {
        const char* Record;
        const char* Field;
        Json Default;
    };
    const Case cases[] = {
        {"DialogueLine", "Wait", 0.5},
        {"DialogueLine", "Mood", "Normal"},
        {"ShoutLine", "Volume", 11},
        {"ShoutLine", "NeedClick", true},
        {"AllKinds", "Speed", 0.02},
        {"AllKinds", "Precise", 0.1},
        {"AllKinds", "Title", "untitled"},
        {"AllKinds", "Pos", "Right"},
        {"AllKinds", "Close", "All"},
        {"AllKinds", "Size", Json::array({1, 2})},
        {"AllKinds", "Tint", Json::array({1, 0, 0, 1})},
        {"AllKinds", "Sections", Json::array()},
        {"AllKinds", "First", nullptr},
        {"AllKinds", "Icon", nullptr},
        {"AllKinds", "Limit", nullptr},
        {"AllKinds", "Main", {{"Size", {0, 0}}, {"Pos", "Left"}, {"Image", nullptr}}},
        {"Recorder", "Speed", 1},
        {"Recorder", "Enabled", true},
    };
    for (const Case& c : cases) {
        const Json& field = definitions[c.Record]["properties"][c.Field];
        ASSERT_TRUE(field.contains("default")) << c.Record << "." << c.Field;
        EXPECT_EQ(field["default"], c.Default) << c.Record << "." << c.Field;
    }
}

}  // namespace
