#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "game/GlobalConfig.h"
#include "story/ExpressionType.h"

namespace Novels {

class IContent;

// Where an authored content record sits: the file of the section that holds it, as the author
// opens it, and its JSON pointer there ("/EventNodes/3/Contents/1"). Messages about a mistake
// found while a line plays name the place, as lint does.
struct ContentPlace {
    std::string File;
    std::string Pointer;

    // "FILE at POINTER/FIELD: MESSAGE", as lint words a mistake.
    std::string Say(std::string_view field, std::string_view message) const;

    // The place of `content` in the sections loaded so far (a section holds its contents for as
    // long as it is cached), else the first line like it in the timelines loaded so far (a
    // dialogue clip plays copies of its lines), or none (a content made in code is in no file).
    // Only for messages: it looks through every section and timeline.
    static std::optional<ContentPlace> Find(const IContent& content);
};

// Whether a message about `what` at `file` is said for the first time in this run; a mistake
// that plays again (a line in a loop, a portrait refreshed) is said once.
bool FirstTimeSaid(std::string_view what, std::string_view file);

// An expression by its authored name ("Shy").
std::string_view ExpressionName(EExpressionType expression);
// The expressions a character has pictures for, in the order of its sprites, each once
// ("Normal, Happy, Sad").
std::string ExpressionsOf(const GlobalConfig::NovelsCharaData& chara);

}  // namespace Novels
