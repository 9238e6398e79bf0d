/*
 * Runs a section as a chain of routines: the section awaits each node in turn, and a command node
 * awaits the command it holds. Empty slots are logged and passed, so one gap does not stop the
 * story.
 */
#include "story/NovelsSectionData.h"

#include "engine/core/Log.h"
#include "game/Transcript.h"

STAGE_REGISTER(Novels::SetNodeData);
STAGE_REGISTER(Novels::NovelsSectionData);

namespace Novels {

stage::Routine SetNodeData::Run() const {
    if (!SetData) {
        stage::Log::Error("A command node holds no command (SetData is empty); it is passed");
        co_return;
    }
    // Held while it runs, as the node is.
    std::shared_ptr<INovelsSet> command = SetData;
    // Noted before the command starts, so the transcript has it even while the command is still
    // waiting.
    Transcript::Command(*command);
    co_await command->Run();
}

stage::Routine NovelsSectionData::Run() const {
    for (size_t i = 0; i < EventNodes.size(); ++i) {
        const std::shared_ptr<INovelsNode>& node = EventNodes[i];
        if (!node) {
            stage::Log::Error(
                stage::Str("Story section: node slot ", i, " is empty; it is passed"));
            continue;
        }
        co_await node->Run();
    }
}

}  // namespace Novels
