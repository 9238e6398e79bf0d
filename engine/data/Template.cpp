/*
 * Turns a template document into a tree of nodes, proves it by building a scene-free shadow of it,
 * and later builds scene objects from the same nodes. Read runs ParseNode and then TemplateBuilder
 * over Shadow; Instantiate runs the same builder over SceneObject, and overloaded helpers such as
 * AddChild, Attach and FindPath hold what differs between the two trees. Within a build, BuildRoot
 * creates the objects and queues their references, and Resolve must follow it to find the targets.
 * The nodes point into the JSON that their template owns, so that document must stay unchanged as
 * long as the template lives. Reads on one thread share a list of open paths, which is how a
 * template that contains itself is caught.
 */
#include "engine/data/Template.h"

#include <algorithm>
#include <map>
#include <optional>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"
#include "engine/data/ResourcePath.h"

namespace stage {

// What a template file says about one object, checked when the file is read. Behaviour fields
// stay JSON (pointing into the template's document) and are read anew for each instance.
struct Template::Node {
    // One behaviour to create, from an entry of "Behaviours" or from a block key such as "Rect".
    struct Part {
        const ClassInfo* Class = nullptr;
        bool Enabled = true;
        bool Block = false;
        // Borrowed from the _document of the template that owns this node.
        const Json* Fields = nullptr;
        std::vector<std::string> Tokens;  // its place in the file
    };

