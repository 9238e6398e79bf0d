/*
 * Forwards a timeline signal to the story runner; STAGE_METHOD registers OnCallPause so that a
 * reaction can call it by name.
 */
#include "timeline/TimeLineReceiver.h"

#include "engine/timeline/BehaviourMethods.h"
#include "foundation/RequireInstance.h"
#include "story/NovelsManager.h"

STAGE_REGISTER(TimeLineReceiver);
STAGE_METHOD(TimeLineReceiver, OnCallPause);

void TimeLineReceiver::OnCallPause() {
    if (NovelsManager* runner = RequireInstance<NovelsManager>("TimeLineReceiver.OnCallPause"))
        runner->PauseTimeLine();
}
