/*
 * Exercises templates from JSON to live scene objects, using fixture files for whole trees and
 * inline JSON for single rules. The test behaviours log their creation hooks and keep what they
 * saw in them, so a test can tell what was ready before a hook ran and not merely what is set
 * afterwards. Problems reach the tests by two routes: Read fills a list passed by the caller,
 * while errors from Load and Instantiate are caught by a collector that must exist before the
 * call. Later tests take an instantiated tree further, writing its references back, cloning part
 * of it and releasing its cached assets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/data/CloneObject.h"
#include "engine/data/Record.h"
#include "engine/data/Template.h"
#include "tests/engine/data/TestBehaviours.h"
#include "tests/support/TempFolder.h"

using namespace datatest;
using stage::Json;

namespace {

// Relative, so the tests need a working directory from which it resolves. The expected error for
// the missing nested template spells this path out as well, so the two must change together.
constexpr const char* kRoot = "tests/engine/data/fixtures/content";

class TemplateTest : public testing::Test {
protected:
    void SetUp() override {
        // The loader decodes nothing and keeps just the file's path, which lets a test see which
        // file was picked: "UI/Icon" gives kRoot + "/UI/Icon.svg". generic_string keeps the
        // slashes forward on each platform.
        stage::Assets::Register<Picture>(
            "sprite", {".png", ".svg"}, [](const stage::AssetFile& file) {
                return std::make_shared<Picture>(Picture{file.File.generic_string()});
            });
        // The log outlives a single test, so entries from an earlier one would upset the counts
        // and positions checked here.
        HookLog().clear();
    }

    // Gives the position of the first matching entry. A missing entry fails the test but does not
    // stop it; the result is then the log's size, one past the last valid index, so use it for
    // comparing order and not for indexing.
    static size_t HookIndex(const std::string& entry) {
        auto found = std::find(HookLog().begin(), HookLog().end(), entry);
        EXPECT_NE(found, HookLog().end()) << entry;
        return size_t(found - HookLog().begin());
    }

    // Declared before the scene so that it is destroyed after it: the root stays in place while
    // the scene's objects are torn down.
    testsupport::ScopedResourceRoot _root{kRoot};
    stage::Scene scene;
};

// Ends each error with a newline, the last one included. No errors give "", and an expected text
// for one error must end in "\n".
std::string TemplateTexts(const std::vector<stage::DataError>& errors) {
    std::string out;
    for (const auto& error : errors)
        out += error.Text() + "\n";
    return out;
}

TEST_F(TemplateTest, ReferencesAndAssetsResolveBeforeAnyCreationHook) {
    stage::SceneObject* panel = stage::Template::Instantiate("Prefabs/Panel", scene);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->Parent(), nullptr);
    EXPECT_TRUE(panel->ActiveInHierarchy());

    auto* recorder = scene.Find("Panel/Header")->Get<Recorder>();
    ASSERT_NE(recorder, nullptr);
    // What Awake saw: a child, a sibling's behaviour with its fields already read, an asset, and
    // references inside a list, one into a nested template.
    EXPECT_TRUE(recorder->ChildSet);
    EXPECT_EQ(recorder->SiblingTextAtAwake, "hello");
    EXPECT_EQ(recorder->IconFileAtAwake, std::string(kRoot) + "/UI/Icon.svg");
    // Two out of three, because the list's last entry is null in the template.
    EXPECT_EQ(recorder->LabelsSetAtAwake, 2u);
    // The sibling's Label was created after the Recorder that read it.
    EXPECT_LT(HookIndex("Awake Recorder"), HookIndex("Awake Label hello"));

    EXPECT_EQ(recorder->Child.get(), scene.Find("Panel/Header/Icon"));
    EXPECT_EQ(recorder->SiblingLabel.get(), scene.Find("Panel/Body")->Get<Label>());
    // The entries are Body's label, the label on the nested button's caption, and a null. The null
    // keeps its place, so positions match those in the file.
    ASSERT_EQ(recorder->Labels.size(), 3u);
    EXPECT_EQ(recorder->Labels[1]->Text, "Start");
    EXPECT_FALSE(recorder->Labels[2]);
    EXPECT_FLOAT_EQ(recorder->Speed, 2);
    EXPECT_EQ(recorder->Face.Size, (stage::Vec2{32, 32}));
    // The reference keeps the path as content writes it, without root or extension, unlike the
    // file name the loader was given.
    EXPECT_EQ(recorder->Face.Image.Path(), "UI/Icon");
}

TEST_F(TemplateTest, ObjectsKeepTheirAuthoredFlagsTransformsAndBlocks) {
    stage::SceneObject* panel = stage::Template::Instantiate("Prefabs/Panel", scene);
    ASSERT_NE(panel, nullptr);

    // An inactive object waits; a disabled behaviour is created but not enabled.
    stage::SceneObject* hidden = scene.FindIncludingInactive("Panel/Hidden");
    ASSERT_NE(hidden, nullptr);
    EXPECT_FALSE(hidden->ActiveSelf());
    // Counted rather than looked up with HookIndex, which would fail the test on an absent entry.
    EXPECT_EQ(std::count(HookLog().begin(), HookLog().end(), "Awake Label hidden"), 0);
    auto* quiet = scene.Find("Panel/Quiet")->Get<Label>();
    EXPECT_FALSE(quiet->Enabled());
    EXPECT_FALSE(quiet->IsActiveAndEnabled());
    // Activation runs the held-back Awake within this call: no frame passes before its entry is
    // expected at the end of the log.
    hidden->SetActive(true);
    EXPECT_EQ(HookLog().back(), "Awake Label hidden");

    stage::Transform& header = scene.Find("Panel/Header")->GetTransform();
    EXPECT_EQ(header.LocalPosition(), (stage::Vec3{1, 2, 3}));
    EXPECT_NEAR(header.LocalEulerAngles().z, 90, 1e-3);
    EXPECT_EQ(header.LocalScale(), (stage::Vec3{2, 2, 1}));

    // The block is the first behaviour; on the nested instance it changes the nested root's
    // block, keeping what the instance does not say.
    ASSERT_FALSE(panel->Behaviours().empty());
    // The cast gives null for a behaviour of another class, so the check after it is what proves
    // that the Frame comes first.
    auto* frame = dynamic_cast<Frame*>(panel->Behaviours()[0]);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->Size, (stage::Vec2{400, 300}));
    stage::SceneObject* button = scene.Find("Panel/Button_Start");
    ASSERT_NE(button, nullptr);
    // A Frame and a Recorder. A third behaviour here would mean that the instance's block had been
    // added beside the nested root's block instead of being merged into it.
    ASSERT_EQ(button->Behaviours().size(), 2u);
    auto* buttonFrame = dynamic_cast<Frame*>(button->Behaviours()[0]);
    ASSERT_NE(buttonFrame, nullptr);
    EXPECT_EQ(buttonFrame->Size, (stage::Vec2{50, 20}));
    EXPECT_EQ(buttonFrame->Pivot, (stage::Vec2{0, 0}));
    EXPECT_EQ(button->GetTransform().LocalPosition(), (stage::Vec3{5, 0, 0}));
    // The nested template's own references start from its root.
    auto* buttonRecorder = button->Get<Recorder>();
    EXPECT_EQ(buttonRecorder->Child.get(), scene.Find("Panel/Button_Start/Caption"));
    EXPECT_EQ(buttonRecorder->SiblingTextAtAwake, "Start");
}

TEST_F(TemplateTest, TwoInstantiationsAreIndependent) {
    stage::SceneObject* first = stage::Template::Instantiate("Prefabs/Panel", scene);
    stage::SceneObject* second = stage::Template::Instantiate("Prefabs/Panel", scene);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(first, second);

    // Searching from each instance's own transform settles which copy is meant; a scene path such
    // as "Panel/Header" would not.
    auto* a = first->GetTransform().Find("Header")->Object().Get<Recorder>();
    auto* b = second->GetTransform().Find("Header")->Object().Get<Recorder>();
    EXPECT_NE(a->SiblingLabel.get(), b->SiblingLabel.get());
    EXPECT_TRUE(b->Child->GetTransform().IsChildOf(second->GetTransform()));
    EXPECT_TRUE(b->Labels[1]->Object().GetTransform().IsChildOf(second->GetTransform()));

    // One change goes through a reference and one to a value held in the record, so sharing of
    // either kind would show up in the second instance.
    a->SiblingLabel->Text = "changed";
    a->Face.Size = {1, 1};
    EXPECT_EQ(b->SiblingLabel->Text, "hello");
    EXPECT_EQ(b->Face.Size, (stage::Vec2{32, 32}));

    scene.Destroy(*first);
    EXPECT_TRUE(b->SiblingLabel);
    EXPECT_TRUE(b->Child);

    // The template itself is untouched by what its instances went through.
    stage::SceneObject* third = stage::Template::Instantiate("Prefabs/Panel", scene);
    EXPECT_EQ(third->GetTransform().Find("Body")->Object().Get<Label>()->Text, "hello");
}

TEST_F(TemplateTest, AnInactiveRootCreatesNothingUntilActivated) {
    std::vector<stage::DataError> errors;
    // The file name is just a label here, since the JSON comes from the string; it is what error
    // texts begin with. The reference to "Tag" gives no "type", so the field's own type decides
    // that the Label on that object is meant.
    auto made = stage::Template::Read(Json::parse(R"({"$type": "Template", "Root": {
        "Name": "Sleeper", "Active": false,
        "Behaviours": [{"$type": "Recorder", "Child": {"$ref": "Kid"}, "SiblingLabel": {"$ref": "Tag"}}],
        "Children": [{"Name": "Kid"}, {"Name": "Tag", "Behaviours": [{"$type": "Label"}]}]}})"),
                                      "", "inline.json", errors);
    ASSERT_EQ(TemplateTexts(errors), "");
    // "." and "" name the root, which has no Label: that reads as a mistake.
    errors.clear();
    stage::Template::Read(Json::parse(R"({"$type": "Template", "Root": {"Name": "R",
        "Behaviours": [{"$type": "Recorder", "SiblingLabel": {"$ref": "."}}]}})"),
                          "", "inline.json", errors);
    // The reference was written as "." but is reported as "": both spellings of the root end up
    // the same in the message.
    EXPECT_EQ(TemplateTexts(errors),
              "inline.json at /Root/Behaviours/0/SiblingLabel: $ref \"\" names the object \"R\", "
              "which has no behaviour that is a Label\n");

    stage::SceneObject* root = made->Instantiate(scene);
    ASSERT_NE(root, nullptr);
    EXPECT_FALSE(root->ActiveSelf());
    // The objects exist by now, yet no hook has run, not even for the Label on the child "Tag": an
    // inactive root holds back the whole tree below it.
    EXPECT_TRUE(HookLog().empty());
    root->SetActive(true);
    auto* recorder = root->Get<Recorder>();
    EXPECT_TRUE(recorder->ChildSet);
    EXPECT_EQ(recorder->Child->Name(), "Kid");
    EXPECT_EQ(recorder->SiblingLabel.get(),
              root->GetTransform().Find("Tag")->Object().Get<Label>());
}

TEST_F(TemplateTest, ReferencesAreWrittenBackAsPathsFromTheRoot) {
    stage::SceneObject* panel = stage::Template::Instantiate("Prefabs/Panel", scene);
    ASSERT_NE(panel, nullptr);
    auto* recorder = scene.Find("Panel/Header")->Get<Recorder>();

    // Paths start below the given root, so the result is "Header/Icon" and not
    // "Panel/Header/Icon". A reference to a behaviour also carries its class as "type", one to an
    // object does not, and an empty list entry is written as null to keep the others in position.
    Json written = stage::WriteJson(*recorder, {.Root = panel});
    EXPECT_EQ(written["Child"], Json::parse(R"({"$ref": "Header/Icon"})"));
    EXPECT_EQ(written["SiblingLabel"], Json::parse(R"({"$ref": "Body", "type": "Label"})"));
    EXPECT_EQ(written["Labels"], Json::parse(R"([{"$ref": "Body", "type": "Label"},
        {"$ref": "Button_Start/Caption", "type": "Label"}, null])"));
    EXPECT_EQ(written["Icon"], "UI/Icon");
    // Without a root, or outside it, a reference has no path to be written as.
    EXPECT_EQ(stage::WriteJson(*recorder)["Child"], nullptr);
    // Body is a sibling of Header, so Header's icon does not lie below it and the reference
    // becomes null.
    EXPECT_EQ(stage::WriteJson(*recorder, {.Root = scene.Find("Panel/Body")})["Child"], nullptr);
}

// Errors leaves out the final newline, which the loop adds. Where one input has several errors,
// they are separated by "\n" in the order they are reported.
struct BadTemplate {
    const char* Json;
    const char* Errors;
};

// A wrong value or unknown key is reported at the key itself, as in /Root/Behaviours/0/$type, the
// "$type" of the first behaviour. A missing key has no place of its own, so the object lacking it
// is named: /Root/Behaviours/0. At the top of the file that pointer is empty and the "at" part
// disappears. The last case shows that reading goes on after an error, since one pass reports
// both.
TEST_F(TemplateTest, EachKindOfBadTemplateIsNamedWithItsPointer) {
    const BadTemplate cases[] = {
        {R"({"$type": "Template", "Root": {"Behaviours": [{"$type": "Nope"}]}})",
         R"(T.json at /Root/Behaviours/0/$type: unknown behaviour "$type" "Nope"; the behaviour classes are Frame, Label, Recorder)"},
        {R"({"$type": "Template", "Root": {"Behaviours": [{"$type": "Portrait"}]}})",
         R"(T.json at /Root/Behaviours/0/$type: "$type" "Portrait" is not a behaviour; the behaviour classes are Frame, Label, Recorder)"},
        {R"({"$type": "Template", "Root": {"Behaviours": [{"Speed": 1}]}})",
         R"(T.json at /Root/Behaviours/0: missing "$type": name the behaviour's class (one of Frame, Label, Recorder))"},
        {R"({"$type": "Template", "Root": {"Childs": []}})",
         R"(T.json at /Root/Childs: unknown key "Childs" of a scene object; it takes Name, Active, Transform, Frame, Rect, Behaviours, Children, $template)"},
        {R"({"$type": "Template", "Root": {"Behaviours": [{"$type": "Recorder", "Child": {"$ref": "Missing/Thing"}}]}})",
         R"(T.json at /Root/Behaviours/0/Child: $ref "Missing/Thing" names no object below the template's root "Template")"},
        {R"({"$type": "Template", "Root": {"Name": "R", "Children": [{"Name": "Kid"}],
             "Behaviours": [{"$type": "Recorder", "SiblingLabel": {"$ref": "Kid", "type": "Label"}}]}})",
         R"(T.json at /Root/Behaviours/0/SiblingLabel: $ref "Kid" names the object "Kid", which has no Label behaviour)"},
        {R"({"$type": "Template", "Root": {"Name": "R", "Behaviours": [
             {"$type": "Recorder", "SiblingLabel": {"$ref": "", "type": "Recorder"}}]}})",
         R"(T.json at /Root/Behaviours/0/SiblingLabel: $ref "" names the object "R", whose Recorder behaviour is not a Label)"},
        {R"({"$type": "Template", "Root": {"Behaviours": [{"$type": "Recorder", "Child": {"$ref": 3}}]}})",
         R"(T.json at /Root/Behaviours/0/Child/$ref: expected a path of object names from the template's root (a string), found a number (3))"},
        {R"({"$type": "Template", "Root": {"Behaviours": [{"$type": "Recorder", "Speed": "fast"}]}})",
         R"(T.json at /Root/Behaviours/0/Speed: expected a number, found a string ("fast"))"},
        {R"({"$type": "Template", "Root": {"Behaviours": [{"$type": "Label", "Enabled": 1}]}})",
         R"(T.json at /Root/Behaviours/0/Enabled: expected a boolean (true or false), found a number (1))"},
        {R"({"$type": "Template", "Root": {"Transform": {"Rotation": "left"}}})",
         R"(T.json at /Root/Transform/Rotation: expected degrees about z (a number), or [x, y, z] degrees, found a string ("left"))"},
        {R"({"$type": "Template", "Root": {"Frame": {"Size": [1, 2], "Colour": 3}}})",
         R"(T.json at /Root/Frame/Colour: unknown field "Colour" of Frame; its fields are Size, Pivot)"},
        {R"({"$type": "Template", "Root": {"Children": [{"$template": "Prefabs/Nope"}]}})",
         R"(T.json at /Root/Children/0/$template: $template "Prefabs/Nope" names no template (no Prefabs/Nope.json under tests/engine/data/fixtures/content))"},
        {R"({"$type": "Template", "Root": {"Children": [{"$template": "../Prefabs/Panel"}]}})",
         R"(T.json at /Root/Children/0/$template: resource path refused: '../Prefabs/Panel' leaves the resource root through '..')"},
        {R"({"Root": {}})",
         R"(T.json: missing "$type": a template file starts {"$type": "Template", ...})"},
        {R"({"$type": "Templat", "Root": {}})",
         R"(T.json at /$type: expected "Template", found a string ("Templat"))"},
        {R"({"$type": "Template"})", R"(T.json: missing "Root": the template's root object)"},
        {R"({"$type": "Template", "Root": [], "Extra": 1})",
         "T.json at /Extra: unknown key \"Extra\" of a template; it takes \"$type\" and \"Root\"\n"
         "T.json at /Root: expected an object (a scene object), found an array"},
    };
    for (const BadTemplate& bad : cases) {
        // A fresh list for each case, compared as a whole, so a surplus error fails the test just
        // as a missing one does.
        std::vector<stage::DataError> errors;
        stage::Template::Read(Json::parse(bad.Json), "", "T.json", errors);
        EXPECT_EQ(TemplateTexts(errors), std::string(bad.Errors) + "\n") << bad.Json;
    }
}

// A nests B and B nests A again. The inner file fails first, so B's error with the full chain
// comes before A's, which only says that B does not load. The unchanged object count shows that no
// half-built tree is left in the scene.
TEST_F(TemplateTest, ACycleOfNestedTemplatesIsAnErrorNotARecursion) {
    size_t objects = scene.ObjectCount();
    stage::DataErrorCollector collector;
    EXPECT_EQ(stage::Template::Instantiate("Cycle/A", scene), nullptr);
    EXPECT_EQ(scene.ObjectCount(), objects);
    std::string file = std::string(kRoot) + "/Cycle/";
    EXPECT_EQ(collector.Joined(),
              file +
                  "B.json at /Root/Children/0/Children/0/$template: template cycle: Cycle/A -> "
                  "Cycle/B -> Cycle/A\n" +
                  file +
                  "A.json at /Root/Children/0/$template: $template \"Cycle/B\" does not "
                  "load; its own errors are reported with its file\n");
}

// Three ways to get null, told apart by what is reported: a name without a file reports nothing,
// while a refused path and malformed JSON each add an error.
TEST_F(TemplateTest, PathsThatNameNothingOrAreRefusedLoadNone) {
    size_t objects = scene.ObjectCount();
    stage::DataErrorCollector collector;
    EXPECT_EQ(stage::Template::Load("Prefabs/Nope"), nullptr);
    EXPECT_EQ(stage::Template::Instantiate("Prefabs/Nope", scene), nullptr);
    // Silence applies to asking from code; the same missing name in a file's "$template" is an
    // error, as the bad template cases show.
    EXPECT_EQ(collector.Joined(), "");

    EXPECT_EQ(stage::Template::Load("../Secret"), nullptr);
    EXPECT_EQ(collector.Joined(),
              "../Secret: Resource refused: '../Secret' leaves the resource root through '..'\n");

    EXPECT_EQ(stage::Template::Load("Broken/Malformed"), nullptr);
    // The first of the two is the refused path from above, hence index 1 for the malformed file.
    ASSERT_EQ(collector.Errors().size(), 2u);
    EXPECT_THAT(
        collector.Errors()[1].Text(),
        testing::StartsWith(std::string(kRoot) +
                            "/Broken/Malformed.json: malformed JSON: parse error at line 1"));
    EXPECT_EQ(scene.ObjectCount(), objects);

    // A load that failed is remembered: asking again reports nothing new.
    EXPECT_EQ(stage::Template::Load("Broken/Malformed"), nullptr);
    EXPECT_EQ(collector.Errors().size(), 2u);
}

}  // namespace

namespace {

// Only Header is cloned, so its Icon child lies inside the copied tree, while Body and the
// separate object lie outside it. The original is edited first, so that values copied from the
// live objects differ from those in the template.
TEST_F(TemplateTest, ACloneOfALiveTreePointsIntoItselfAndKeepsOutsideReferences) {
    stage::SceneObject* panel = stage::Template::Instantiate("Prefabs/Panel", scene);
    ASSERT_NE(panel, nullptr);
    stage::SceneObject& outside = scene.CreateObject("Outside");
    auto* original = scene.Find("Panel/Header")->Get<Recorder>();
    original->Speed = 7;
    // This entry was null in the template; it now points at a label outside the whole panel.
    original->Labels[2] = outside.AddBehaviour<Label>();
    scene.Find("Panel/Body")->Get<Label>()->Text = "edited";
    // Drops the hooks of the original panel, so that the first entry afterwards belongs to the
    // copy.
    HookLog().clear();

    stage::SceneObject& copy = stage::CloneObject(*scene.Find("Panel/Header"));
    // The copy becomes a root object, although the original sits below the panel.
    EXPECT_EQ(copy.Parent(), nullptr);
    auto* cloned = copy.Get<Recorder>();
    ASSERT_NE(cloned, nullptr);
    ASSERT_NE(cloned, original);
    // The template says 2, so 7 can only have come from the live object.
    EXPECT_FLOAT_EQ(cloned->Speed, 7);
    EXPECT_EQ(copy.GetTransform().LocalScale(), (stage::Vec3{2, 2, 1}));
    // Into the copied tree: re-pointed, and set before the copy's Awake ran.
    stage::Transform* icon = copy.GetTransform().Find("Icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(cloned->Child.get(), &icon->Object());
    EXPECT_TRUE(cloned->ChildSet);
    EXPECT_EQ(HookLog().front(), "Awake Recorder");
    // Out of it: kept.
    EXPECT_EQ(cloned->SiblingLabel.get(), original->SiblingLabel.get());
    // The copy's own Awake read this through the kept reference; the original's Awake had seen
    // "hello".
    EXPECT_EQ(cloned->SiblingTextAtAwake, "edited");
    EXPECT_EQ(cloned->Labels[2].get(), outside.Get<Label>());
}

// A scene left behind lets go of the pictures and templates only it used, once its objects are
// freed; what the scene still shows stays cached.
TEST_F(TemplateTest, AssetsOnlyALeftSceneUsedAreReleasedAfterItsFrame) {
    // The cache is shared between tests, so entries left by an earlier one must go before the
    // checks mean anything.
    stage::Assets::ClearCache();
    // Searches the list of cached paths instead of asking for the asset, since a lookup could load
    // it and make the answer true.
    auto cached = [](std::string_view kind, const std::string& path) {
        auto paths = stage::Assets::CachedPaths(kind);
        return std::find(paths.begin(), paths.end(), path) != paths.end();
    };
    stage::SceneObject* panel = stage::Template::Instantiate("Prefabs/Panel", scene);
    ASSERT_NE(panel, nullptr);
    // Without this starting point, the later checks that both entries are gone would pass even if
    // they had never been cached.
    ASSERT_TRUE(cached("sprite", "UI/Icon"));
    ASSERT_TRUE(cached("template", "Prefabs/Panel"));

    // Asked while the panel lives: the template goes (only the cache held it), its icon stays.
    stage::Assets::ReleaseUnusedAfterFrame(scene);
    scene.Frame(1.0 / 60, 1.0 / 60);
    scene.Frame(1.0 / 60, 1.0 / 60);
    EXPECT_FALSE(cached("template", "Prefabs/Panel"));
    EXPECT_TRUE(cached("sprite", "UI/Icon")) << "the panel still shows it";

    // Asked as the panel is destroyed: not in that frame, which still holds it, but the next.
    scene.Destroy(*panel);
    stage::Assets::ReleaseUnusedAfterFrame(scene);
    scene.Frame(1.0 / 60, 1.0 / 60);
    EXPECT_TRUE(cached("sprite", "UI/Icon"));
    scene.Frame(1.0 / 60, 1.0 / 60);
    EXPECT_FALSE(cached("sprite", "UI/Icon"));
}

}  // namespace
