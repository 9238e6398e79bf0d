/*
 * Only registers the marker type; it keeps no state and runs nothing.
 */
#include "input/UIInputBlock.h"

STAGE_REGISTER(UIInputBlock);