    std::string Name;
    // Tells a written name from the default in Name: on an instance, only a written one may
    // replace the name of the nested root.
    bool HasName = false;
    bool Active = true;
    // Does the same for Active, so that an instance without the key keeps the nested root's own
    // flag.
    bool HasActive = false;
    // An unset value leaves the object's transform as it is, which on an instance is what the
    // nested template set.
    std::optional<Vec3> Position, Rotation, Scale;
    std::vector<Part> Behaviours;  // blocks first
    std::vector<Node> Children;
    // The shared ownership also keeps alive the nested document, into which the nested nodes
    // point.
    std::shared_ptr<const Template> Nested;  // an instance of another template
};

// The tree as built when the file was read: names, and behaviours with their fields read, but
// no scene objects. References are checked against it, and lint walks its behaviours.
struct Template::Shadow {
    struct Entry {
        MadeBehaviour Made;
        const ClassInfo* Class;
        std::vector<std::string> Tokens;
        // The file that declared the behaviour. A shadow also contains the objects of nested
        // templates, and Walk must tell their behaviours apart from its own.
        std::string File;
    };
    std::string Name;
    std::vector<Entry> Behaviours;
    std::vector<std::unique_ptr<Shadow>> Children;
};

// Defined here and not in the header because the unique_ptr members need Node and Shadow to be
// complete types when they are destroyed.
Template::Template() = default;
Template::~Template() = default;

namespace {

// A static inside a function is built on first use, so RegisterBlock also works from the
// initializer of a global in another source file.
std::map<std::string, std::string, std::less<>>& BlockTable() {
    static std::map<std::string, std::string, std::less<>> blocks{{"Rect", "RectTransform"}};
    return blocks;
}

// The templates being read on this thread, outermost first: a nested template that is already
// among them closes a cycle.
thread_local std::vector<std::string> loading;

// Keeps a path on the list while its template is read, and takes it off on every way out,
// including the early returns of Read. An empty path is not listed, since no "$template" could be
// matched with it.
class LoadingScope {
public:
    explicit LoadingScope(const std::string& path) : _pushed(!path.empty()) {
        if (_pushed) loading.push_back(path);
    }
    ~LoadingScope() {
        if (_pushed) loading.pop_back();
    }
    LoadingScope(const LoadingScope&) = delete;
    LoadingScope& operator=(const LoadingScope&) = delete;

private:
    bool _pushed;
};

// Lists just the classes that can be created, sorted so that a message does not depend on
// registration order.
std::string BehaviourNames(std::string_view written = {}) {
    std::vector<std::string_view> names;
    for (const ClassInfo* type : Records::All())
        if (type->CreateBehaviour) names.push_back(type->Name);
    std::sort(names.begin(), names.end());
    return ListNames(written, std::move(names));
}

// Reads the block table at each call, so the message also names blocks registered later. With
// "Rect" alone it gives "Name, Active, Transform, Rect, Behaviours, Children, $template".
std::string ObjectKeys() {
    std::string out = "Name, Active, Transform, ";
    for (const auto& [key, type] : BlockTable())
        out += key + ", ";
    return out + "Behaviours, Children, $template";
}

// Starts from the defaults so that an array of two keeps a sensible z: the position [5, 7] gives
// (5, 7, 0), and the scale [2, 2] gives (2, 2, 1). When the value cannot be read, out stays as it
// was.
void ReadVector(const Json& value, Vec3 defaults, std::optional<Vec3>& out, ReadContext& context) {
    float v[3] = {defaults.x, defaults.y, defaults.z};
    if (ReadFloats(value, v, 2, 3, "an array [x, y, z] (or [x, y]) of numbers", context))
        out = Vec3{v[0], v[1], v[2]};
}

void ParseTransform(const Json& value, Template::Node& node, ReadContext& context) {
    if (!value.is_object())
        return context.Mismatch("an object with Position, Rotation and Scale", value);
    for (auto it = value.begin(); it != value.end(); ++it) {
        // Adds the key to the place that errors report until the end of this pass of the loop.
        PointerScope scope(context, it.key());
        if (it.key() == "Position") {
            ReadVector(it.value(), {0, 0, 0}, node.Position, context);
        } else if (it.key() == "Rotation") {
            // The check comes after the narrowing to float: 1e300 is finite as a double but not as
            // a float, so it ends in the mismatch below.
            if (it.value().is_number() && std::isfinite(float(it.value().get<double>())))
                node.Rotation = Vec3{0, 0, float(it.value().get<double>())};
            else if (it.value().is_array())
                ReadVector(it.value(), {0, 0, 0}, node.Rotation, context);
            else
                context.Mismatch("degrees about z (a number), or [x, y, z] degrees", it.value());
        } else if (it.key() == "Scale") {
            ReadVector(it.value(), {1, 1, 1}, node.Scale, context);
        } else {
            context.Error(Str("unknown key \"", it.key(),
                              "\" of a Transform; it takes Position, Rotation, Scale"));
        }
    }
}

// Returns null after adding exactly one error, and the caller then skips the entry.
const ClassInfo* BehaviourClass(const Json& value, ReadContext& context) {
    if (!value.is_object()) {
        context.Mismatch("a behaviour: an object whose \"$type\" names its class", value);
        return nullptr;
    }
    auto type = value.find("$type");
    if (type == value.end()) {
        context.Error(
            Str("missing \"$type\": name the behaviour's class (one of ", BehaviourNames(), ")"));
        return nullptr;
    }
    // Opened only now, so that a missing "$type" is reported at the behaviour itself and a wrong
    // one at the key.
    PointerScope scope(context, "$type");
    if (!type->is_string()) {
        context.Mismatch("a class name (a string)", *type);
        return nullptr;
    }
    const std::string& name = type->get_ref<const std::string&>();
    const ClassInfo* info = Records::Find(name);
    if (!info) {
        context.Error(Str("unknown behaviour \"$type\" \"", name, "\"; the behaviour classes are ",
                          BehaviourNames(name)));
        return nullptr;
    }
    // Catches two cases with one message: a class that is no behaviour at all, and a behaviour
    // class that is abstract.
    if (!info->CreateBehaviour) {
        context.Error(Str("\"$type\" \"", name, "\" is not a behaviour",
                          info->IsBehaviour() ? " that can be created (it is abstract)" : "",
                          "; the behaviour classes are ", BehaviourNames(name)));
        return nullptr;
    }
    return info;
}

// The last part of the path: "Prefabs/Button" gives "Button", and a path without a slash is used
// whole.
std::string DefaultName(std::string_view path) {
    if (path.empty()) return "Template";
    size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// Gives the nested template, or null after adding an error at the "$template" key.
std::shared_ptr<const Template> LoadNested(const Json& value, ReadContext& context) {
    if (!value.is_string()) {
        context.Mismatch("the resource path of a template (a string)", value);
        return nullptr;
    }
    const std::string& path = value.get_ref<const std::string&>();
    if (std::string problem = ResourcePath::Problem(path); !problem.empty()) {
        context.Error(Str("resource path refused: ", problem));
        return nullptr;
    }
    // This must come before Assets::Load, which would start reading a template that is still being
    // read. With Main, A and B open and B naming A, the message shows "A -> B -> A"; Main is left
    // out because it is not part of the loop.
    if (auto open = std::find(loading.begin(), loading.end(), path); open != loading.end()) {
        std::string cycle;
        for (auto it = open; it != loading.end(); ++it)
            cycle += *it + " -> ";
        context.Error(Str("template cycle: ", cycle, path));
        return nullptr;
    }
    // Asked separately so that a path with no file gets a different message from a file that has
    // errors.
    if (!Assets::Find("template", path)) {
        context.Error(Str("$template \"", path, "\" names no template (no ", path, ".json under ",
                          ResourcePath::Root().generic_string(), ")"));
        return nullptr;
    }
    // Reading the nested file adds its path to the list through its own Read. The errors in that
    // file do not join this context, so one error is added here to make the outer template fail as
    // well.
    std::shared_ptr<Template> nested = Assets::Load<Template>(path);
    if (!nested)
        context.Error(Str("$template \"", path,
                          "\" does not load; its own errors are reported with its file"));
    return nested;
}

// Returns false only when the value is not an object. Other problems are added to the context and
// the rest is still read, so one pass shows as many errors as it can. The default name is the last
// part of the path for a root and "Object" for a child.
bool ParseNode(const Json& value, Template::Node& node, ReadContext& context,
               const std::string& defaultName) {
    if (!value.is_object()) {
        context.Mismatch("an object (a scene object)", value);
        return false;
    }
    node.Name = defaultName;
    // Collected apart because a block must be attached before the listed behaviours wherever its
    // key stands in the object.
    std::vector<Template::Node::Part> blocks;
    for (auto it = value.begin(); it != value.end(); ++it) {
        const std::string& key = it.key();
        const Json& entry = it.value();
        PointerScope scope(context, key);
        if (key == "Name") {
            if (!entry.is_string()) {
                context.Mismatch("a string", entry);
                continue;
            }
            node.Name = entry.get<std::string>();
            node.HasName = true;
        } else if (key == "Active") {
            if (!entry.is_boolean()) {
                context.Mismatch("a boolean (true or false)", entry);
                continue;
            }
            node.Active = entry.get<bool>();
            node.HasActive = true;
        } else if (key == "Transform") {
            ParseTransform(entry, node, context);
        } else if (key == "Behaviours") {
            if (!entry.is_array()) {
                context.Mismatch("an array of behaviours", entry);
                continue;
            }
            for (size_t i = 0; i < entry.size(); ++i) {
                PointerScope element(context, i);
                const ClassInfo* type = BehaviourClass(entry[i], context);
                if (!type) continue;
                bool enabled = true;
                // Read here and not with the other fields, because BuildNode sets the flag on the
                // new behaviour before attaching it. A value that is not a boolean adds an error
                // and leaves the flag true.
                if (auto flag = entry[i].find("Enabled"); flag != entry[i].end()) {
                    PointerScope enabledScope(context, "Enabled");
                    if (flag->is_boolean())
                        enabled = flag->get<bool>();
                    else
                        context.Mismatch("a boolean (true or false)", *flag);
                }
                // The stored address stays good because Read parses the template's own copy of the
                // document. The tokens record the full place in the file, for use when the fields
                // are read much later.
                node.Behaviours.push_back({type, enabled, false, &entry[i], context.Tokens()});
            }
        } else if (key == "Children") {
            if (!entry.is_array()) {
                context.Mismatch("an array of scene objects", entry);
                continue;
            }
            for (size_t i = 0; i < entry.size(); ++i) {
                PointerScope element(context, i);
                Template::Node child;
                if (ParseNode(entry[i], child, context, "Object"))
                    node.Children.push_back(std::move(child));
            }
        } else if (key == "$template") {
            // When this gives null the node is read on as an ordinary object, so that errors in
            // its other keys show too.
            node.Nested = LoadNested(entry, context);
        } else if (auto block = BlockTable().find(key); block != BlockTable().end()) {
            // The class is looked up when a file uses the key, so a block may be registered before
            // its class is.
            const ClassInfo* type = Records::Find(block->second);
            if (!type || !type->CreateBehaviour) {
                context.Error(Str("\"", key, "\" needs the behaviour class ", block->second,
                                  ", which is not registered"));
            } else if (!entry.is_object()) {
                context.Mismatch(Str("an object of ", block->second, " fields"), entry);
            } else {
                blocks.push_back({type, true, true, &entry, context.Tokens()});
            }
        } else {
            context.Error(
                Str("unknown key \"", key, "\" of a scene object; it takes ", ObjectKeys()));
        }
    }
    node.Behaviours.insert(node.Behaviours.begin(), blocks.begin(), blocks.end());
    return true;
}

// Follows the chain of base classes, so a reference that names a base class also finds a behaviour
// of a derived one.
bool HasTypeName(const Behaviour& behaviour, std::string_view name) {
    for (TypeId type = behaviour.Type(); type; type = type->Base)
        if (type->Name == name) return true;
    return false;
}

// What the builder does to the tree it builds, for scene objects and for the shadow.
SceneObject& AddChild(SceneObject& parent, const std::string& name) {
    return parent.GetScene().CreateObject(name, &parent);
}
// Children are held by unique_ptr so that a child's address does not change when the vector grows;
// pending references keep such addresses as their scope.
Template::Shadow& AddChild(Template::Shadow& parent, const std::string& name) {
    auto& child = parent.Children.emplace_back(std::make_unique<Template::Shadow>());
    child->Name = name;
    return *child;
}
void SetName(SceneObject& object, const std::string& name) {
    object.SetName(name);
}
void SetName(Template::Shadow& object, const std::string& name) {
    object.Name = name;
}
void SetActive(SceneObject& object, bool active) {
    object.SetActive(active);
}
// The shadow runs no behaviours, and neither its flags nor its transforms matter for checking
// fields and references, so this and ApplyTransform do nothing for it.
void SetActive(Template::Shadow&, bool) {}
void ApplyTransform(SceneObject& object, const Template::Node& node) {
    Transform& transform = object.GetTransform();
    if (node.Position) transform.SetLocalPosition(*node.Position);
    if (node.Rotation) transform.SetLocalEulerAngles(*node.Rotation);
    if (node.Scale) transform.SetLocalScale(*node.Scale);
}
void ApplyTransform(Template::Shadow&, const Template::Node&) {}
void Attach(SceneObject& object, MadeBehaviour made, const Template::Node::Part&,
            const std::string&) {
    object.Attach(std::move(made.Value));
}
// Keeps the class, place and file beside the behaviour, because WalkShadow needs them after the
// build.
void Attach(Template::Shadow& object, MadeBehaviour made, const Template::Node::Part& part,
            const std::string& file) {
    object.Behaviours.push_back({std::move(made), part.Class, part.Tokens, file});
}
std::vector<Behaviour*> BehavioursOf(SceneObject& object) {
    return object.Behaviours();
}
std::vector<Behaviour*> BehavioursOf(Template::Shadow& object) {
    std::vector<Behaviour*> out;
    for (auto& entry : object.Behaviours)
        out.push_back(entry.Made.Value.get());
    return out;
}
SceneObject* FindPath(SceneObject& scope, std::string_view path) {
    Transform* found = scope.GetTransform().Find(path);
    return found ? &found->Object() : nullptr;
}
// Takes one name per step: "Body/Target" looks for "Body" and then for "Target" below it, and an
// empty path gives the scope itself. Among siblings with the same name the first one wins, with no
// second try in the others if the rest of the path fails there.
Template::Shadow* FindPath(Template::Shadow& scope, std::string_view path) {
    Template::Shadow* current = &scope;
    while (!path.empty() && current) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        Template::Shadow* next = nullptr;
        for (auto& child : current->Children)
            if (child->Name == name) {
                next = child.get();
                break;
            }
        current = next;
    }
    return current;
}
const std::string& NameOf(SceneObject& object) {
    return object.Name();
}
const std::string& NameOf(Template::Shadow& object) {
    return object.Name;
}

}  // namespace

// Builds the objects of a template into a tree (scene objects, or the shadow), collecting the
// references each template scope declares; Resolve() then points them at their targets.
template <typename Object>
class TemplateBuilder {
public:
    explicit TemplateBuilder(std::vector<DataError>& errors) : _errors(errors) {}

