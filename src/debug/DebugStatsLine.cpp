/*
 * Turns the frame probe's figures, the heap size and the object count into a two-line text.
 * LateUpdate limits how often this happens, Refresh gathers the figures, and Format writes them
 * into a buffer on the stack, which is compared with the shown text before the widget is changed.
 */
#include "debug/DebugStatsLine.h"

#include <malloc.h>

#include <algorithm>
#include <cstdio>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/RectTransform.h"

STAGE_REGISTER(DebugStatsLine);

size_t DebugStatsLine::HeapInUse() {
    // Bytes handed out by malloc from its arenas, and the large blocks it mapped on its own.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

size_t DebugStatsLine::Format(const Figures& figures, char* out, size_t size) {
    if (size == 0) return 0;
    const double mebibytes = double(figures.HeapBytes) / (1024.0 * 1024.0);
    int length;
    // With no frame in the window the mean and worst are just their initial zeros, so dashes are
    // shown in their place.
    if (figures.Frames.Frames == 0) {
        length = std::snprintf(out, size,
                               "frame -- ms \xc2\xb7 worst -- ms\n"
                               "drawn 0/s \xc2\xb7 heap %.1f MB \xc2\xb7 %zu objects",
                               mebibytes, figures.Objects);
    } else {
        length =
            std::snprintf(out, size,
                          "frame %.2f ms \xc2\xb7 worst %.2f ms\n"
                          "drawn %d/s \xc2\xb7 heap %.1f MB \xc2\xb7 %zu objects",
                          figures.Frames.MeanSeconds * 1000, figures.Frames.WorstSeconds * 1000,
                          figures.Frames.Drawn, mebibytes, figures.Objects);
    }
    if (length < 0) {
        out[0] = '\0';
        return 0;
    }
    // snprintf returns the length the whole text needs, even when it was cut. For a size of 16 and
    // a needed length of 70 the result is 15, the characters in front of the terminator.
    return std::min(size_t(length), size - 1);
}

void DebugStatsLine::Awake() {
    // Asking for the probe adds it to the scene, so it can time frames before the first refresh
    // reads it.
    FrameProbe::Of(GetScene());
}

void DebugStatsLine::LateUpdate() {
    const double now = FrameProbe::Of(GetScene()).Now();
    // The initial -1e300 lets the first call through at once. After a refresh at 10.0 with the
    // default interval, the next comes on the first frame at 10.5 or later.
    if (now - _lastRefresh < RefreshInterval) return;
    _lastRefresh = now;
    Refresh();
}

void DebugStatsLine::Refresh() {
    stage::Text* text = Text_Stats.get();
    if (!text) return;
    FrameProbe& probe = FrameProbe::Of(GetScene());
    const Figures figures{.Frames = probe.Stats().Over(probe.Now()),
                          .HeapBytes = HeapInUse(),
                          .Objects = GetScene().ObjectCount()};
    char line[192];
    const size_t length = Format(figures, line, sizeof line);
    const std::string_view shown(line, length);
    if (text->GetText() == shown) return;
    text->SetText(shown);
    // The line's rect takes the height of its text, which wraps on a narrow screen.
    if (stage::RectTransform* rect = text->Object().Get<stage::RectTransform>()) {
        // Measured after the text is set, so the height belongs to the new text.
        const float height = text->PreferredSize().y;
        if (rect->Size().y != height) rect->SetSize({rect->Size().x, height});
    }
}
