#pragma once

// The field registry: every authored record and behaviour lists its fields once, in declaration
// order, and gets from that list its JSON reader and writer, a member-wise copy, a walk over its
// values (lint) and its JSON Schema.
//
//     struct CharaSprite {                           // CharaSprite.h
//         stage::Vec2 TextureSize;
//         EExpression Express = EExpression::Normal;
//         stage::AssetRef<stage::Sprite> Sprite;
//
//         STAGE_RECORD(CharaSprite) {
//             STAGE_ABOUT("one picture of a character, for one expression");
//             STAGE_FIELD(TextureSize, "size of the picture on screen, in reference pixels");
//             STAGE_FIELD(Express, "the expression this picture shows");
//             STAGE_FIELD(Sprite, "the picture");
//         }
//     };
//
//     STAGE_REGISTER(CharaSprite);                   // CharaSprite.cpp, once per program
//
// Descriptions. Every authored class and field says, in one line, what it means to the author
// who writes it: STAGE_ABOUT("...") in the body describes the class, and the second argument of
// STAGE_FIELD (or of `stageFields.Field(name, &member, "...")`) describes the field, with its
// unit ("seconds", "reference pixels", "0..1") and what its special values do ("0: at once",
// "-1: the panel's own", "empty: none"). `novels schema` writes them as "description", beside
// the field's type and its "default" (the value the constructor sets, written as content would
// write it), so an editor shows what a field is for, not only its kind. The one-argument
// STAGE_FIELD(Member) still compiles; a test of the game names every class and field that has
// no description. A base record's STAGE_ABOUT describes the base only: its fields' descriptions
// come with them into every derived class.
//
// Classes that can stand where an interface is expected list it after their name:
// `STAGE_RECORD(DialogueContent, IContent)`. A listed base that is itself a record lends its
// fields, which come first. Behaviours use the same macro (after STAGE_BEHAVIOUR) and can then
// be named by "$type" in templates. The macro leaves the class body in `public:`.
//
// Registering a class. STAGE_RECORD only declares the class's entry in the registry
// (`StageClass()`). Building the entry instantiates a reader, writer, copy, walk and schema for
// every field, the costly part of compiling a record, so it happens in one translation unit: the
// one with `STAGE_REGISTER(Class)`. Write it once per class at namespace scope, outside any
// function, in the .cpp named after the header (a test record: in the test .cpp that defines
// it), with the class's name as seen from there: `STAGE_REGISTER(Novels::DialogueContent)` at
// global scope, `STAGE_REGISTER(GlobalConfig::NovelsCharaData)` for a nested class, plain
// `STAGE_REGISTER(Probe)` right after a class in the anonymous namespace of a test file. It
// defines `StageClass()` and a registrar that calls it at start-up, so that "$type" names find
// the class before any content is read.
// - Every object file that includes the header holds the address of `StageClass()` (a constant:
//   no code runs for it), so a program that compiles the header in also links the registration,
//   even from a static library and even when only content names the class.
// - So forgetting STAGE_REGISTER is a link error naming the class in every program that includes
//   its header: "undefined reference to `Class::StageClass()'"; writing it twice is a multiple
//   definition. A header-only record included by a library that does not link the header's own
//   folder has its registration compiled into the lowest library that includes it.

// JSON forms: numbers and strings as themselves; an enum by name (or by number); Vec2 [x, y];
// Vec3 [x, y, z] (z may be left out); Color [r, g, b, a] in 0..1 (a may be left out) or
// "#rrggbb" / "#rrggbbaa"; a list as an array; a map as an object (enum keys by name); a record
// as an object of its fields; a polymorphic value as an object with "$type" (the simple class
// name); an asset as its resource path; a scene reference inside a template as
// {"$ref": "Path/From/Root"} or {"$ref": "Path", "type": "Text"}. null clears optional values,
// polymorphic values, assets and references.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/data/Assets.h"
#include "engine/data/DataError.h"
#include "engine/data/Json.h"

