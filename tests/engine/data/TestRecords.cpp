/*
 * Registers the test records here, once, rather than in the header that others include.
 */
#include "tests/engine/data/TestRecords.h"

STAGE_REGISTER(datatest::DialogueLine);
STAGE_REGISTER(datatest::BlackLine);
STAGE_REGISTER(datatest::ShoutLine);
STAGE_REGISTER(datatest::Portrait);
STAGE_REGISTER(datatest::Character);
STAGE_REGISTER(datatest::AllKinds);
STAGE_REGISTER(datatest::Link);
