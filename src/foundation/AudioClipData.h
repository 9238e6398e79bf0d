#pragma once

#include <string>

#include "engine/data/Assets.h"
#include "engine/data/Record.h"
#include "foundation/ResourcePathAttribute.h"

// A reference to a sound: the clip, the path the authoring tools picked it by, and a linear
// volume factor. The audio manager plays it.
struct AudioClipData {
    stage::AssetRef<stage::AudioClip> AudioClip;
    // Read only by the authoring tools; play uses AudioClip.
    std::string AudioRes;
    float Volume = 1.0f;

    STAGE_RECORD(AudioClipData) {
        STAGE_ABOUT("a sound: its clip and a volume factor");
        STAGE_FIELD(AudioClip, "the clip; empty: silence");
        STAGE_FIELD(AudioRes, "the path the authoring tools picked it by; play uses AudioClip")
            .With(ResourcePathAttribute::Of<stage::AudioClip>());
        STAGE_FIELD(Volume, "linear volume factor, 0..1");
    }
};
