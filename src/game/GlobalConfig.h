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
                STAGE_ABOUT("one portrait picture of a character, for one expression");
                STAGE_FIELD(TextureSize,
                            "the portrait's width and height on screen, in reference units");
                STAGE_FIELD(Express, "the expression it shows");
                STAGE_FIELD(Sprite, "the picture");
            }
        };

        // Matched by ShowCharaSet.CharaKey.
        std::string Key;
        // Shown on the name plate when a line gives no speaker name of its own.
        std::string Name;
        std::vector<CharaSprite> Sprites;

        STAGE_RECORD(NovelsCharaData) {
            STAGE_ABOUT("a character and its portraits");
            STAGE_FIELD(Key, "the key placements name the character by");
            STAGE_FIELD(Name, "shown on the name plate when a line gives no speaker name");
            STAGE_FIELD(Sprites, "the portraits, one per expression");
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
        STAGE_ABOUT("the game's authored settings (Config/GlobalConfig)");
        STAGE_FIELD(NovelsCharas, "the characters and their portraits");
        STAGE_FIELD(CharSpeed, "seconds between typed characters, a new save's default");
        STAGE_FIELD(ForceTextWait, "seconds of automatic wait after a text, a new save's default");
        STAGE_FIELD(SFX_TextAppear, "the sound played for every typed character");
        STAGE_FIELD(CharaMap, "named portrait placements, which dialogue lines name in ShowStr");
        STAGE_FIELD(EventMap, "named story commands, which event contents name in Str");
        STAGE_FIELD(AnimationList,
                    "animation names kept for authoring; nothing reads them at play");
    }

private:
    static inline std::shared_ptr<GlobalConfig> _instance;
};
