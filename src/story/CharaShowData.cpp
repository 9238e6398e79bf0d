/*
 * Registers the portrait slot's record class with the engine's record system.
 */
#include "story/CharaShowData.h"

STAGE_REGISTER(CharaShowData);