namespace stage {

class ClassInfo;
class SceneObject;
template <typename T>
struct Codec;

template <typename... T>
struct TypeList {};

// A type is a record when it declares its own STAGE_RECORD (a derived class that does not is
// not one: it would otherwise pass for its base).
template <typename T>
concept IsRecord = requires {
    typename T::StageRecordSelf;
    T::StageRecordName;
}
&&std::is_same_v<typename T::StageRecordSelf, T>;

// The simple name of a type, without namespaces: a record's own name, else the demangled name.
std::string SimpleTypeName(const std::type_info& type);
template <typename T>
std::string NameOf() {
    if constexpr (IsRecord<T>)
        return std::string(T::StageRecordName);
    else
        return SimpleTypeName(typeid(T));
}

// ---------------------------------------------------------------------------------------------
// Authoring metadata on fields.

// Base of field metadata. It has no effect at run time; lint and the schema read it.
class FieldAttribute {
public:
    virtual ~FieldAttribute() = default;
    // Adds what an editor should know to the field's schema.
    virtual void AddToSchema(Json& /*schema*/) const {}
};

// Marks a string field (or a list or map of strings) as holding resource paths of one asset kind
// ("template", "config", "sprite", ...): lint checks that each path names such a file, and the
// schema says so. An empty string is not checked.
class ResourcePathMarker : public FieldAttribute {
public:
    explicit ResourcePathMarker(std::string kind = "template") : Kind(std::move(kind)) {}
    std::string Kind;
    void AddToSchema(Json& schema) const override;
};

// ---------------------------------------------------------------------------------------------
// Reading.

// A scene reference read inside a template, resolved once the whole tree exists.
struct PendingRef {
    std::string Path;      // relative to the template's root; "" or "." is the root itself
    std::string TypeName;  // the behaviour type named by "type", or empty
    std::string Pointer;   // where it was written, for the error
    std::string Wanted;    // the field's target type, for the error
    bool WantsObject = false;
    // Whether a behaviour on the target can be held (null when an object is wanted).
    std::function<bool(Behaviour&)> Accepts;
    // Stores the target; called once, with the object or the behaviour.
    std::function<void(SceneObject*, Behaviour*)> Assign;
};

class RefSink {
public:
    virtual ~RefSink() = default;
    virtual void Add(PendingRef ref) = 0;
    // Whether references need their pointer. Building an instance of a template that was checked
    // when it was read skips the cost.
    virtual bool WantsPointers() const { return true; }
};

// The state of one read: the file, the JSON pointer of the value being read, the errors found
// so far, and where scene references go (none outside templates).
class ReadContext {
public:
    ReadContext(std::string file, std::vector<DataError>& errors, RefSink* refs = nullptr)
        : _file(std::move(file)), _errors(errors), _refs(refs) {}

    const std::string& File() const { return _file; }
    std::string Pointer() const;
    RefSink* Refs() const { return _refs; }
    void SetRefs(RefSink* refs) { _refs = refs; }

    void Error(std::string message);
    // "expected <expected>, found <what value is>"
    void Mismatch(std::string_view expected, const Json& found);
    size_t ErrorCount() const { return _errors.size(); }

    // The token must outlive its push: a key of the document being read, or a literal. Tokens
    // are escaped only when a pointer is asked for, which is rare: on an error.
    void Push(std::string_view token) { _tokens.push_back({token, 0, false}); }
    void Push(size_t index) { _tokens.push_back({{}, index, true}); }
    void Pop() { _tokens.pop_back(); }
    // The pointer as escaped tokens, to resume a read at the same place later.
    std::vector<std::string> Tokens() const;
    // Resumes at a place kept from Tokens(); `prefix` must outlive the context.
    void SetPrefix(const std::vector<std::string>* prefix) { _prefix = prefix; }

private:
    struct Token {
        std::string_view Key;
        size_t Index;
        bool IsIndex;
    };

    std::string _file;
    std::vector<DataError>& _errors;
    RefSink* _refs;
    const std::vector<std::string>* _prefix = nullptr;
    std::vector<Token> _tokens;
};

// Pushes one pointer token for the lifetime of the scope.
class PointerScope {
public:
    PointerScope(ReadContext& context, std::string_view token) : _context(context) {
        context.Push(token);
    }
    PointerScope(ReadContext& context, size_t index) : _context(context) { context.Push(index); }
    ~PointerScope() { _context.Pop(); }
    PointerScope(const PointerScope&) = delete;
    PointerScope& operator=(const PointerScope&) = delete;

private:
    ReadContext& _context;
};

// ---------------------------------------------------------------------------------------------
// Writing.

struct WriteContext {
    // Scene references below this object are written as {"$ref": path}; others as null.
    const SceneObject* Root = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Walking the values of a loaded record (lint).

class FieldInfo;

class Walker {
public:
    virtual ~Walker() = default;
    // Every record met, the outermost first, at its own pointer.
    virtual void OnRecord(const ClassInfo& /*type*/, const void* /*self*/) {}
    // Every non-empty asset reference.
    virtual void OnAsset(std::string_view /*kind*/, const std::string& /*path*/) {}
    // Every string; CurrentField() tells which field holds it.
    virtual void OnString(const std::string& /*value*/) {}