    // The root is recorded before anything is built, because SetActiveFlag compares each object
    // with it.
    void BuildRoot(const Template& root, Object& object) {
        _root = &object;
        BuildTemplate(root, object);
    }
    bool RootActive() const { return _rootActive; }

    // Runs after the whole tree is built, since a reference may name an object that comes later in
    // the file. A reference that fails adds one error and the others are still tried.
    void Resolve() {
        for (Pending& pending : _pending) {
            const PendingRef& ref = pending.Ref;
            // Blames the file in which the reference was written, which may be that of a nested
            // template.
            auto fail = [&](std::string message) {
                _errors.push_back({*pending.File, ref.Pointer, std::move(message)});
            };
            Object* target = FindPath(*pending.Scope, ref.Path);
            if (!target) {
                fail(Str("$ref \"", ref.Path, "\" names no object below the template's root \"",
                         NameOf(*pending.Scope), "\""));
                continue;
            }
            if (ref.WantsObject) {
                // The shadow has no scene object to hand over, so for it the search alone is the
                // check.
                if constexpr (std::is_same_v<Object, SceneObject>) ref.Assign(target, nullptr);
                continue;
            }
            // The search takes the first behaviour that passes both the name test and Accepts. If
            // two behaviours have the wanted type name and only the second is accepted, the second
            // is chosen. The first match by name is remembered just to tell "has no such
            // behaviour" from "has one of the wrong kind" in the error.
            Behaviour* chosen = nullptr;
            Behaviour* named = nullptr;
            for (Behaviour* behaviour : BehavioursOf(*target)) {
                if (!ref.TypeName.empty() && !HasTypeName(*behaviour, ref.TypeName)) continue;
                if (!named) named = behaviour;
                if (!ref.Accepts(*behaviour)) continue;
                chosen = behaviour;
                break;
            }
            if (!chosen) {
                std::string what =
                    Str("$ref \"", ref.Path, "\" names the object \"", NameOf(*target), "\", ");
                if (ref.TypeName.empty())
                    fail(Str(what, "which has no behaviour that is a ", ref.Wanted));
                else if (!named)
                    fail(Str(what, "which has no ", ref.TypeName, " behaviour"));
                else
                    fail(Str(what, "whose ", ref.TypeName, " behaviour is not a ", ref.Wanted));
                continue;
            }
            if constexpr (std::is_same_v<Object, SceneObject>) ref.Assign(nullptr, chosen);
        }
        _pending.clear();
    }

private:
    // Scope is the root object of the template in which the reference was written. File points at
    // the name stored in that template, which must outlive the call to Resolve.
    struct Pending {
        Object* Scope;
        PendingRef Ref;
        const std::string* File;
    };

