// What the field registry costs over the work it cannot avoid. Each pair runs the same job two
// ways in one process; compare the times as ratios:
//   ReadSection / ParseSection          reading records from JSON against parsing the JSON alone
//   InstantiateTemplate / BuildByHand   a template against the same tree built in code
//   CloneSection / CopySectionByHand    the registry's deep copy against a hand-written one

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/data/Config.h"
#include "engine/data/Record.h"
#include "engine/data/Template.h"

namespace {

// Node holds its contents through this base, so a copy by hand needs a virtual call to reach the
// concrete type.
class IContent {
public:
    virtual ~IContent() = default;
    virtual std::shared_ptr<IContent> CopyByHand() const = 0;
};

enum class EMood { Normal, Cry, Angry };
STAGE_ENUM(EMood, Normal, Cry, Angry)

class Line : public IContent {
public:
    std::string Str;
    std::string Speaker;
    EMood Mood = EMood::Normal;
    float Wait = 0;
    bool NeedClick = true;
    // The copy constructor takes in every member, so a new one is copied here without further
    // work, whereas the field list below names each field.
    std::shared_ptr<IContent> CopyByHand() const override { return std::make_shared<Line>(*this); }
    STAGE_RECORD(Line, IContent) {
        STAGE_FIELD(Str);
        STAGE_FIELD(Speaker);
        STAGE_FIELD(Mood);
        STAGE_FIELD(Wait);
        STAGE_FIELD(NeedClick);
    }
};
STAGE_REGISTER(Line);

struct Node {
    // Copying a Node copies these pointers, not what they point to: both nodes would then share
    // the same contents.
    std::vector<std::shared_ptr<IContent>> Contents;
    STAGE_RECORD(Node) { STAGE_FIELD(Contents); }
};
STAGE_REGISTER(Node);

struct Section {
    std::vector<Node> Nodes;
    STAGE_RECORD(Section) { STAGE_FIELD(Nodes); }
};
STAGE_REGISTER(Section);

class Mover : public stage::Behaviour {
    STAGE_BEHAVIOUR(Mover, stage::Behaviour)
public:
    float Speed = 1;
    stage::Vec2 Direction;
    // In the template this is written as a "$ref" holding an object's name; code assigns the
    // object's address.
    stage::Ref<stage::SceneObject> Target;
    STAGE_RECORD(Mover) {
        STAGE_FIELD(Speed);
        STAGE_FIELD(Direction);
        STAGE_FIELD(Target);
    }
};
STAGE_REGISTER(Mover);

// A section of 40 nodes of 5 lines each.
std::string SectionText() {
    // 40 nodes of 5 give 200 Line records. Every field but Str has a value other than its default,
    // so a read has to set each one.
    stage::Json nodes = stage::Json::array();
    for (int n = 0; n < 40; ++n) {
        stage::Json contents = stage::Json::array();
        for (int c = 0; c < 5; ++c)
            contents.push_back(
                {{"$type", "Line"},
                 {"Str", "A line of dialogue, long enough to be typed out " + std::to_string(c)},
                 {"Speaker", "Hero"},
                 {"Mood", "Cry"},
                 {"Wait", 0.5},
                 {"NeedClick", false}});
        nodes.push_back({{"Contents", contents}});
    }
    // Handed out as text, so that ParseSection and ReadSection start from the same string and both
    // pay for the parsing.
    return stage::Json{{"$type", "Section"}, {"Nodes", nodes}}.dump();
}

// A root with 10 children of 4 objects each, every object with a Mover aimed at its parent.
stage::Json TemplateDocument() {
    // One root, 10 children and 40 leaves make 51 objects, with 40 Movers, all on the leaves.
    // BuildByHand must make the same tree, or the comparison loses its meaning.
    stage::Json children = stage::Json::array();
    for (int i = 0; i < 10; ++i) {
        stage::Json leaves = stage::Json::array();
        // Leaf names repeat under each child (Leaf0 occurs ten times), but child names are unique,
        // so a "$ref" to Child3 can mean one object only.
        for (int j = 0; j < 4; ++j)
            leaves.push_back({{"Name", "Leaf" + std::to_string(j)},
                              {"Behaviours",
                               {{{"$type", "Mover"},
                                 {"Speed", 2},
                                 {"Direction", {1, 0}},
                                 {"Target", {{"$ref", "Child" + std::to_string(i)}}}}}}});
        children.push_back({{"Name", "Child" + std::to_string(i)},
                            {"Transform", {{"Position", {i, 0, 0}}}},
                            {"Children", leaves}});
    }
    return {{"$type", "Template"}, {"Root", {{"Name", "Root"}, {"Children", children}}}};
}

void ParseSection(benchmark::State& state) {
    // Built once before the loop, so composing the text is not timed.
    std::string text = SectionText();
    for (auto _ : state)
        benchmark::DoNotOptimize(stage::Json::parse(text));
}
BENCHMARK(ParseSection);

void ReadSection(benchmark::State& state) {
    std::string text = SectionText();
    for (auto _ : state) {
        // A fresh list for each pass, so errors from one read cannot pile up in the next.
        std::vector<stage::DataError> errors;
        benchmark::DoNotOptimize(stage::ConfigAssets::Parse<Section>(text, "bench", errors));
    }
}
BENCHMARK(ReadSection);

void CopySectionByHand(benchmark::State& state) {
    std::vector<stage::DataError> errors;
    // Parsed before the loop: only the copying is timed, here and in CloneSection.
    auto section = stage::ConfigAssets::Parse<Section>(SectionText(), "bench", errors);
    for (auto _ : state) {
        // Lives for one iteration, so freeing the copy is timed as well, as it is for the
        // temporary that Clone returns.
        Section copy;
        for (const Node& node : section->Nodes) {
            // The reference stays valid because Nodes does not grow again until this node's
            // contents are filled.
            Node& copied = copy.Nodes.emplace_back();
            for (const auto& content : node.Contents)
                copied.Contents.push_back(content->CopyByHand());
        }
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(CopySectionByHand);

void CloneSection(benchmark::State& state) {
    std::vector<stage::DataError> errors;
    auto section = stage::ConfigAssets::Parse<Section>(SectionText(), "bench", errors);
    for (auto _ : state)
        benchmark::DoNotOptimize(stage::Clone(*section));
}
BENCHMARK(CloneSection);

void BuildByHand(benchmark::State& state) {
    stage::Scene scene;
    for (auto _ : state) {
        stage::SceneObject& root = scene.CreateObject("Root");
        for (int i = 0; i < 10; ++i) {
            // Passing the root as parent does what nesting under "Children" does in the template.
            stage::SceneObject& child = scene.CreateObject("Child" + std::to_string(i), &root);
            // The same offset as in the template: child 3 sits at {3, 0, 0}.
            child.GetTransform().SetLocalPosition({float(i), 0, 0});
            for (int j = 0; j < 4; ++j) {
                stage::SceneObject& leaf = scene.CreateObject("Leaf" + std::to_string(j), &child);
                auto& mover = leaf.AddBehaviour<Mover>();
                mover.Speed = 2;
                mover.Direction = {1, 0};
                // The parent is at hand here, so no lookup by name is needed; the template gives
                // it as a "$ref" to "Child" plus the index.
                mover.Target = &child;
            }
        }
        // Removes the tree before the next pass builds another, so the scene does not gain 51
        // objects an iteration. The removal and the zero-length frame are timed here and in
        // InstantiateTemplate alike, so both sides carry them.
        scene.Destroy(root);
        scene.Frame(0);
    }
}
BENCHMARK(BuildByHand);

void InstantiateTemplate(benchmark::State& state) {
    std::vector<stage::DataError> errors;
    // The document is read once, outside the loop. The figure is therefore the cost of making
    // objects from a template already read, without that of reading its JSON.
    auto made = stage::Template::Read(TemplateDocument(), "", "bench", errors);
    stage::Scene scene;
    for (auto _ : state) {
        // Instantiate returns the root of the new tree, and destroying that root is all the
        // cleanup each pass does.
        stage::SceneObject* root = made->Instantiate(scene);
        scene.Destroy(*root);
        scene.Frame(0);
    }
}
BENCHMARK(InstantiateTemplate);

}  // namespace

// Supplies main and runs the registered benchmarks. It reports plain times, so the ratios of the
// pairs are left to the reader.
BENCHMARK_MAIN();