    std::string Pointer() const;
    const FieldInfo* CurrentField() const { return _fields.empty() ? nullptr : _fields.back(); }

    void Push(std::string_view token) { _tokens.push_back(EscapePointerToken(token)); }
    void Push(size_t index) { _tokens.push_back(std::to_string(index)); }
    void Pop() { _tokens.pop_back(); }
    void EnterField(const FieldInfo& field);
    void LeaveField();
    // Starts the pointer anew (a template walks each behaviour from its own place).
    void Reset(std::vector<std::string> tokens) { _tokens = std::move(tokens); }

private:
    std::vector<std::string> _tokens;
    std::vector<const FieldInfo*> _fields;
};

// ---------------------------------------------------------------------------------------------
// Re-pointing scene references (a copied tree points into itself, not into its original).

class RefRemap {
public:
    virtual ~RefRemap() = default;
    // The copy of the object or behaviour `id`, or null when it was not copied.
    virtual Entity* Find(ObjectId id) const = 0;
};

// ---------------------------------------------------------------------------------------------
// Schema export.

class SchemaBuilder {
public:
    SchemaBuilder();
    // {"$ref": "#/definitions/<record>"}, defining the record on first use.
    Json RecordRef(const ClassInfo& type);
    // A value of interface (or base record) `key`: one of the classes registered as it.
    Json PolymorphicRef(const void* key, const std::string& name);
    // A behaviour of any registered class (templates).
    Json BehaviourRef();
    // An object of one of `types`, picked by its "$type" (which `fallback`, if any, may omit).
    Json Choice(const std::vector<const ClassInfo*>& types, const ClassInfo* fallback);
    Json& Definitions() { return _definitions; }

private:
    Json _definitions;
};

// ---------------------------------------------------------------------------------------------
// Fields and classes.

class FieldOps {
public:
    virtual ~FieldOps() = default;
    virtual void Read(void* self, const Json& value, ReadContext& context) const = 0;
    virtual Json Write(const void* self, const WriteContext& context) const = 0;
    virtual void Copy(const void* from, void* to) const = 0;
    virtual void Walk(const void* self, Walker& walker) const = 0;
    virtual void Remap(void* self, const RefRemap& remap) const = 0;
    virtual Json Schema(SchemaBuilder& builder) const = 0;
};

class FieldInfo {
public:
    std::string Name;
    std::string Description;
    std::unique_ptr<FieldOps> Ops;
    std::vector<std::shared_ptr<const FieldAttribute>> Attributes;

    // The first attribute of kind A, or null.
    template <typename A>
    const A* Attribute() const {
        for (const auto& attribute : Attributes)
            if (auto* typed = dynamic_cast<const A*>(attribute.get())) return typed;
        return nullptr;
    }
};

// Returned by STAGE_FIELD so that metadata can follow:
//     STAGE_FIELD(SectionNodes, "the sections, in play order").With(
//         stage::ResourcePathMarker("config"));
class FieldBuilder {
public:
    explicit FieldBuilder(FieldInfo& field) : _field(field) {}
    template <typename A>
    FieldBuilder& With(A attribute) {
        static_assert(std::is_base_of_v<FieldAttribute, A>,
                      "field metadata derives from stage::FieldAttribute");
        _field.Attributes.push_back(std::make_shared<A>(std::move(attribute)));
        return *this;
    }
    FieldBuilder& Describe(std::string text) {
        _field.Description = std::move(text);
        return *this;
    }

private:
    FieldInfo& _field;
};

template <typename Self, typename M>
class MemberFieldOps final : public FieldOps {
public:
    explicit MemberFieldOps(M Self::*member) : _member(member) {}
    void Read(void* self, const Json& value, ReadContext& context) const override {
        Codec<M>::Read(value, static_cast<Self*>(self)->*_member, context);
    }
    Json Write(const void* self, const WriteContext& context) const override {
        return Codec<M>::Write(static_cast<const Self*>(self)->*_member, context);
    }
    void Copy(const void* from, void* to) const override {
        Codec<M>::Copy(static_cast<const Self*>(from)->*_member, static_cast<Self*>(to)->*_member);
    }
    void Walk(const void* self, Walker& walker) const override {
        Codec<M>::Walk(static_cast<const Self*>(self)->*_member, walker);
    }
    void Remap(void* self, const RefRemap& remap) const override {
        Codec<M>::Remap(static_cast<Self*>(self)->*_member, remap);
    }
    Json Schema(SchemaBuilder& builder) const override { return Codec<M>::Schema(builder); }

private:
    M Self::*_member;
};

void AssertNewField(const std::vector<FieldInfo>& fields, std::string_view owner,
                    std::string_view name);

// What STAGE_RECORD's body receives. Fields of a base record arrive here too: a pointer to a
// base's member converts to a pointer to the derived class's member.
template <typename Self>
class FieldList {
public:
    FieldList(std::vector<FieldInfo>& fields, std::string& description, std::string_view owner)
        : _fields(fields), _description(description), _owner(owner) {}

