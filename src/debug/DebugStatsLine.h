#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "debug/FrameProbe.h"
#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/data/Record.h"
#include "engine/ui/Text.h"

// The debug panel's live line: what the scene costs now. The frame time (mean and worst of the
// frames that ended in the last second, their work from input to drawing), the frames drawn in
// that second, the heap in use and the live scene objects.
//
// It is written again every RefreshInterval seconds of unscaled game time (a figure that changes
// every frame could not be read), and the text is set only when it differs: while the figures
// read the same the line allocates nothing and redraws nothing.
class DebugStatsLine : public stage::Behaviour {
    STAGE_BEHAVIOUR(DebugStatsLine, stage::Behaviour)
public:
    stage::Ref<stage::Text> Text_Stats;
    float RefreshInterval = 0.5f;

    struct Figures {
        FrameStats::Summary Frames;
        // Bytes of the heap in use; 0 when the C library cannot say.
        size_t HeapBytes = 0;
        size_t Objects = 0;
    };
    // The line as it reads for these figures, into `out` (cut at its size); returns its length.
    static size_t Format(const Figures& figures, char* out, size_t size);
    // Bytes of the heap in use now.
    static size_t HeapInUse();

    // Reads the figures and sets the text if it reads differently now.
    void Refresh();

    STAGE_RECORD(DebugStatsLine) {
        STAGE_ABOUT(
            "the debug panel's live line: frame time, frames drawn, heap in use and live objects");
        STAGE_FIELD(Text_Stats, "the text the line is written to");
        STAGE_FIELD(RefreshInterval, "seconds of unscaled time between two updates of the line");
    }

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    double _lastRefresh = -1e300;
};
