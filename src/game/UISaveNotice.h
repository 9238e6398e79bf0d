#pragma once

#include <optional>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/store/BackgroundStore.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

// A quiet line on screen while the player's progress cannot be kept: at once when the save
// database can only be read (a read-only folder, another program's database), and once writes
// have kept failing for Delay seconds (another program holds the lock, the disk is full); it goes
// away when the writes land. It sits in the UI root ("Prefabs/UI/UISaveNotice" under its canvas),
// above the title and the story, and takes no taps.
class UISaveNotice : public stage::Behaviour {
    STAGE_BEHAVIOUR(UISaveNotice, stage::Behaviour)

public:
    // Shown and hidden; its rect is the most the badge may take.
    stage::Ref<stage::SceneObject> Content;
    // The badge at Content's top left, sized to its text: one line on a wide screen, more lines
    // on a narrow one.
    stage::Ref<stage::SceneObject> Badge;
    stage::Ref<stage::Text> Text_Notice;
    // Seconds of unscaled game time that writes must keep failing before the notice shows; a
    // lock held for a moment by another program is not worth the player's attention.
    float Delay = 3;
    // Reference units above and below the text.
    float Padding = 16;

    // What the notice says for a problem of the store, in plain words.
    static std::string Describe(stage::StoreHealth health);

    bool IsShown() const;

    STAGE_RECORD(UISaveNotice) {
        STAGE_ABOUT("a quiet notice on screen while the player's progress cannot be saved");
        STAGE_FIELD(Content, "shown and hidden; its rect is the most the badge may take");
        STAGE_FIELD(Badge, "the badge at Content's top left, sized to its text");
        STAGE_FIELD(Text_Notice, "the notice's text");
        STAGE_FIELD(Delay,
                    "seconds of unscaled time writes must keep failing before the notice shows");
        STAGE_FIELD(Padding, "reference units above and below the text");
    }

protected:
    void Start() override;
    void Update() override;

private:
    void Show(std::optional<stage::StoreHealth> health);
    // Sizes the badge to its text when its text or the room for it has changed.
    void Fit();

    // The store's state since it last changed, and when that was.
    stage::StoreHealth _seen;
    double _seenSince = 0;
    // What the badge shows now; none while hidden.
    std::optional<stage::StoreHealth> _shown;
    float _fittedWidth = -1;
};