    template <typename C, typename M>
    FieldBuilder Field(std::string_view name, M C::*member, std::string_view description = {}) {
        static_assert(std::is_base_of_v<C, Self>, "STAGE_FIELD names a member of another class");
        AssertNewField(_fields, _owner, name);
        M Self::*own = member;
        FieldInfo& field = _fields.emplace_back();
        field.Name = std::string(name);
        field.Description = std::string(description);
        field.Ops = std::make_unique<MemberFieldOps<Self, M>>(own);
        return FieldBuilder(field);
    }

    // The class's own description. The bodies of its record bases run into this list too, and
    // their STAGE_ABOUT describes them, not the class being built: `Of` is the class whose body
    // the line stands in.
    template <typename Of>
    void About(std::string_view description) {
        if constexpr (std::is_same_v<Of, Self>) _description = std::string(description);
    }

private:
    std::vector<FieldInfo>& _fields;
    std::string& _description;
    std::string_view _owner;
};

// A behaviour made by its class, with the pointer its fields are read through.
struct MadeBehaviour {
    std::unique_ptr<Behaviour> Value;
    void* Self = nullptr;
};

// Everything the registry knows of one class.
class ClassInfo {
public:
    struct BaseLink {
        const void* Key;
        std::string Name;
        std::function<void*(void*)> Cast;  // from this class to the base
    };

    std::string Name;
    std::string Description;  // one line for authors (STAGE_ABOUT); empty when not written
    const void* Key = nullptr;
    std::type_index Type = typeid(void);
    std::vector<FieldInfo> Fields;
    std::vector<BaseLink> Bases;  // every class this one can stand for, transitively
    bool Abstract = false;
    // Null for abstract classes and for behaviours.
    std::shared_ptr<void> (*Create)() = nullptr;
    // Behaviours only.
    MadeBehaviour (*CreateBehaviour)() = nullptr;
    TypeId BehaviourType = nullptr;

    bool IsBehaviour() const { return BehaviourType != nullptr; }
    bool IsA(const void* key) const;
    // `self` (this class) as the base `key`; the class must be one.
    void* CastTo(const void* key, void* self) const;
    const FieldInfo* FindField(std::string_view name) const;
    // The field names as an error lists them, nearest to `written` first when there are many.
    std::string FieldNames(std::string_view written) const;

    // Reads the keys of `object` into `self`. "$type" and the `reserved` keys are skipped (the
    // caller deals with them); any other key that is not a field is an error.
    void ReadFields(void* self, const Json& object, ReadContext& context,
                    std::span<const std::string_view> reserved = {}) const;
    // Every field, in declaration order.
    Json WriteFields(const void* self, const WriteContext& context = {}) const;
    // "$type" first, then every field.
    Json WriteTyped(const void* self, const WriteContext& context = {}) const;
    void CopyFields(const void* from, void* to) const;
    void WalkFields(const void* self, Walker& walker) const;
    void RemapFields(void* self, const RefRemap& remap) const;
    // The record's schema: an object of its fields, "$type" allowed, with the class's and each
    // field's description and each field's default (when the class can be made on its own).
    Json Schema(SchemaBuilder& builder) const;
    // The value of every field as a new instance holds it; null when the class cannot be made
    // (abstract, or no default constructor).
    Json Defaults() const;
};

// The registry of record and behaviour classes by simple name.
class Records {
public:
    // What is known of T, built (once) by its STAGE_REGISTER. Cheap to instantiate: a call of
    // the class's declared StageClass().
    template <typename T>
    static const ClassInfo& Of() {
        static_assert(IsRecord<T>, "this class must declare its own STAGE_RECORD");
        return T::StageClass();
    }

    static const ClassInfo* Find(std::string_view name);
    static const ClassInfo* Find(std::type_index type);
    // The class of a polymorphic object (its most-derived type), with the object's address as
    // that class; null class when the type is not registered.
    template <typename T>
    static std::pair<const ClassInfo*, const void*> Dynamic(const T& object);
    // Every registered class, in registration order.
    static std::vector<const ClassInfo*> All();
    // The concrete classes that can stand for `key`.
    static std::vector<const ClassInfo*> Implementing(const void* key);

