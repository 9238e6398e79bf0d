/*
 * Registers the UIRoot behaviour, whose fields its header declares.
 */
#include "foundation/UIRoot.h"

STAGE_REGISTER(UIRoot);
