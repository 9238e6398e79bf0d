#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

#include "engine/data/Record.h"
#include "tools/SchemaCommand.h"

namespace {

// Every class an author can name in content, and every field they can write, says what it is
// for. A field that a class takes from a record base is named once, at the base that declares it.
TEST(SchemaCommandTest, EveryAuthoredClassAndFieldHasADescription) {
    std::set<std::string> missing;
    for (const stage::ClassInfo* type : stage::Records::All()) {
        if (type->Description.empty()) missing.insert(type->Name);
        std::set<std::string> inherited;
        for (const stage::ClassInfo::BaseLink& base : type->Bases)
            if (const stage::ClassInfo* record = stage::Records::Find(base.Name))
                for (const stage::FieldInfo& field : record->Fields)
                    inherited.insert(field.Name);
        for (const stage::FieldInfo& field : type->Fields)
            if (field.Description.empty() && !inherited.contains(field.Name))
                missing.insert(type->Name + "." + field.Name);
    }
    std::string list;
    for (const std::string& name : missing)
        list += "\n  " + name;
    EXPECT_TRUE(missing.empty())
        << "without a description (STAGE_ABOUT(\"...\") in the class's STAGE_RECORD body, or the "
           "second argument of STAGE_FIELD):"
        << list;
}

// What `novels schema` prints carries, for the game's own records and behaviours, what each
// field means and the value the game gives it when content leaves it out.
TEST(SchemaCommandTest, PrintsDescriptionsAndDefaultsOfTheGamesRecords) {
    std::ostringstream out;
    ASSERT_EQ(novels::RunSchema(out), 0);
    const stage::Json schema = stage::Json::parse(out.str());
    const stage::Json& definitions = schema["definitions"];

    struct Case {
        const char* Record;
        const char* Field;
        stage::Json Default;
    };
    const Case cases[] = {
        {"DialogueContent", "TextEffect", "Step"},
        {"DialogueContent", "Close", "None"},
        {"BlackScreenContent", "EnterFade", 0.5},
        {"GlobalConfig", "CharSpeed", 0.02},
        {"UINovelsPanel", "FadeTime", 0.3},
        {"UINovelsPanel", "Text_Dialog", nullptr},
        {"NovelsSectionData", "EventNodes", stage::Json::array()},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(definitions.contains(c.Record)) << c.Record;
        const stage::Json& record = definitions[c.Record];
        EXPECT_TRUE(record["description"].is_string()) << c.Record;
        const stage::Json& field = record["properties"][c.Field];
        EXPECT_TRUE(field["description"].is_string()) << c.Record << "." << c.Field;
        EXPECT_EQ(field["default"], c.Default) << c.Record << "." << c.Field;
    }
}

}  // namespace
