#pragma once

#include <string_view>

// The menu's transcript events (docs/GAME.md, "The in-story menu, history and keys"), so that an
// input script can wait for them (`after menu state=opened`):
//
//     {"frame":F,"time":T,"event":"menu","state":"opened"|"closed"}
//     {"frame":F,"time":T,"event":"history","state":"opened"|"closed","lines":"N"}
//     {"frame":F,"time":T,"event":"confirm","state":"asked","text":"the question"}
//     {"frame":F,"time":T,"event":"confirm","state":"yes"|"no","text":"the question"}
//
// Each is written to the transcript of Scene::Current(), and nowhere without one.
void ReportMenuEvent(std::string_view event, std::string_view state, std::string_view extraKey = {},
                     std::string_view extraValue = {});