    // Receives the references met while fields are read and queues them with their scope. The
    // queue keeps no pointer to the sink, so a sink may live on the stack of BuildTemplate.
    class Sink : public RefSink {
    public:
        Sink(TemplateBuilder& builder, Object& scope, const std::string& file)
            : _builder(builder), _scope(scope), _file(file) {}
        void Add(PendingRef ref) override {
            _builder._pending.push_back({&_scope, std::move(ref), &_file});
        }
        bool WantsPointers() const override { return !std::is_same_v<Object, SceneObject>; }

    private:
        TemplateBuilder& _builder;
        Object& _scope;
        const std::string& _file;
    };

    // `object` becomes the root of `source`; its references resolve from `object`.
    void BuildTemplate(const Template& source, Object& object) {
        // Each template gets its own sink, so the paths in a nested template start at the nested
        // root and not at the outer one.
        Sink sink(*this, object, source._file);
        BuildNode(*source._root, object, sink, source._file);
    }

    // Builds one node into an object that already exists. On an instance the nested template is
    // built into that same object first, and the keys beside "$template" are then applied over it.
    void BuildNode(const Template::Node& node, Object& object, Sink& sink,
                   const std::string& file) {
        if (node.Nested) {
            BuildTemplate(*node.Nested, object);
            // A child that is an instance without a name is created as "Object" and gets its real
            // name from the nested root, so the default must not be set again here.
            if (node.HasName) SetName(object, node.Name);
        } else if (NameOf(object) != node.Name) {
            SetName(object, node.Name);
        }
        if (!node.Nested || node.HasActive) SetActiveFlag(object, node.Active);
        ApplyTransform(object, node);

        for (const Template::Node::Part& part : node.Behaviours) {
            // A block on an instance changes the nested root's block, if it has one.
            if (part.Block && node.Nested) {
                // The fields are read into the block that the nested root already has, so the
                // object does not end up with two. When there is none, the block is created below
                // like any other behaviour.
                if (void* self = FindBlock(object, *part.Class)) {
                    ReadPart(part, self, sink, file);
                    continue;
                }
            }
            // The flag and the fields are set before Attach, so the object receives a behaviour
            // that is already filled in, apart from its references. Made is moved away by Attach
            // and cannot be used after it.
            MadeBehaviour made = part.Class->CreateBehaviour();
            if (!part.Enabled) made.Value->SetEnabled(false);
            ReadPart(part, made.Self, sink, file);
            Attach(object, std::move(made), part, file);
        }
        // The children of a nested template exist by now, so those added beside "$template" come
        // after them in order.
        for (const Template::Node& child : node.Children)
            BuildNode(child, AddChild(object, child.Name), sink, file);
    }

