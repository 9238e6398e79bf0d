#pragma once

// Index of the audio manager's mixer groups. All game sounds use Effect; the music source is
// routed to Bgm.
enum class AudioGroupType : int {
    Default = 0,
    Bgm = 1,
    Effect = 2,
    Count = 3,
};
