/*
 * Registers the door behaviour, which holds data and runs no per-frame logic.
 */
#include "explore/SceneLink.h"

STAGE_REGISTER(SceneLink);
