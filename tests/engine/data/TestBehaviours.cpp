/*
 * Registers the test behaviours once, outside the header that declares them.
 */
#include "tests/engine/data/TestBehaviours.h"

STAGE_REGISTER(datatest::Label);
STAGE_REGISTER(datatest::Recorder);
STAGE_REGISTER(datatest::Frame);
