#include "foundation/RequireInstance.h"

#include <set>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/data/Record.h"

namespace MissingInstance {

namespace {

using Reported = std::set<std::pair<std::string, std::string>>;

// What a scene has reported missing. It lives with the scene, so a new run (or a test's new
// world) reports afresh; it takes no part in the frame.
class SceneReports : public stage::System {
public:
    void OnPhase(stage::FramePhase) override {}
    Reported Pairs;
};

Reported& ReportedHere() {
    stage::Scene* scene = stage::Scene::Current();
    if (!scene) {
        static Reported withoutScene;
        return withoutScene;
    }
    SceneReports* reports = scene->GetSystem<SceneReports>();
    if (!reports) reports = &scene->AddSystem<SceneReports>();
    return reports->Pairs;
}

}  // namespace

void Report(std::string_view missing, std::string_view asker) {
    Reported& reported = ReportedHere();
    if (!reported.emplace(std::string(missing), std::string(asker)).second) return;
    stage::Log::Error(stage::Str(asker, " needs the ", missing,
                                 " and there is none: it goes on without it (said once per run)"));
}

void Report(const std::type_info& missing, std::string_view asker) {
    Report(stage::SimpleTypeName(missing), asker);
}

}  // namespace MissingInstance
