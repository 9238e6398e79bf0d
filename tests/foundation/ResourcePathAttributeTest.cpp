/*
 * Checks what a resource path marker on a record field adds to the schema and that the marker can
 * be read back from the field. The cases cover a single path, a list of paths and a field of the
 * game's own audio record.
 */
#include <gtest/gtest.h>

#include "engine/data/Record.h"
#include "foundation/AudioClipData.h"
#include "foundation/ResourcePathAttribute.h"

namespace {

struct Chapter {
    std::vector<std::string> Sections;
    STAGE_RECORD(Chapter) {}
};
STAGE_REGISTER(Chapter);

// The marker without a type stands for a SceneObject, loaded as a template; Of names another type,
// and a record such as Chapter loads as a config. On a list the marker still belongs to the field
// as a whole.
struct MarkedStory {
    std::string Scene;
    std::vector<std::string> Chapters;

    STAGE_RECORD(MarkedStory) {
        STAGE_FIELD(Scene).With(ResourcePathAttribute());
        STAGE_FIELD(Chapters).With(ResourcePathAttribute::Of<Chapter>());
    }
};
STAGE_REGISTER(MarkedStory);

// What an editor reads from the schema: the asset's type and the kind it loads as.
TEST(ResourcePathAttributeTest, SchemaNamesTheAssetTypeAndKind) {
    struct Case {
        const stage::ClassInfo& Type;
        const char* Field;
        const char* AssetType;
        const char* Kind;
    };
    const Case cases[] = {
        {stage::Records::Of<MarkedStory>(), "Scene", "SceneObject", "template"},
        {stage::Records::Of<MarkedStory>(), "Chapters", "Chapter", "config"},
        {stage::Records::Of<AudioClipData>(), "AudioRes", "AudioClip", "clip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Field);
        stage::SchemaBuilder builder;
        stage::Json schema = c.Type.Schema(builder)["properties"][c.Field];
        EXPECT_EQ(schema["x-asset-type"], c.AssetType);
        EXPECT_EQ(schema["x-asset-kind"], c.Kind);
        const auto* attribute = c.Type.FindField(c.Field)->Attribute<ResourcePathAttribute>();
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->Type.Name, c.AssetType);
    }
}

}  // namespace
