// A record whose registration was left out. This program must not link: the build that tries
// it expects the linker to name the class, although no code here reads, writes or asks for it.

#include "engine/data/Record.h"

struct Forgotten {
    int Value = 0;

    STAGE_RECORD(Forgotten) { STAGE_FIELD(Value); }
};

int main() {
    return 0;
}
