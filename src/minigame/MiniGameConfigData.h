#pragma once

// What the story commands and the chase share. Static for the whole run.
class MiniGameConfigData {
public:
    // Set every frame while the second actor is at or above the finish height; cleared by
    // MiniGameActive right after it starts the chase, so that a following WaitMiniGameOver waits
    // for a fresh end.
    static inline bool GameEnd = false;
};
