#pragma once

#include <memory>
#include <vector>

#include "engine/data/Record.h"
#include "engine/routine/Routine.h"
#include "story/INovelsSet.h"

namespace Novels {

// One step of a section: a content node (dialogue, black-screen text, events, sounds, popups)
// or a command node. The runner does not know which; it runs the node's routine to its end.
class INovelsNode {
public:
    virtual ~INovelsNode() = default;
    virtual stage::Routine Run() const = 0;
};

// A node that runs one story command.
class SetNodeData : public INovelsNode {
public:
    std::shared_ptr<INovelsSet> SetData;

    stage::Routine Run() const override;

    STAGE_RECORD(SetNodeData, INovelsNode) {
        STAGE_ABOUT("a node that runs one story command");
        STAGE_FIELD(SetData, "the command");
    }
};

// A section of a chapter: a config asset holding its nodes in the order they play.
//     {"$type": "NovelsSectionData", "EventNodes": [{"$type": "SetNodeData", ...}, ...]}
class NovelsSectionData {
public:
    std::vector<std::shared_ptr<INovelsNode>> EventNodes;

    // Runs every node in order, each to its end. An empty slot is reported and passed.
    stage::Routine Run() const;

    STAGE_RECORD(NovelsSectionData) {
        STAGE_ABOUT("a section of a chapter: its nodes in play order");
        STAGE_FIELD(EventNodes, "the nodes, in play order");
    }
};

}  // namespace Novels
