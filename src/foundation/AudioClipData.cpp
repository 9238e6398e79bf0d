/*
 * Registers the sound record, whose fields and descriptions stand in its header.
 */
#include "foundation/AudioClipData.h"

STAGE_REGISTER(AudioClipData);