    // The prefix makes errors point at the behaviour's place in the file, though only its own JSON
    // is read here. "Enabled" is passed along for entries of "Behaviours", where ParseNode has
    // already read it; a block has no such flag and passes no extra keys.
    void ReadPart(const Template::Node::Part& part, void* self, Sink& sink,
                  const std::string& file) {
        static constexpr std::string_view kBehaviourKeys[] = {"Enabled"};
        ReadContext context(file, _errors, &sink);
        context.SetPrefix(&part.Tokens);
        part.Class->ReadFields(self, *part.Fields, context,
                               part.Block ? std::span<const std::string_view>()
                                          : std::span<const std::string_view>(kBehaviourKeys));
    }

    // Matches the exact class, so a behaviour of a derived class does not count. The cast to void*
    // gives the address of the complete object, which can differ from the Behaviour pointer when a
    // class has several bases.
    void* FindBlock(Object& object, const ClassInfo& type) {
        for (Behaviour* behaviour : BehavioursOf(object))
            if (Records::Find(std::type_index(typeid(*behaviour))) == &type)
                return dynamic_cast<void*>(behaviour);
        return nullptr;
    }

    // The root's flag waits until every reference is resolved.
    void SetActiveFlag(Object& object, bool active) {
        // When the root is itself an instance, the same object comes here for the nested root and
        // then for the outer node. The later write wins: a nested false followed by an outer true
        // leaves the root active.
        if (&object == _root)
            _rootActive = active;
        else
            SetActive(object, active);
    }