    // Builds T's entry from its field list and adds it; for STAGE_REGISTER only, which calls it
    // once. Instantiates the codec of every field of T and of its record bases.
    template <typename T>
    static const ClassInfo& Build();

private:
    template <typename T, typename... Bases>
    static void AddBases(ClassInfo& info, FieldList<T>& fields, TypeList<Bases...>);
    template <typename T, typename B>
    static void AddBase(ClassInfo& info, FieldList<T>& fields);
    template <typename T, typename B>
    static void DescribeWithBases(FieldList<T>& fields);
    template <typename T>
    static void RegisterConfigLoader();
    static const ClassInfo& Add(std::unique_ptr<ClassInfo> info);
};

// Defined by STAGE_REGISTER: asks for its class's entry during static initialisation, which
// builds and adds it. The entry itself is built on first use (a function-local static), so a
// registrar that runs before its base's, or code that runs before any, still finds it whole.
class ClassRegistrar {
public:
    explicit ClassRegistrar(const ClassInfo& (*stageClass)()) { stageClass(); }
};

// ---------------------------------------------------------------------------------------------
// Reading and writing whole values.

// Reads `json` into `value` (a record keeps its defaults for missing keys). Errors name `file`.
template <typename T>
std::vector<DataError> ReadJson(const Json& json, T& value, std::string file = "(json)") {
    std::vector<DataError> errors;
    ReadContext context(std::move(file), errors);
    Codec<T>::Read(json, value, context);
    return errors;
}

template <typename T>
Json WriteJson(const T& value, const WriteContext& context = {}) {
    return Codec<T>::Write(value, context);
}

// A member-wise copy of `from` into `to`: polymorphic values are copied deeply, so the copy
// shares nothing mutable with the original; scene references and assets are shared.
template <typename T>
void CopyFields(const T& from, T& to) {
    Codec<T>::Copy(from, to);
}

// An independent copy of a record of class T or of a class derived from it.
template <typename T>
std::shared_ptr<T> Clone(const T& original);

}  // namespace stage

// Declares a record or behaviour class and opens the body that lists its fields. Its registry
// entry and registrar are declared here and defined by STAGE_REGISTER (see the top of this file).
// The anchor is constant data kept in every object file ([[gnu::used]]) so that the linker must
// find the definition: it is what makes a missing STAGE_REGISTER a link error, and what pulls the
// registration out of a static library.
#define STAGE_RECORD(Self, ...)                                                         \
public:                                                                                 \
    using StageRecordSelf = Self;                                                       \
    using StageRecordBases = ::stage::TypeList<__VA_ARGS__>;                            \
    static constexpr std::string_view StageRecordName = #Self;                          \
    static const ::stage::ClassInfo& StageClass();                                      \
    static const ::stage::ClassRegistrar StageClassRegistrar;                           \
    [[gnu::used]] inline static const ::stage::ClassInfo& (*const StageClassAnchor)() = \
        &Self::StageClass;                                                              \
    template <typename StageFieldsT>                                                    \
    static void StageDescribe([[maybe_unused]] StageFieldsT& stageFields)

// Registers a class that declares STAGE_RECORD: once per program, at namespace scope, in the
// class's own .cpp. `Class` is its name as seen from where the macro stands (qualified as
// needed). The registrar is written `ClassRegistrar const Class::...` so that a `Class` written
// with a leading "::" is not read as a member of ClassRegistrar.
#define STAGE_REGISTER(Class)                                                     \
    auto Class::StageClass()->const ::stage::ClassInfo& {                         \
        static const ::stage::ClassInfo& info = ::stage::Records::Build<Class>(); \
        return info;                                                              \
    }                                                                             \
    ::stage::ClassRegistrar const Class::StageClassRegistrar {                    \
        &Class::StageClass                                                        \
    }

// One field, by member name; the JSON key is the member's name. The optional second argument is
// its one-line description: STAGE_FIELD(FadeTime, "seconds the fade to black takes").
#define STAGE_FIELD(Member, ...) \
    stageFields.Field(#Member, &StageRecordSelf::Member __VA_OPT__(, ) __VA_ARGS__)

// The one-line description of the class whose STAGE_RECORD body it stands in.
#define STAGE_ABOUT(Text) stageFields.template About<StageRecordSelf>(Text)

#include "engine/data/Codecs.h"
#include "engine/data/RecordImpl.h"
