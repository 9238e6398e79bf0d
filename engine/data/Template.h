#pragma once

// Object templates: authored trees of scene objects, instantiated as new trees.
//
//     {"$type": "Template",
//      "Root": {
//        "Name": "Panel", "Active": true,
//        "Transform": {"Position": [0, 0, 0], "Rotation": 90, "Scale": [1, 1, 1]},
//        "Rect": {"Size": [400, 100]},
//        "Behaviours": [{"$type": "Mover", "Enabled": true, "Speed": 2,
//                        "Target": {"$ref": "Body/Target"}}],
//        "Children": [{"Name": "Body", ...},
//                     {"$template": "Prefabs/Button", "Name": "Button_Start"}]}}
//
// Every key of an object is optional. "Rotation" is degrees about z, or [x, y, z] degrees.
// "Rect" (and any block registered with RegisterBlock) is the fields of a behaviour class (the
// UI's RectTransform) attached before the others. "Enabled" on a behaviour is its own enabled
// flag. A child with "$template" is an instance of another template: its root, renamed, moved,
// activated, given more behaviours or children, or a changed "Rect" by the keys beside it.
// "$ref" paths are names from the root of the template where the reference is written ("" or "."
// for the root); they are resolved once the whole tree exists, before any creation hook runs.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/Assets.h"
#include "engine/data/DataError.h"
#include "engine/data/Json.h"

namespace stage {

class Scene;
class SceneObject;
class Walker;

class Template {
public:
    static constexpr std::string_view AssetKind = "template";

    Template();
    ~Template();
    Template(const Template&) = delete;
    Template& operator=(const Template&) = delete;

    // The template at a resource path, read once; null (with the errors reported) when there is
    // none or it has any error: the game never builds half of a template.
    static std::shared_ptr<Template> Load(std::string_view path);
    // Loads and instantiates; null, creating nothing, when the path loads no template.
    static SceneObject* Instantiate(std::string_view path, Scene& scene,
                                    SceneObject* parent = nullptr);

    // Reads a template document. `path` is its resource path (for nested cycles; may be empty),
    // `file` names it in errors. Errors are added to `errors`; the result holds what could be
    // read, for lint to walk, and may be instantiated only when no error was added. Null when the
    // document has no root object at all.
    static std::shared_ptr<Template> Read(const Json& document, std::string path, std::string file,
                                          std::vector<DataError>& errors);

    // Builds a new tree at the scene root (or as the last child of `parent`) with the authored
    // active flags. References are resolved before any behaviour is created; when this returns,
    // the active behaviours have run their creation and enabled hooks.
    SceneObject* Instantiate(Scene& scene, SceneObject* parent = nullptr) const;

    const std::string& Path() const { return _path; }
    const std::string& File() const { return _file; }

    // Walks the fields of the behaviours this template's own file declares, as read when the
    // template was loaded, each from its pointer in the file.
    void Walk(Walker& walker) const;

    // An object key that stands for the fields of a behaviour class attached before the others
    // ("Rect" is the UI's "RectTransform").
    static void RegisterBlock(std::string key, std::string className);
    // Every block key with its class name.
    static std::vector<std::pair<std::string, std::string>> Blocks();

    // Hooks the template loader into Assets; run by the variable below in every program that
    // includes this header.
    static bool RegisterLoader();

    // What a file says about one object, and the tree checked when it was read (Template.cpp).
    struct Node;
    struct Shadow;

private:
    template <typename Object>
    friend class TemplateBuilder;

    std::string _path;
    std::string _file;
    Json _document;  // the nodes point into it
    std::unique_ptr<Node> _root;
    std::unique_ptr<Shadow> _shadow;  // the tree as built when read, for Walk
};

inline const bool kTemplateLoaderRegistered = Template::RegisterLoader();

}  // namespace stage
