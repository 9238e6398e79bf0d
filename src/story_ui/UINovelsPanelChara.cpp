// The portrait half of the story panel: the three slots, their records and their sprites.
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "foundation/RequireInstance.h"
#include "game/GlobalConfig.h"
#include "story/ContentPlace.h"
#include "story_ui/UINovelsPanel.h"

using stage::Routine;
using CharaData = GlobalConfig::NovelsCharaData;

namespace {

// The first character with the key, or none (also when the configuration does not load).
const CharaData* FindChara(const std::string& key) {
    GlobalConfig* config = RequireInstance<GlobalConfig>("UINovelsPanel");
    if (!config) return nullptr;
    for (const CharaData& chara : config->NovelsCharas)
        if (chara.Key == key) return &chara;
    return nullptr;
}

// What the message before it says by number, said in words once per character, expression and
// file: the expression by name, the ones the character has, and the place of the line that asks
// for it when a section or a timeline holds it.
void ReportNoPicture(const CharaData& chara, int expression, const Novels::IContent* line) {
    std::optional<Novels::ContentPlace> place =
        line ? Novels::ContentPlace::Find(*line) : std::nullopt;
    if (!Novels::FirstTimeSaid(stage::Str("no picture:", chara.Key, ":", expression),
                               place ? place->File : ""))
        return;
    const std::string message =
        stage::Str("the character \"", chara.Key, "\" has no picture for the expression ",
                   Novels::ExpressionName(Novels::EExpressionType(expression)), "; it has ",
                   Novels::ExpressionsOf(chara), "; its first picture is shown");
    if (place)
        stage::Log::Error(place->Say("Expression", message));
    else if (line)
        stage::Log::Error(stage::Str("A line in no section or timeline file: ", message));
    else
        stage::Log::Error(stage::Str("A portrait set from code: ", message));
}

}  // namespace

Routine UINovelsPanel::SetCharaState(ShowCharaSet data, int expression, std::string charaName,
                                     std::shared_ptr<const Novels::IContent> line) {
    LastShowPos = data.PosType;
    const CharaData* chara = FindChara(data.CharaKey);

    // The slot's record (None has none).
    if (auto slot = CurrentShowDict.find(data.PosType); slot != CurrentShowDict.end()) {
        _slotLines[data.PosType] = std::move(line);
        CharaShowData& record = slot->second;
        record.CharaKey = data.CharaKey;
        record.State = data.State;
        record.Expression = expression;
        record.IsFlipX = data.IsFlipX;
        if (!charaName.empty())
            record.Name = charaName;
        else if (chara)
            record.Name = chara->Name;
    }

    // The other slots: a centre portrait stands alone, a side portrait darkens the other side
    // if it is shown and never touches the centre.
    CharaShowData& left = CurrentShowDict[EPosType::Left];
    CharaShowData& right = CurrentShowDict[EPosType::Right];
    switch (data.PosType) {
        case EPosType::Center:
            SetCharaClose(EPosType::Left);
            SetCharaClose(EPosType::Right);
            SetState(Anim_Center, data.State);
            break;
        case EPosType::Right:
            if (left.State == EEffType::Show) {
                left.State = EEffType::Dark;
                SetState(Anim_Left, EEffType::Dark);
            }
            SetState(Anim_Right, data.State);
            break;
        case EPosType::Left:
            if (right.State == EEffType::Show) {
                right.State = EEffType::Dark;
                SetState(Anim_Right, EEffType::Dark);
            }
            SetState(Anim_Left, data.State);
            break;
        case EPosType::None:
            break;
    }

    // The box points at the speaker's side; a black-type box keeps the background it chose.
    if (CurrentDialogType == EDialogType::DialogBox && ImageSwitch_DialogBg)
        ImageSwitch_DialogBg->SetImage(data.PosType == EPosType::Left ? 0 : 1);

    FreshSprite();
    // A fixed pause, whatever changed: the portrait animations have their time to play.
    co_await stage::Seconds(0.3);
}

