/*
 * Only registers the marker type, which has no logic of its own.
 */
#include "input/UIConfirmBlock.h"

STAGE_REGISTER(UIConfirmBlock);
