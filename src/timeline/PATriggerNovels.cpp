#include "timeline/PATriggerNovels.h"

#include "story/NovelsManager.h"

STAGE_REGISTER(PBTriggerNovels);
STAGE_REGISTER(PATriggerNovels);

// Whichever way the routine ends, the clip's part ends with it: a routine that is stopped (by a
// later clip, or with its runner) never reaches the line after its node, but the frame of a
// stopped routine is destroyed at the frame's reclaim point, and its locals with it.
class PBTriggerNovels::NodeEnd {
public:
    explicit NodeEnd(std::shared_ptr<PBTriggerNovels> clip) : _clip(std::move(clip)) {}
    NodeEnd(const NodeEnd&) = delete;
    NodeEnd& operator=(const NodeEnd&) = delete;
    ~NodeEnd() { _clip->Finish(); }

private:
    std::shared_ptr<PBTriggerNovels> _clip;
};

void PBTriggerNovels::OnClipPlay(const stage::ClipFrame&) {
    if (_playState != EPlay::None) return;
    NovelsManager* runner = NovelsManager::Instance();
    if (!runner) return;

    // Dialogue clips take turns: a later one abandons the lines of an earlier one.
    if (runner->TimeLineCoroutine) runner->TimeLineCoroutine.Stop();
    runner->TimeLineCoroutine = {};
    if (Contents.empty()) return;

    Node.Contents.assign(Contents.begin(), Contents.end());
    _routine = runner->StartRoutine(Play());
    runner->TimeLineCoroutine = _routine;
}

void PBTriggerNovels::OnClipPause(const stage::ClipFrame&) {
    if (_playState != EPlay::Play) return;
    // Stopped, and its frame not yet reclaimed: nothing would be left to let the timeline go.
    if (!_routine.IsRunning()) {
        _playState = EPlay::Over;
        return;
    }
    _waitPlay = true;
    if (stage::TimelinePlayer* director = Director.get()) director->Pause();
}

void PBTriggerNovels::OnGraphStop(const stage::ClipFrame&) {
    // The build this clip belongs to is gone: resuming the player when the lines end would play
    // whatever it was given next, from its start.
    _waitPlay = false;
}

stage::Routine PBTriggerNovels::Play() {
    return PlayNode(shared_from_this());
}

stage::Routine PBTriggerNovels::PlayNode(std::shared_ptr<PBTriggerNovels> self) {
    NodeEnd end(self);
    self->_playState = EPlay::Play;
    co_await self->Node.Run();
    // At once, not when the frame is reclaimed: the timeline goes on in this frame.
    self->Finish();
}

void PBTriggerNovels::Finish() {
    if (_playState == EPlay::Play) _playState = EPlay::Over;
    if (!_waitPlay) return;
    _waitPlay = false;
    if (stage::TimelinePlayer* director = Director.get()) director->Resume();
}

std::shared_ptr<stage::ClipBehaviour> PATriggerNovels::CreateBehaviour(
    stage::TimelinePlayer& player) const {
    std::shared_ptr<PBTriggerNovels> copy =
        Data ? stage::Clone(*Data) : std::make_shared<PBTriggerNovels>();
    copy->Director = &player;
    return copy;
}
