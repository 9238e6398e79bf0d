/*
 * Registers the mask; code that looks it up does the clipping.
 */
#include "engine/ui/RectMask.h"

STAGE_REGISTER(stage::RectMask);
