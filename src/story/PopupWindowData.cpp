/*
 * Registers the popup picture record, whose fields the header declares.
 */
#include "story/PopupWindowData.h"

STAGE_REGISTER(PopupWindowData);
