#pragma once

#include "engine/routine/Routine.h"

// A story command: one authored step that is not content to read (show the title, fade to
// black, wait, change the music, ...). Commands are plain authored records stored
// polymorphically (a node's SetData, a value of GlobalConfig.EventMap). Run() never changes the
// command's own fields, so one command runs any number of times; each call returns a fresh
// routine, which the caller runs to completion.
class INovelsSet {
public:
    virtual ~INovelsSet() = default;
    virtual stage::Routine Run() const = 0;
};
