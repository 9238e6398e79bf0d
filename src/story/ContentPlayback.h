#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/routine/Routine.h"
#include "story/NovelsContent.h"
#include "story_ui/UINovelsPanel.h"

class GlobalConfig;
class NovelsManager;

namespace Novels {

class NovelsNodeData;

// One run of a content node: the text cache built up by consecutive dialogue lines and the kind
// of the previous content. It drives the story panel, the audio manager and the popup window,
// and takes its timings from the content records, the save record (read at each use, so a
// change in the settings applies from the next step) and the global configuration.
//
// It lives in the frame of the node's routine and its routines run inside that one, so the
// pointers they keep to it never outlive it.
class ContentPlayback {
public:
    // `cache` is the runner's CacheContent as the node starts.
    explicit ContentPlayback(std::string cache) : _cache(std::move(cache)) {}

    // Plays one content to its end; an empty entry or a record that does not match its kind is
    // passed.
    stage::Routine Play(std::shared_ptr<const IContent> content);

    const std::string& Cache() const { return _cache; }

    // How every content node plays (this library installs it as NovelsNodeData's player): once
    // boot has made the runner and the story panel, one playback runs the contents in order.
    static stage::Routine PlayNode(const NovelsNodeData& node);

private:
    stage::Routine PlayDialogue(std::shared_ptr<const DialogueContent> line);
    stage::Routine PlayBlack(std::shared_ptr<const BlackScreenContent> black);
    stage::Routine PlayEvent(std::shared_ptr<const IContent> event);
    stage::Routine PlaySound(std::shared_ptr<const SEAudioContent> sound);
    stage::Routine PlayPopup(std::shared_ptr<const PopupContent> popup);

    // Types _text into a panel text after `_cache` (empty for the black screen): one step per
    // UTF-16 code unit, each showing the text typed so far, playing the typing sound and
    // waiting `perCharacter` seconds (0: the save record's CharSpeed). It leaves the last step
    // showing all but the final character; the caller shows the whole. With the player's "Tap
    // finishes the line" on, a tap during typing ends it at once and is taken, so that the line
    // shows whole in that frame and its confirmation waits for a new tap.
    stage::Routine Type(UINovelsPanel::EShowType target, float perCharacter);
    // Waits `seconds` of scaled time, or until the player confirms (taken, _isTapped set).
    stage::Routine TapDuring(float seconds);
    // Waits, once per frame from now on, until the player confirms, and consumes it; a
    // fast-forward of the panel ends it too (consuming nothing).
    stage::Routine Confirmation();
    // Empties the cache, the runner's CacheContent and the dialog box.
    void ClearText();

    // The collaborators, asked for at each use (any may be destroyed during a wait); a missing
    // one is reported once, in the name of the content that asked, and its step is passed.
    UINovelsPanel* Panel() const;
    NovelsManager* Runner() const;
    const GlobalConfig* Config() const;
    void SetContent(UINovelsPanel::EShowType target, std::string_view text) const;
    void SetTipShown(bool shown) const;
    void SetBlackTipShown(bool shown) const;
    // The global configuration's typing sound, on the effect group.
    void PlayTypingSound() const;
    // Who speaks a line, for the transcript: the line's own name, else the placed character's.
    std::string Speaker(const DialogueContent& line, const ShowCharaSet* placement) const;

    std::string _cache;
    EContentType _lastKind = EContentType::None;
    // The class of the content playing now, named when a collaborator is missing.
    std::string_view _asker = "NovelsNodeData";
    // The current content's text.
    std::string _text;
    // What a typing step shows; kept so that typing reuses one buffer for the whole line.
    std::string _shown;
    // Set by TapDuring when a tap ended its wait.
    bool _isTapped = false;
};

}  // namespace Novels
