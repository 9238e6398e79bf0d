#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "foundation/AudioClipData.h"
#include "foundation/MonoSingleton.h"
#include "menu/StoryMenuHost.h"
#include "timeline/StoryScenePrefab.h"

class NovelsManager;

// Boots the game and moves it between the title and the story. It sits in the start scene
// ("Scenes/Start"); its creation hook boots (the save owner, the UI root, the audio manager, the
// story panel and the title panel, in that order), and its first frame enters the title: the
// title music fades in, the title panel shows, and a story runner starts at chapter 0, section 0,
// the title section, which waits for Start and fades the title out.
//
// The title panel's buttons call StartGame, ContinueGame and EndGame at any time; Continue and
// quit are ignored outside the title. Story commands call EnterTitle and BackTitle; neither
// stops the runner that runs the command.
class GameManager : public MonoSingleton<GameManager>, public StoryMenuHost {
    STAGE_BEHAVIOUR(GameManager, MonoSingleton<GameManager>)

public:
    static constexpr std::string_view StartScenePath = "Scenes/Start";
    static constexpr std::string_view UIRootPath = "Prefabs/Base/UIRoot";
    static constexpr std::string_view AudioManagerPath = "Prefabs/Base/AudioManager";
    static constexpr std::string_view NovelsPanelPath = "Prefabs/UI/Novels/UINovelsPanel";
    static constexpr std::string_view TitlePanelPath = "Prefabs/UI/Novels/UITitlePanel";
    // The story runner's object, made by code.
    static constexpr std::string_view NovelsManagerName = "NovelsManager";
    // Unscaled seconds of the black screen's fade on the way back to the title from the menu,
    // as long as the EnterTitlePanel command's.
    static constexpr float ReturnFadeTime = 1.0f;

    // The title music, authored on the start scene.
    AudioClipData TitleBGM;
    // The story scene loaded now; set by the scene-loading command, none before the first.
    stage::Ref<StoryScenePrefab> CurrentScene;
    // The template CurrentScene was loaded from ("EventScene/Scene_Dawn"), set beside it; it
    // means nothing once CurrentScene is gone (CurrentSceneTemplatePath).
    std::string CurrentSceneTemplate;
    // A one-shot request to leave the title: raised by Start (and by Continue without progress),
    // consumed by the WaitStartGame command, and dropped whenever the title is entered.
    bool IsGameStart = false;

    // Enters the title with a runner at chapter 0, section 0, the title opaque and answering
    // before the runner's first step. Neither hides the story panel nor stops a runner already
    // running.
    void EnterTitle();
    // Hides the title panel and shows the story panel.
    void LeaveTitle();
    // Requests the start of the game; accepted at any time. From the title, the story panel is
    // also cleared of what an earlier story left in it (ClearStoryPanel).
    void StartGame();
    // Resumes from the save record; only in the title. Clears the story panel as Start does.
    void ContinueGame();
    // Quits the application; only in the title.
    void EndGame();
    // Deletes the save and returns to the title (the settings stay in memory).
    void BackTitle();
    // The in-story menu's Back to title, which keeps the save (Continue comes back to the last
    // checkpoint): the story is held at once, the black screen comes in (1 s), the story scene
    // and the runner are destroyed, the story panel is emptied, and the title is entered as
    // EnterTitle does. Nothing happens while it is already under way or in the title.
    void ReturnToTitle() override;
    // ReturnToTitle is under way.
    bool IsLeavingStory() const { return _isLeavingStory; }

    // What the in-story menu asks (StoryMenuHost).
    bool IsStoryShown() const override;
    bool IsSettingsOpen() const override;
    void ShowSettings(bool show) override;

    // Plays a section again from its start, as an author's edit asks (--watch): the current
    // story scene and the running runner end as they do for Continue, the story scene that was
    // current when the section started (one an earlier section loaded) is loaded again from its
    // template, and a new runner starts at the section, keeping the save record and the settings
    // as they are. Section (0, 0), the title section, enters the title again.
    void RestartSection(int32_t chapterIndex, int32_t sectionIndex);

    // The template of the story scene loaded now, or empty when there is none.
    std::string CurrentSceneTemplatePath() const;
    // The template of the story scene that was current when the section (chapter, section)
    // last started, if the game's runner started it and one was: what RestartSection brings
    // back. Empty otherwise.
    std::string SectionStartScene(int32_t chapterIndex, int32_t sectionIndex) const;

