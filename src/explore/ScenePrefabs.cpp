#include "explore/ScenePrefabs.h"