void UINovelsPanel::SetCharaClose(EPosType posType) {
    STAGE_ASSERT(posType != EPosType::None,
                 "UINovelsPanel::SetCharaClose(None): close Left, Right or Center");
    CharaShowData& record = CurrentShowDict[posType];
    record.CharaKey.clear();
    record.State = EEffType::Close;
    switch (posType) {
        case EPosType::Left:
            SetState(Anim_Left, EEffType::Close);
            break;
        case EPosType::Right:
            SetState(Anim_Right, EEffType::Close);
            break;
        case EPosType::Center:
            SetState(Anim_Center, EEffType::Close);
            if (Trans_CharaNameCenter) Trans_CharaNameCenter->SetActive(false);
            break;
        case EPosType::None:
            break;
    }
}

void UINovelsPanel::FreshSprite() {
    for (auto& [pos, record] : CurrentShowDict) {
        if (record.CharaKey.empty()) continue;
        const CharaData* chara = FindChara(record.CharaKey);
        if (!chara) continue;

        stage::Image* image = pos == EPosType::Left    ? Image_CharaLeft.get()
                              : pos == EPosType::Right ? Image_CharaRight.get()
                                                       : Image_CharaCenter.get();

        // Side slots: mirroring and the name plate. A left portrait is mirrored only when the
        // record asks for it, a right one unless it does: the art faces the middle from the left.
        if (pos != EPosType::Center) {
            bool mirrored = pos == EPosType::Left ? record.IsFlipX : !record.IsFlipX;
            if (image) image->GetTransform().SetLocalScale({mirrored ? -1.0f : 1.0f, 1, 1});
            stage::SceneObject* plate =
                (pos == EPosType::Left ? Trans_CharaNameLeft : Trans_CharaNameRight).get();
            stage::Text* plateText =
                (pos == EPosType::Left ? Text_CharaNameLeft : Text_CharaNameRight).get();
            if (plate) plate->SetActive(!record.Name.empty());
            if (!record.Name.empty() && plateText) plateText->SetText(record.Name);
        } else if (stage::SceneObject* plate = Trans_CharaNameCenter.get()) {
            plate->SetActive(!record.Name.empty());
            if (stage::Text* plateText = Text_CharaNameCenter.get();
                plateText && !record.Name.empty())
                plateText->SetText(record.Name);
        }

        // The expression, else the first sprite with the message the authors look for.
        if (chara->Sprites.empty()) {
            stage::Log::Error(stage::Str("GlobalConfig.NovelsCharas: the character ", chara->Key,
                                         " has no sprite entry; its portrait is not shown"));
            continue;
        }
        const CharaData::CharaSprite* entry = nullptr;
        for (const CharaData::CharaSprite& sprite : chara->Sprites)
            if (int(sprite.Express) == record.Expression) {
                entry = &sprite;
                break;
            }
        if (!entry) {
            stage::Log::Error(record.CharaKey + "找不到表情：" + std::to_string(record.Expression));
            ReportNoPicture(*chara, record.Expression, _slotLines[pos].get());
            entry = &chara->Sprites.front();
        }
        if (!image) continue;

        // A sprite that does not load leaves the slot empty rather than a blank rectangle; it is
        // resolved here so that the error comes with the line that shows it.
        image->SetSprite(entry->Sprite);
        bool loaded = entry->Sprite.get() != nullptr;
        if (!loaded)
            stage::Log::Error(stage::Str("GlobalConfig.NovelsCharas: the portrait of ", chara->Key,
                                         " for expression ", int(entry->Express), " (\"",
                                         entry->Sprite.Path(), "\") does not load"));
        image->SetEnabled(loaded);
        if (stage::RectTransform* rect = image->GetRectTransform())
            rect->SetSize(entry->TextureSize);
    }
}
