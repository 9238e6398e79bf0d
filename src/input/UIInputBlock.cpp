// The marker's entry in the field registry (what lets templates name it by "$type") is made by
// its header's STAGE_RECORD in the object files that include it; this one makes sure the game,
// which links the library's objects whole, has it.
#include "input/UIInputBlock.h"
