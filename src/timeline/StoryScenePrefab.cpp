#include "timeline/StoryScenePrefab.h"

STAGE_REGISTER(StoryScenePrefab);
