/*
 * Registers ProbeCommand from one source file, however many include its header.
 */
#include "tests/explore/ExploreTestSupport.h"

STAGE_REGISTER(exploretest::ProbeCommand);
