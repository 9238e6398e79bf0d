#pragma once

#include "engine/core/Scene.h"

namespace stage {
class Text;
}

// A screen as full as the game's busiest: a world with a camera and sprites behind the title
// panel, the story panel (dialog box, three portraits with name plates, the dialog text, the
// next-step tip, the walking buttons), the settings button and a faded-out black screen. The art
// is made in code. Returns the dialog text, which the benchmarks change.
stage::Text& BuildFullUI(stage::Scene& scene);
