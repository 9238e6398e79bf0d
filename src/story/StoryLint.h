#pragma once

namespace Novels {

// Adds the story's checks to `novels lint` (once, however often it is called):
// - every section path of the story configuration names a file that loads as a
//   NovelsSectionData;
// - every dialogue line's ShowStr names an entry of GlobalConfig.CharaMap, and every event
//   content names an entry of GlobalConfig.EventMap;
// - every dialogue line's Expression is one its speaker has a picture for;
// - every portrait placement of GlobalConfig.CharaMap names a character of NovelsCharas;
// - an EnterTitlePanel (a chapter break) is followed by a section that writes a checkpoint,
//   so that Continue goes on past it;
// - the two configurations the game starts from are there.
void RegisterStoryLintChecks();

}  // namespace Novels