    std::vector<DataError>& _errors;
    std::vector<Pending> _pending;
    Object* _root = nullptr;
    bool _rootActive = true;
};

std::shared_ptr<Template> Template::Read(const Json& document, std::string path, std::string file,
                                         std::vector<DataError>& errors) {
    LoadingScope scope(path);
    ReadContext context(file, errors);
    if (!document.is_object()) {
        context.Mismatch("a template: {\"$type\": \"Template\", \"Root\": {...}}", document);
        return nullptr;
    }
    auto type = document.find("$type");
    // A missing or wrong "$type" adds an error but does not stop the read, so problems further
    // down are found as well.
    if (type == document.end()) {
        context.Error("missing \"$type\": a template file starts {\"$type\": \"Template\", ...}");
    } else if (!type->is_string() || type->get_ref<const std::string&>() != "Template") {
        PointerScope typeScope(context, "$type");
        context.Mismatch("\"Template\"", *type);
    }
    for (auto it = document.begin(); it != document.end(); ++it) {
        if (it.key() == "$type" || it.key() == "$schema" || it.key() == "Root") continue;
        PointerScope keyScope(context, it.key());
        context.Error(
            Str("unknown key \"", it.key(), "\" of a template; it takes \"$type\" and \"Root\""));
    }
    if (!document.contains("Root")) {
        context.Error("missing \"Root\": the template's root object");
        return nullptr;
    }

    auto result = std::make_shared<Template>();
    result->_path = std::move(path);
    result->_file = std::move(file);
    // The copy has to be in place before ParseNode runs, because the nodes keep pointers into it
    // and not into the caller's document.
    result->_document = document;
    result->_root = std::make_unique<Node>();
    {
        PointerScope rootScope(context, "Root");
        if (!ParseNode(result->_document.at("Root"), *result->_root, context,
                       DefaultName(result->_path)))
            return nullptr;
    }

    // Build it once without a scene: every field is read and every reference checked now, so
    // that an instantiation cannot fail on the data.
    result->_shadow = std::make_unique<Shadow>();
    // Built even when parsing has already added errors, so that lint gets a tree to walk; errors
    // found now join the same list.
    TemplateBuilder<Shadow> builder(errors);
    builder.BuildRoot(*result, *result->_shadow);
    builder.Resolve();
    return result;
}

SceneObject* Template::Instantiate(Scene& scene, SceneObject* parent) const {
    std::vector<DataError> errors;
    // The tree grows under an inactive root, so no behaviour is created before every reference
    // points at its target.
    SceneObject& root = scene.CreateObject(_root->Name, parent);
    root.SetActive(false);
    TemplateBuilder<SceneObject> builder(errors);
    builder.BuildRoot(*this, root);
    builder.Resolve();
    // A failure leaves nothing behind: the partly built tree is destroyed with its root, which has
    // not been activated.
    if (!errors.empty()) {
        for (DataError& error : errors)
            ReportDataError(std::move(error));
        scene.Destroy(root);
        return nullptr;
    }
    // Activating the root is the last step, as it lets the behaviours' hooks run. A hook may
    // destroy the object, so the caller gets null when the root is no longer alive.
    root.SetActive(builder.RootActive());
    return root.IsAlive() ? &root : nullptr;
}

std::shared_ptr<Template> Template::Load(std::string_view path) {
    return Assets::Load<Template>(path);
}

SceneObject* Template::Instantiate(std::string_view path, Scene& scene, SceneObject* parent) {
    std::shared_ptr<Template> loaded = Load(path);
    return loaded ? loaded->Instantiate(scene, parent) : nullptr;
}

namespace {
// Skips behaviours from other files, since their tokens are places in those files. It still goes
// down through the objects of nested templates, because behaviours and children added beside a
// "$template" belong to this file.
void WalkShadow(const Template::Shadow& node, const std::string& file, Walker& walker) {
    for (const auto& entry : node.Behaviours) {
        if (entry.File != file) continue;
        walker.Reset(entry.Tokens);
        entry.Class->WalkFields(entry.Made.Self, walker);
    }
    for (const auto& child : node.Children)
        WalkShadow(*child, file, walker);
}
}  // namespace

// Does nothing for a template that came through Assets, whose loader drops the shadow; only the
// result of a direct Read can be walked.
void Template::Walk(Walker& walker) const {
    if (_shadow) WalkShadow(*_shadow, _file, walker);
}

// Replaces the class if the key is already registered. A template read before the call does not
// know the new key and reports it as unknown.
void Template::RegisterBlock(std::string key, std::string className) {
    BlockTable()[std::move(key)] = std::move(className);
}

// Returns a copy, ordered by key.
std::vector<std::pair<std::string, std::string>> Template::Blocks() {
    return {BlockTable().begin(), BlockTable().end()};
}

bool Template::RegisterLoader() {
    // The static makes repeated calls harmless: the registration runs once and later calls just
    // return true.
    static const bool registered = [] {
        Assets::Register<Template>(
            "template", {".json"}, [](const AssetFile& file) -> std::shared_ptr<Template> {
                std::vector<DataError> errors;
                std::string name = file.File.generic_string();
                std::shared_ptr<Template> result;
                if (std::optional<Json> document = ReadJsonFile(name, errors))
                    result = Read(*document, std::string(file.Path), name, errors);
                // A single error is enough to refuse the template, even if Read returned a tree.
                // The errors are then reported here, and whoever asked for the path gets null.
                if (errors.empty()) {
                    // The checked tree is for lint, which reads files itself; a cached
                    // template keeps no behaviours alive.
                    if (result) result->_shadow.reset();
                    return result;
                }
                for (DataError& error : errors)
                    ReportDataError(std::move(error));
                return nullptr;
            });
        return true;
    }();
    return registered;
}

}  // namespace stage