    // True while the title accepts Continue and quit.
    bool IsTitle() const { return _isTitle; }

    // An author's shortcut (--start): on the first frame, skip the title and start the story at
    // this position instead. Call it before the first frame.
    void SkipTitleTo(int32_t chapterIndex, int32_t sectionIndex);

    // The scene object of the story panel and of the title panel, as placed at boot (none when
    // their template did not load).
    stage::SceneObject* NovelsPanelObject() const { return _novelsPanel.get(); }
    stage::SceneObject* TitlePanelObject() const { return _titlePanel.get(); }

    // The steps of the boot that build the game's standing objects, each usable on its own: a
    // story scene opened without the normal boot (a timeline tried by itself) builds what its
    // timeline needs from these same steps, in this order. Each instantiates its template in
    // Scene::Current() and returns the template's root, or none (logging the path) when the
    // template does not load. The managers register themselves as they are created.
    //
    // B3: the UI root, whose anchors the panels go under.
    static stage::SceneObject* CreateUIRoot();
    // B4: the audio manager, which must exist before anything plays music.
    static stage::SceneObject* CreateAudioManager();
    // B5: the story panel, under the UI root's novels anchor (at the scene root, with an error,
    // when there is no UI root or no anchor).
    static stage::SceneObject* CreateNovelsPanel();
    // B6: the title panel, under the UI root's title anchor; it binds its buttons as it is made.
    static stage::SceneObject* CreateTitlePanel();
    // The story runner: a new object "NovelsManager" at the scene root with a NovelsManager,
    // which makes itself the instance. It runs nothing until a story is started on it.
    static NovelsManager& CreateNovelsManager(stage::Scene& scene);

    // What boot needs and cannot find: each resource path (the start scene, the four templates,
    // the two configurations) that does not load, in boot order. The game checks before it
    // builds the start scene, so that a broken install ends with the path named rather than
    // half a game.
    static std::vector<std::string> MissingBootAssets();

    STAGE_RECORD(GameManager) {
        STAGE_ABOUT("boots the game and moves it between the title and the story");
        STAGE_FIELD(TitleBGM, "the title music");
    }

protected:
    // Boot, steps B2 to B8 (the singleton base has made this the instance: B1).
    void Initialize() override;
    void Start() override;

private:
    // A runner at the chapter and section of the save record.
    void _CreateNovelsMgr();
    // Destroys the current story scene and the running runner at once.
    void _ClearNovelsMgr();

    // A new runner (CreateNovelsManager) running Run(chapter, section), which tells this
    // manager where each of its sections starts. A story scene current now is the runner's, as
    // the scene-loading command makes it: its timeline is the runner's current one.
    void StartRunner(int32_t chapterIndex, int32_t sectionIndex);
    // Loads the story scene template at `path` as the current one, as the scene-loading command
    // does (without its black screen); false, with an error, when it is not a story scene.
    bool LoadStoryScene(const std::string& path);

    // Where the game's runner last started a section, and the template of the story scene that
    // was current then (empty for none).
    struct SectionStart {
        int32_t Chapter = -1;
        int32_t Section = -1;
        std::string Scene;
    };
    SectionStart _sectionStart;
    // The title as a player finds it whenever it is entered: no start request left over from
    // before (a second tap on Start during the title's fade), answering Continue and quit, shown
    // and opaque. Done before the title section's runner takes its first step, which already
    // waits for Start.
    void OpenTitle();
    // A story leaves the title on a clean story panel: no text of the story before (one that
    // ended on a black screen it never closed would show that text again as the title fades),
    // no portrait, no popup. Done while the title is still opaque, so nothing of it is seen.
    void ClearStoryPanel();
    void ShowTitlePanel(bool show);
    // The title's Continue, shown while a save exists.
    void ShowContinue();
    stage::Routine ReturnToTitleRoutine();
    void ShowNovelsPanel(bool show);

    bool _isTitle = false;
    bool _isLeavingStory = false;
    stage::Ref<stage::SceneObject> _novelsPanel;
    stage::Ref<stage::SceneObject> _titlePanel;
    std::optional<std::pair<int32_t, int32_t>> _skipTitleTo;
};
