/*
 * Lets a story step wait on flags that the story runner carries. Each check looks the runner up
 * anew when asked and reads one flag; the set asks its checks frame after frame until a single
 * pass finds no false answer.
 */
#include "story/NovelsCheck.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "foundation/RequireInstance.h"
#include "story/NovelsManager.h"

STAGE_REGISTER(Novels::ClickConfireOver);
STAGE_REGISTER(Novels::PlayableOver);
STAGE_REGISTER(OverConditionSet);

namespace Novels {

bool ClickConfireOver::Check() const {
    NovelsManager* runner = RequireInstance<NovelsManager>("ClickConfireOver");
    return runner && runner->IsAcceptConfirm;
}

bool PlayableOver::Check() const {
    NovelsManager* runner = RequireInstance<NovelsManager>("PlayableOver");
    return runner && runner->IsPlayableOver;
}

}  // namespace Novels

bool OverConditionSet::AllHold() const {
    bool result = true;
    for (const std::shared_ptr<Novels::INovelsCheck>& check : OverCheck)
        if (check && !check->Check()) result = false;
    return result;
}

stage::Routine OverConditionSet::Run() const {
    // Looked for before the loop, because AllHold passes over empty entries silently on each
    // frame.
    if (std::find(OverCheck.begin(), OverCheck.end(), nullptr) != OverCheck.end())
        stage::Log::Error("An OverConditionSet holds an empty check in OverCheck; it is passed");
    // Tested before the first wait, so a set that already holds ends without costing a frame.
    while (!AllHold())
        co_await stage::NextFrame();
}
