/*
 * Registers the fuzz classes in one source file, as several fuzzers include the header.
 */
#include "fuzz/FuzzRecords.h"

STAGE_REGISTER(fuzzing::Note);
STAGE_REGISTER(fuzzing::Group);
STAGE_REGISTER(fuzzing::LoudNote);
STAGE_REGISTER(fuzzing::Entry);
STAGE_REGISTER(fuzzing::Everything);
STAGE_REGISTER(fuzzing::Tag);
STAGE_REGISTER(fuzzing::Linker);
STAGE_REGISTER(fuzzing::Box);
