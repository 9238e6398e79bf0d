#include "story/ContentPlayback.h"

#include <optional>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"

#include "audio/AudioManager.h"
#include "foundation/RequireInstance.h"
#include "game/GlobalConfig.h"
#include "game/SaveManager.h"
#include "game/Transcript.h"
#include "story/ContentPlace.h"
#include "story/NovelsManager.h"
#include "story/NovelsNodeData.h"
#include "story/TextTyping.h"
#include "story_ui/UINovelsPanel.h"
#include "story_ui/UIPopupWindow.h"

namespace Novels {

namespace {

using EShowType = UINovelsPanel::EShowType;

// The record in memory, asked for at every use: continuing a game replaces it as a whole.
const SaveConfig& Record() {
    return *SaveManager::Instance()->Cfg;
}

// Skip mode: the player's setting, or a fast-forward of the panel (asked at each use, as both
// change while a line plays). No panel, no fast-forward: the panel's absence is said elsewhere.
bool Skipping() {
    if (Record().IsSkip) return true;
    const UINovelsPanel* panel = UINovelsPanel::Instance();
    return panel && panel->IsFastForward();
}

float Milliseconds(int32_t value) {
    return float(value) / 1000.0f;
}

// Who asks for a collaborator while a content plays: the content's class, as authors know it.
std::string_view AskerOf(EContentType kind) {
    switch (kind) {
        case EContentType::Black:
            return "BlackScreenContent";
        case EContentType::Dialog:
            return "DialogueContent";
        case EContentType::Event:
            return "EventContent";
        case EContentType::Audio:
            return "SEAudioContent";
        case EContentType::Popup:
            return "PopupContent";
        case EContentType::None:
            break;
    }
    return "NovelsNodeData";
}

// A name that the global configuration lacks, met as `content` plays (which plays on without
// it): said as an error at the content's place, as lint says it, once per name and file.
void ReportUnknownName(const IContent& content, std::string_view asker, std::string_view field,
                       std::string_view name, std::string_view message) {
    std::optional<ContentPlace> place = ContentPlace::Find(content);
    if (!FirstTimeSaid(stage::Str(field, ":", name), place ? place->File : "")) return;
    stage::Log::Error(place ? place->Say(field, message)
                            : stage::Str(asker, " in no section or timeline file: ", message));
}

// Every content node of the program plays here, once this library is linked.
[[maybe_unused]] const bool installed =
    (NovelsNodeData::SetPlayer(&ContentPlayback::PlayNode), true);

}  // namespace

stage::Routine ContentPlayback::PlayNode(const NovelsNodeData& node) {
    // Boot makes the runner and the panel; a node started before them waits for both.
    while (!NovelsManager::Instance() || !UINovelsPanel::Instance())
        co_await stage::NextFrame();

    ContentPlayback playback(NovelsManager::Instance()->CacheContent.value_or(std::string()));
    // By index, each entry held while it plays: the list may be edited meanwhile (authoring).
    for (size_t i = 0; i < node.Contents.size(); ++i) {
        std::shared_ptr<const IContent> content = node.Contents[i];
        co_await playback.Play(std::move(content));
    }
}

UINovelsPanel* ContentPlayback::Panel() const {
    return RequireInstance<UINovelsPanel>(_asker);
}

NovelsManager* ContentPlayback::Runner() const {
    return RequireInstance<NovelsManager>(_asker);
}

const GlobalConfig* ContentPlayback::Config() const {
    return RequireInstance<GlobalConfig>(_asker);
}

void ContentPlayback::PlayTypingSound() const {
    AudioManager* audio = RequireInstance<AudioManager>(_asker);
    const GlobalConfig* config = Config();
    if (!audio || !config) return;
    audio->PlaySound(config->SFX_TextAppear, AudioGroupType::Effect, {});
}

void ContentPlayback::SetContent(EShowType target, std::string_view text) const {
    if (UINovelsPanel* panel = Panel()) panel->SetContent(target, text);
}

void ContentPlayback::SetTipShown(bool shown) const {
    UINovelsPanel* panel = Panel();
    if (!panel) return;
    if (auto* tip = panel->Image_NextStepTip.get()) tip->Object().SetActive(shown);
}

void ContentPlayback::SetBlackTipShown(bool shown) const {
    UINovelsPanel* panel = Panel();
    if (!panel) return;
    if (auto* tip = panel->Image_BlackTapTip.get()) tip->Object().SetActive(shown);
}

std::string ContentPlayback::Speaker(const DialogueContent& line,
                                     const ShowCharaSet* placement) const {
    if (!line.CharaName.empty() || !placement) return line.CharaName;
    const GlobalConfig* config = Config();
    if (!config) return {};
    for (const GlobalConfig::NovelsCharaData& chara : config->NovelsCharas)
        if (chara.Key == placement->CharaKey) return chara.Name;
    return {};
}

void ContentPlayback::ClearText() {
    _cache.clear();
    if (NovelsManager* runner = Runner()) runner->CacheContent = std::string();
    SetContent(EShowType::Dialog, _cache);
}

stage::Routine ContentPlayback::Play(std::shared_ptr<const IContent> content) {
    if (!content) co_return;
    const EContentType kind = content->GetType();
    _asker = AskerOf(kind);
    if (kind == EContentType::Black || (_lastKind != EContentType::None && kind != _lastKind))
        ClearText();
    _lastKind = kind;
    _text = content->GetStr();

    // A record whose class is not its kind's is passed (dynamic casts give none then).
    switch (kind) {
        case EContentType::Dialog:
            if (auto line = std::dynamic_pointer_cast<const DialogueContent>(content))
                co_await PlayDialogue(std::move(line));
            break;
        case EContentType::Black:
            if (auto black = std::dynamic_pointer_cast<const BlackScreenContent>(content))
                co_await PlayBlack(std::move(black));
            break;
        case EContentType::Event:
            co_await PlayEvent(content);
            break;
        case EContentType::Audio:
            if (auto sound = std::dynamic_pointer_cast<const SEAudioContent>(content))
                co_await PlaySound(std::move(sound));
            break;
        case EContentType::Popup:
            if (auto popup = std::dynamic_pointer_cast<const PopupContent>(content))
                co_await PlayPopup(std::move(popup));
            break;
        case EContentType::None:
            break;
    }
}

stage::Routine ContentPlayback::Type(EShowType target, float perCharacter) {
    const size_t length = Utf16Length(_text);
    Utf16Prefix typed(_text);
    _shown.reserve(_cache.size() + _text.size());
    for (size_t n = 0; n < length; ++n) {
        _shown.assign(_cache);
        _shown.append(typed.Take(n));
        SetContent(target, _shown);
        PlayTypingSound();
        const float wait = perCharacter != 0 ? perCharacter : Milliseconds(Record().CharSpeed);
        if (!SaveManager::Instance()->Prefs.IsTapFinishLine) {
            co_await stage::Seconds(wait);
            continue;
        }
        // The player's choice: a tap during typing is taken here, and the caller shows the
        // whole line in this same frame; the line's own confirmation then waits for a new tap.
        co_await TapDuring(wait);
        if (_isTapped) {
            _isTapped = false;
            co_return;
        }
    }
}

stage::Routine ContentPlayback::TapDuring(float seconds) {
    // Scaled time, frame by frame, as Seconds counts it, so that a paused story types nothing.
    float waited = 0;
    do {
        co_await stage::NextFrame();
        NovelsManager* runner = Runner();
        if (runner && runner->IsAcceptConfirm) {
            runner->IsAcceptConfirm = false;
            _isTapped = true;
            co_return;
        }
        stage::Scene* scene = stage::Scene::Current();
        waited += scene ? scene->GetTime().DeltaTime() : seconds;
    } while (waited < seconds);
}

stage::Routine ContentPlayback::Confirmation() {
    while (true) {
        NovelsManager* runner = Runner();
        if (runner && runner->IsAcceptConfirm) {
            runner->IsAcceptConfirm = false;
            co_return;
        }
        // A fast-forward begun while the line waits goes on as skip mode would have.
        if (const UINovelsPanel* panel = UINovelsPanel::Instance(); panel && panel->IsFastForward())
            co_return;
        co_await stage::NextFrame();
    }
}

stage::Routine ContentPlayback::PlayDialogue(std::shared_ptr<const DialogueContent> line) {
    // The box in the line's style, and the portraits the line closes (left, right, centre).
    if (UINovelsPanel* panel = Panel()) co_await panel->DialogEnter(line->DialogBoxType);
    for (CharaShowData::EPosType position : ClosedPositions(line->Close))
        if (UINovelsPanel* panel = Panel()) panel->SetCharaClose(position);

    // The speaker's placement; copied, as the configuration may be reloaded while it shows.
    // One the map lacks is said, and the line plays without a portrait.
    std::optional<ShowCharaSet> placement;
    if (const GlobalConfig* config = line->ShowStr.empty() ? nullptr : Config()) {
        auto found = config->CharaMap.find(line->ShowStr);
        if (found != config->CharaMap.end())
            placement = found->second;
        else
            ReportUnknownName(*line, _asker, "ShowStr", line->ShowStr,
                              stage::Str("no portrait placement \"", line->ShowStr,
                                         "\" in GlobalConfig.CharaMap; the line plays without a "
                                         "portrait"));
    }

    // A new speaker's side starts a new box of text.
    const UINovelsPanel* shownPanel = Panel();
    if (line->IsClearCache ||
        (placement && shownPanel && placement->PosType != shownPanel->LastShowPos))
        ClearText();
    if (placement) {
        if (UINovelsPanel* panel = Panel())
            co_await panel->SetCharaState(*placement, int(line->Expression), line->CharaName, line);
    }
    if (line->IsNextLine && !_cache.empty()) _cache += '\n';

    // Reveal the line.
    bool shown = true;
    switch (line->TextEffect) {
        case ETextEffect::None:
            _cache += _text;
            SetContent(EShowType::Dialog, _cache);
            break;
        case ETextEffect::Fade:
            _cache += _text;
            SetContent(EShowType::Dialog, _cache);
            if (UINovelsPanel* panel = Panel())
                co_await panel->TextFadeIn(EShowType::Dialog, line->EffectTime);
            break;
        case ETextEffect::Step:
            // An empty line leaves the box as it is.
            if (_text.empty()) break;
            co_await Type(EShowType::Dialog, line->EffectTime);
            _cache += _text;
            SetContent(EShowType::Dialog, _cache);
            break;
        default:
            shown = false;
            break;
    }
    if (shown && Transcript::Enabled())
        Transcript::Line(Transcript::LineKind::Dialog, _text,
                         Speaker(*line, placement ? &*placement : nullptr));

    // The player's confirmation: cleared first, so only a tap made while the tip shows counts.
    if (line->IsNeedClick && !Skipping()) {
        if (NovelsManager* runner = Runner()) runner->IsAcceptConfirm = false;
        SetTipShown(true);
        co_await Confirmation();
        SetTipShown(false);
    }
    co_await stage::Seconds(line->LeaveWait != 0 ? line->LeaveWait
                                                 : Milliseconds(Record().ForceTextWait));

    if (line->IsCloseDialog) {
        if (UINovelsPanel* panel = Panel()) co_await panel->DialogLeave();
    }
    if (line->IsCloseBlack) {
        if (UINovelsPanel* panel = Panel()) co_await panel->BlackLeave(0.5f);
    }
}

stage::Routine ContentPlayback::PlayBlack(std::shared_ptr<const BlackScreenContent> black) {
    if (UINovelsPanel* panel = Panel()) co_await panel->BlackEnter(black->BGType, black->EnterFade);

    // Reveal the text; typing here always goes at the save record's speed.
    switch (black->TextEffect) {
        case ETextEffect::None:
            SetContent(EShowType::BlackScreen, _text);
            break;
        case ETextEffect::Fade:
            SetContent(EShowType::BlackScreen, _text);
            if (UINovelsPanel* panel = Panel())
                co_await panel->TextFadeIn(EShowType::BlackScreen, black->EffectTime);
            break;
        case ETextEffect::Step:
            co_await Type(EShowType::BlackScreen, 0);
            break;
        default:
            break;
    }
    SetContent(EShowType::BlackScreen, _text);
    Transcript::Line(Transcript::LineKind::Black, _text, "");

    // Not cleared first: a confirmation given during the fade or the previous content counts.
    if (black->IsNeedClick && !Skipping()) {
        SetBlackTipShown(true);
        co_await Confirmation();
        SetBlackTipShown(false);
    }
    if (black->StayTime > 0) co_await stage::Seconds(black->StayTime);
    if (black->IsClose) {
        if (UINovelsPanel* panel = Panel()) co_await panel->BlackLeave(black->LeaveFade);
    }
    co_await stage::Seconds(Milliseconds(Record().ForceTextWait));
    if (NovelsManager* runner = Runner()) runner->IsAcceptConfirm = false;
}

stage::Routine ContentPlayback::PlayEvent(std::shared_ptr<const IContent> event) {
    // Held while it runs: a reload of the configuration must not free the running command.
    std::shared_ptr<INovelsSet> command;
    if (const GlobalConfig* config = Config()) {
        auto found = config->EventMap.find(_text);
        if (found != config->EventMap.end())
            command = found->second;
        else
            ReportUnknownName(*event, _asker, "Str", _text,
                              _text.empty() ? std::string("an event content names no story "
                                                          "command; it is passed")
                                            : stage::Str("no story command \"", _text,
                                                         "\" in GlobalConfig.EventMap; the "
                                                         "content is passed"));
    }
    if (!command) co_return;
    Transcript::Command(*command);
    co_await command->Run();
}

stage::Routine ContentPlayback::PlaySound(std::shared_ptr<const SEAudioContent> sound) {
    AudioManager* audio = RequireInstance<AudioManager>(_asker);
    const float length = audio ? audio->PlaySound(sound->Data, AudioGroupType::Effect, {}) : 0;
    // A sound that plays nothing is not waited for.
    if (sound->IsWait && length > 0) co_await stage::Seconds(length);
}

stage::Routine ContentPlayback::PlayPopup(std::shared_ptr<const PopupContent> popup) {
    if (UIPopupWindow* popups = RequireInstance<UIPopupWindow>(_asker))
        co_await popups->Open(popup->Data);
}

}  // namespace Novels
