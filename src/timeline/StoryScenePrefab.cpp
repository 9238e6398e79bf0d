#include "timeline/StoryScenePrefab.h"
