/*
 * Registers the two test classes once, outside the shared header.
 */
#include "tests/game/FlowWorld.h"

STAGE_REGISTER(flowtest::HoldForever);
STAGE_REGISTER(flowtest::BootProbe);
