#include "story/NovelsManager.h"

#include <algorithm>
#include <memory>

#include "engine/core/Log.h"
#include "engine/data/Config.h"
#include "engine/timeline/BehaviourMethods.h"
#include "engine/timeline/SignalReceiver.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "story/NovelsConfig.h"
#include "story/NovelsSectionData.h"

STAGE_REGISTER(NovelsManager);
// The runner's own signal receiver calls it by name.
STAGE_METHOD(NovelsManager, PauseTimeLine);

void NovelsManager::Awake() {
    _instance = this;
    // Timelines whose signal track is bound to this object pause the story's timeline with
    // PauseSignal. A receiver authored on the object keeps its reactions and gains this one.
    stage::SignalReceiver* receiver = Object().Get<stage::SignalReceiver>();
    if (!receiver) receiver = &Object().AddBehaviour<stage::SignalReceiver>();
    const std::string signal(PauseSignal);
    if (!receiver->Reactions.contains(signal))
        receiver->Add(signal, std::make_shared<stage::CallMethodReaction>(this, "PauseTimeLine"));
}

void NovelsManager::Install(int32_t chapterIndex, int32_t sectionIndex) {
    MainCoroutine = StartRoutine(Run(chapterIndex, sectionIndex));
}

void NovelsManager::PauseTimeLine() {
    stage::TimelinePlayer* player = CurrentPlayable.get();
    if (!player) return;
    IsPlayableOver = true;
    player->Pause();
}

void NovelsManager::ContineTimeLine() {
    stage::TimelinePlayer* player = CurrentPlayable.get();
    if (!player) return;
    IsPlayableOver = false;
    player->Resume();
}

namespace {

int32_t ChapterCount(const NovelsConfig& config) {
    return int32_t(config.Chapters.size());
}

int32_t SectionCount(const NovelsConfig& config, int32_t chapter) {
    return int32_t(config.Chapters[size_t(chapter)].SectionNodes.size());
}

// The record in memory, asked for at every use: continuing a game replaces it as a whole.
SaveConfig& Record() {
    return *SaveManager::Instance()->Cfg;
}

// Whether the walk from (chapter, section) reaches any section at all.
bool PlaysSomething(const NovelsConfig& config, int32_t chapter, int32_t section) {
    for (int32_t i = chapter; i < ChapterCount(config); ++i)
        if ((i == chapter ? section : 0) < SectionCount(config, i)) return true;
    return false;
}

}  // namespace

void NovelsManager::KeepInStory(const NovelsConfig& config, int32_t& chapter, int32_t& section) {
    if (PlaysSomething(config, chapter, section)) return;
    for (int32_t i = ChapterCount(config) - 1; i >= 0; --i) {
        if (SectionCount(config, i) == 0) continue;
        stage::Log::Warning(stage::Str("The saved story position (chapter ", chapter, ", section ",
                                       section,
                                       ") is past the end of the story; going on from its "
                                       "last section (chapter ",
                                       i, ", section ", SectionCount(config, i) - 1, ")"));
        chapter = i;
        section = SectionCount(config, i) - 1;
        return;
    }
}

void NovelsManager::LeaveCheckpoint(int32_t chapterIndex, int32_t sectionIndex) {
    if (chapterIndex == 0 || sectionIndex == 0) return;
    SaveConfig& record = Record();
    const int32_t chapterNow = record.ChapterIndex, sectionNow = record.SectionIndex;
    record.ChapterIndex = chapterIndex;
    record.SectionIndex = sectionIndex;
    SaveManager::Instance()->Save();
    record.ChapterIndex = chapterNow;
    record.SectionIndex = sectionNow;
}

stage::Routine NovelsManager::Run(int32_t chapterIndex, int32_t sectionIndex) {
    STAGE_ASSERT(chapterIndex >= -1 && sectionIndex >= -1, "NovelsManager::Run(", chapterIndex,
                 ", ", sectionIndex, "): an index is a position or -1 for the saved one");
    // -1 takes the index from the save record, each index on its own; both -1 is the stored
    // position.
    const bool storedPosition = chapterIndex == -1 && sectionIndex == -1;
    if (chapterIndex == -1) chapterIndex = std::max(Record().ChapterIndex, 0);
    if (sectionIndex == -1) sectionIndex = std::max(Record().SectionIndex, 0);

    // Held for the whole walk: a Reload meanwhile does not pull the chapters from under it.
    std::shared_ptr<NovelsConfig> config = NovelsConfig::Shared();
    if (!config) {
        stage::Log::Error(stage::Str("The story configuration \"", NovelsConfig::Path,
                                     "\" does not load; the story runner has nothing to play"));
        co_return;
    }
    // A stored position past the end (the story was shortened since the save) goes on from the
    // last section; a position given in whole or in part plays nothing past the end.
    if (storedPosition) KeepInStory(*config, chapterIndex, sectionIndex);

    // Only a walk that began as the game's runner hands over to a newer one: a runner started
    // beside it (a test's, a tool's) plays on.
    const bool wasCurrent = _instance.get() == this;
    for (int32_t i = chapterIndex; i < ChapterCount(*config); ++i) {
        // The story has moved past the chapter last recorded.
        if (Record().ChapterIndex < i) Record().SectionIndex = 0;

        for (int32_t j = i == chapterIndex ? sectionIndex : 0; j < SectionCount(*config, i); ++j) {
            // Copied: the path must outlive a change of the list while the section runs.
            const std::string path = config->Chapters[size_t(i)].SectionNodes[size_t(j)];
            std::shared_ptr<const Novels::NovelsSectionData> section =
                stage::ConfigAssets::Load<Novels::NovelsSectionData>(path);
            if (!section) {
                stage::Log::Error(stage::Str("Story chapter ", i, ", section ", j, ": \"", path,
                                             "\" does not load as a NovelsSectionData; the section "
                                             "is skipped"));
                continue;
            }

            // The game has gone back to the title since this walk began (EnterTitlePanel,
            // BackToTitle), and the title's own runner plays now: this one plays no further
            // section, but leaves its place as every section start does, so that Continue
            // begins here. The title section stays the position in memory.
            if (wasCurrent && _instance.get() != this) {
                LeaveCheckpoint(i, j);
                co_return;
            }

            // Record the position, and write a checkpoint once both indexes are non-zero.
            Record().ChapterIndex = i;
            Record().SectionIndex = j;
            Transcript::Section(i, j);
            if (Record().ChapterIndex != 0 && Record().SectionIndex != 0)
                SaveManager::Instance()->Save();
            if (OnSectionStart) OnSectionStart(i, j);

            for (size_t n = 0; n < section->EventNodes.size(); ++n) {
                const std::shared_ptr<Novels::INovelsNode>& node = section->EventNodes[n];
                if (!node) {
                    stage::Log::Error(stage::Str("Story chapter ", i, ", section ", j, " (\"", path,
                                                 "\"): node slot ", n, " is empty; it is skipped"));
                    continue;
                }
                co_await node->Run();
            }
        }
    }
}
