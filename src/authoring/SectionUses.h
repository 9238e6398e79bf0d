#pragma once

#include <set>
#include <string>
#include <string_view>

#include "engine/data/Json.h"

// What a story section draws on, read from the files as they are on disk: the resource paths it
// names (the story scenes it loads, their item sections, sprites, sounds, timelines), followed
// through every JSON file among them, and the characters, placements and named events of the
// global configuration that any of them names. An author's edit of one of these changes what the
// section plays, so the game plays the section again (ContentReload).
//
// Authored data names other files and keys by plain strings, whatever the field, so every string
// value is a candidate: one that names a file under the resource root is a use, as is a scene id
// (a LoadScene's "Cottage" uses "EventScene/Scene_Cottage"). A string that happens to equal an
// unrelated key costs at most one needless restart.
struct SectionUses {
    std::set<std::string> Paths;       // resource paths, the section's own included
    std::set<std::string> Names;       // every string value met on the way
    std::set<std::string> Placements;  // keys of the global configuration's CharaMap
    std::set<std::string> Charas;      // keys of its NovelsCharas
    std::set<std::string> Events;      // keys of its EventMap

    // The uses of the section at `path`; `global` is the global configuration as a document
    // (ConfigAssets::Write of the instance), or null for none.
    static SectionUses Of(std::string_view path, const stage::Json* global);

    // Whether changing the global configuration from `before` to `after` changes what the
    // section plays: an entry of NovelsCharas, CharaMap or EventMap that it names (a
    // placement's character included), or any setting outside those three tables.
    bool Affected(const stage::Json& before, const stage::Json& after) const;
};
