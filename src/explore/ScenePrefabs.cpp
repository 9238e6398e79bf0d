/*
 * Registers the room behaviour, a plain holder of references for one room.
 */
#include "explore/ScenePrefabs.h"

STAGE_REGISTER(ScenePrefabs);
