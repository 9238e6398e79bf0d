#pragma once

#include "engine/data/Enum.h"

namespace Novels {

// A speaker's expression, matched against the expression of a character's portrait sprites.
// Authored as DialogueContent::EExpressionType; it lives here so that the global configuration
// can name it without the content records.
enum class EExpressionType {
    Normal = 0,
    Cry = 1,
    Angry = 2,
    Absence = 3,
    Sad = 4,
    surprised = 5,
    Shy = 6,
    Happy = 7,
    Sigh = 8,
    WeepingWithJoy = 9,
};
STAGE_ENUM(EExpressionType, Normal, Cry, Angry, Absence, Sad, surprised, Shy, Happy, Sigh,
           WeepingWithJoy)

}  // namespace Novels
