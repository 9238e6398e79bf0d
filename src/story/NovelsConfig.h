#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Record.h"
#include "foundation/ResourcePathAttribute.h"
#include "story/NovelsSectionData.h"

// The story: chapters, each a list of resource paths of its sections ("Config/NovelsConfig").
//     {"$type": "NovelsConfig", "Chapters": [{"SectionNodes": ["Story/Ch0/Title", ...]}, ...]}
// The game reads an instantiated copy, so nothing at run time changes the asset.
class NovelsConfig {
public:
    static constexpr std::string_view Path = "Config/NovelsConfig";

    struct NovelsChapterData {
        // Section 0 first.
        std::vector<std::string> SectionNodes;

        STAGE_RECORD(NovelsChapterData) {
            STAGE_ABOUT("one chapter of the story: its sections in play order");
            STAGE_FIELD(SectionNodes, "resource paths of the sections, section 0 first")
                .With(ResourcePathAttribute::Of<Novels::NovelsSectionData>());
        }
    };

    // Chapter 0 first.
    std::vector<NovelsChapterData> Chapters;

    // The loaded copy, loading it on first use; none when the asset does not load (the next call
    // tries again). Borrowed: Reload may replace it; keep Shared() across waits.
    static NovelsConfig* Instance();
    static std::shared_ptr<NovelsConfig> Shared();
    // Loads the asset again and, when it loads, replaces the copy (authoring).
    static void Reload();
    // Uses a story built in code (tools and tests); none drops the copy, so that the next
    // Instance() loads the asset again.
    static void SetInstance(std::shared_ptr<NovelsConfig> config);

    STAGE_RECORD(NovelsConfig) {
        STAGE_ABOUT("the story (Config/NovelsConfig): its chapters in play order");
        STAGE_FIELD(Chapters, "the chapters, chapter 0 first");
    }

private:
    static inline std::shared_ptr<NovelsConfig> _instance;
};
