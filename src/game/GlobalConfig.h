#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/data/Assets.h"
#include "engine/data/Record.h"
#include "foundation/AudioClipData.h"
#include "game/ShowCharaSet.h"
#include "story/ExpressionType.h"
#include "story/INovelsSet.h"

// The authored settings of the game ("Config/GlobalConfig"): default text timings, the typing
// sound, the characters with their portraits, the named portrait placements and the named story
// commands. The game reads an instantiated copy, so nothing at run time changes the asset.
class GlobalConfig {
public:
    static constexpr std::string_view Path = "Config/GlobalConfig";

    struct NovelsCharaData {
        struct CharaSprite {
            stage::Vec2 TextureSize;
            Novels::EExpressionType Express = Novels::EExpressionType::Normal;
            stage::AssetRef<stage::Sprite> Sprite;

            STAGE_RECORD(CharaSprite) {
                STAGE_FIELD(TextureSize);
                STAGE_FIELD(Express);
                STAGE_FIELD(Sprite);
            }
        };

        // Matched by ShowCharaSet.CharaKey.
        std::string Key;
        // Shown on the name plate when a line gives no speaker name of its own.
        std::string Name;
        std::vector<CharaSprite> Sprites;

        STAGE_RECORD(NovelsCharaData) {
            STAGE_FIELD(Key);
            STAGE_FIELD(Name);
            STAGE_FIELD(Sprites);
        }
    };

    std::vector<NovelsCharaData> NovelsCharas;
    // Seconds; a new save record takes them as milliseconds.
    float CharSpeed = 0.02f;
    float ForceTextWait = 0.5f;
    AudioClipData SFX_TextAppear;
    std::map<std::string, ShowCharaSet> CharaMap;
    std::map<std::string, std::shared_ptr<INovelsSet>> EventMap;
    // Kept for authoring; nothing at run time reads it.
    std::vector<std::string> AnimationList;

    // The loaded copy, loading it on first use; none when the asset does not load (the next call
    // tries again). Borrowed: Reload may replace it.
    static GlobalConfig* Instance();
    // Whether a copy is loaded, loading nothing.
    static bool HasInstance() { return _instance != nullptr; }
    // Loads the asset again and, when it loads, replaces the copy.
    static void Reload();
    // Uses a configuration built in code (tools and tests); none drops the copy, so that the
    // next Instance() loads the asset again.
    static void SetInstance(std::shared_ptr<GlobalConfig> config);

    // The keys the authoring tools offer (live views of the loaded copy; empty without one).
    static std::vector<std::string> CharaKeys();
    static std::vector<std::string> CharaMapKeys();
    static std::vector<std::string> EventMapKeys();

    STAGE_RECORD(GlobalConfig) {
        STAGE_FIELD(NovelsCharas);
        STAGE_FIELD(CharSpeed);
        STAGE_FIELD(ForceTextWait);
        STAGE_FIELD(SFX_TextAppear);
        STAGE_FIELD(CharaMap);
        STAGE_FIELD(EventMap);
        STAGE_FIELD(AnimationList);
    }

private:
    static inline std::shared_ptr<GlobalConfig> _instance;
};
