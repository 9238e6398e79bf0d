#pragma once

// A world for the story panel: a UI canvas at the 1920x1080 reference, a story runner, and the
// panel built from its real template, "Prefabs/UI/Novels/UINovelsPanel", so that every test also
// checks the template's wiring. Routines run on the runner, as content playback runs them, and
// frames advance by a fixed delta of 1/64 s, which adds up exactly to the fade times used here.

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/data/Assets.h"
#include "engine/data/Template.h"
#include "engine/input/Input.h"
#include "engine/routine/Routine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "game/GlobalConfig.h"
#include "input/InputListenerManager.h"
#include "input/UIConfirmBlock.h"
#include "story/NovelsManager.h"
#include "story_ui/UIImageSwitch.h"
#include "story_ui/UINovelsPanel.h"
#include "tests/support/LogCapture.h"

namespace panelworld {

constexpr double kDt = 1.0 / 64;

inline stage::Routine MarkDone(stage::Routine inner, bool* done) {
    co_await inner;
    *done = true;
}

// A character of the test's own configuration, with its sprites from the game's content.
inline GlobalConfig::NovelsCharaData Chara(std::string key, std::string name,
                                           std::vector<Novels::EExpressionType> expressions,
                                           std::string folder = "") {
    GlobalConfig::NovelsCharaData chara;
    chara.Key = key;
    chara.Name = std::move(name);
    if (folder.empty()) folder = key;
    for (Novels::EExpressionType expression : expressions) {
        GlobalConfig::NovelsCharaData::CharaSprite sprite;
        sprite.Express = expression;
        sprite.TextureSize = {500 + 10 * float(expression), 800};
        const stage::EnumEntry* entry =
            stage::EnumInfoOf<Novels::EExpressionType>().Find(int64_t(expression));
        sprite.Sprite = stage::AssetRef<stage::Sprite>(
            stage::Str("Chara/", folder, "/", folder, "_", entry->Name));
        chara.Sprites.push_back(std::move(sprite));
    }
    return chara;
}

inline ShowCharaSet Placement(std::string key, CharaShowData::EPosType pos,
                              CharaShowData::EEffType state = CharaShowData::EEffType::Show,
                              bool flip = false) {
    ShowCharaSet set;
    set.CharaKey = std::move(key);
    set.PosType = pos;
    set.State = state;
    set.IsFlipX = flip;
    return set;
}

// The game's characters and portrait placements from "Config/GlobalConfig", read on their own:
// the file's story commands belong to classes these tests do not link.
inline std::shared_ptr<GlobalConfig> GameCharacters() {
    std::vector<stage::DataError> errors;
    std::optional<stage::Json> document =
        stage::ReadJsonFile("content/Config/GlobalConfig.json", errors);
    if (!document) {
        ADD_FAILURE() << "content/Config/GlobalConfig.json does not read";
        return nullptr;
    }
    stage::Json characters = stage::Json::object();
    for (const char* key : {"NovelsCharas", "CharaMap"})
        if (document->contains(key)) characters[key] = (*document)[key];
    auto config = std::make_shared<GlobalConfig>();
    errors = stage::ReadJson(characters, *config, "content/Config/GlobalConfig.json");
    for (const stage::DataError& error : errors)
        ADD_FAILURE() << error.Text();
    return config;
}

struct PanelWorld {
    PanelWorld() {
        canvas.AddBehaviour<stage::Canvas>();
        canvas.AddBehaviour<stage::RectTransform>();
        runner = &scene.CreateObject("NovelsManager").AddBehaviour<NovelsManager>();
        stage::SceneObject* root =
            stage::Template::Instantiate("Prefabs/UI/Novels/UINovelsPanel", scene, &canvas);
        if (root) panel = root->Get<UINovelsPanel>();
        if (!panel) ADD_FAILURE() << "the story panel's template did not build a panel";
    }
    ~PanelWorld() { GlobalConfig::SetInstance(nullptr); }

    // Starts `routine` on the runner, its first step at once; the flag reads true once it ended.
    const bool& Start(stage::Routine routine) {
        bool& done = _done.emplace_back(false);
        runner->StartRoutine(MarkDone(std::move(routine), &done));
        return done;
    }
    // Starts `routine` and runs frames until it has ended: the scaled time it took.
    double Elapsed(stage::Routine routine) {
        double start = scene.GetTime().TimeExact();
        const bool& done = Start(std::move(routine));
        for (int i = 0; i < 10000 && !done; ++i)
            scene.Frame(kDt);
        EXPECT_TRUE(done) << "the routine never ended";
        return scene.GetTime().TimeExact() - start;
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            scene.Frame(kDt);
    }
    void Seconds(double seconds) { Frames(int(seconds / kDt + 0.5)); }

    stage::Scene scene;
    stage::SceneObject& canvas = scene.CreateObject("Canvas");
    NovelsManager* runner = nullptr;
    UINovelsPanel* panel = nullptr;

private:
    std::deque<bool> _done;
};

}  // namespace panelworld
