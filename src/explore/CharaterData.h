#pragma once

// What the story commands read of exploration. Static for the whole run: never reset while the
// application runs, and not part of the save record.
class CharaterData {
public:
    // Confirm-type items whose section has completed.
    static inline int CollectItemCount = 0;
    // Exploration is going on; set and cleared by story commands.
    static inline bool IsExplore = false;

    // Sets IsExplore, and tells the transcript when exploration starts or ends.
    static void SetIsExplore(bool isExplore);
};
