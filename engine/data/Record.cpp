/*
 * Moves values between C++ records and JSON, driven by the field list of each registered class.
 * Entries arrive through Records::Add into one shared registry; a read then finds its class by
 * name or type and runs the Ops of one field after another, and writing, copying, walking and
 * schema export go through the same list. A ReadContext travels down a read and collects errors
 * with the JSON pointer of the value at fault, so helpers report and return, and one read can list
 * several mistakes. Scene references are queued in the context's RefSink for later resolving. For
 * schemas, ClassInfo::Schema and SchemaBuilder call each other and share definitions by name.
 */
#include "engine/data/Record.h"

#include <cxxabi.h>
#include <charconv>
#include <map>

#include "engine/data/ResourcePath.h"

namespace stage {

// ---------------------------------------------------------------------------------------------
// Names.

std::string SimpleTypeName(const std::type_info& type) {
    // __cxa_demangle allocates its result with malloc, so the buffer must go back through
    // std::free after the text is copied. If it fails, the mangled name is used and freeing the
    // null pointer does nothing.
    int status = 0;
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : type.name();
    std::free(demangled);
    // The part after the last "::" outside template arguments.
    size_t start = 0;
    // Depth counts open template brackets, so for "stage::AssetRef<stage::Sprite>" the "::" at
    // index 5 sets start to 7 and the one inside the brackets is passed over, giving
    // "AssetRef<stage::Sprite>".
    int depth = 0;
    // Written as i + 1 < size, not i < size - 1, because the body looks one character ahead and
    // size - 1 would wrap round for an empty name.
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        if (name[i] == '>') --depth;
        if (depth == 0 && name[i] == ':' && name[i + 1] == ':') start = i + 2;
    }
    return name.substr(start);
}

void ResourcePathMarker::AddToSchema(Json& schema) const {
    schema["x-asset-kind"] = Kind;
    // A description already present wins: ClassInfo::Schema writes the field's own text before it
    // runs the attributes, and this generic one must not replace it.
    if (!schema.contains("description")) schema["description"] = Str("resource path of a ", Kind);
}

// FieldList::Field calls this before it appends, so the new name is compared with the earlier
// fields alone. Base fields go into the same list, which is how a clash with a base is caught.
void AssertNewField(const std::vector<FieldInfo>& fields, std::string_view owner,
                    std::string_view name) {
    for (const FieldInfo& field : fields)
        STAGE_ASSERT(field.Name != name, "STAGE_RECORD of ", owner, " lists the field ", name,
                     " twice (or a base record has a field of the same name)");
}

// ---------------------------------------------------------------------------------------------
// Contexts.

namespace {
// The tokens must already be escaped, since they are joined as they are: {"Nodes", "0"} gives
// "/Nodes/0". No tokens give the empty string, which in JSON Pointer means the whole document.
std::string JoinPointer(const std::vector<std::string>& tokens) {
    std::string out;
    for (const std::string& token : tokens) {
        out += '/';
        out += token;
    }
    return out;
}
}  // namespace

std::vector<std::string> ReadContext::Tokens() const {
    std::vector<std::string> out;
    // The prefix came from an earlier Tokens() call and is escaped already. Escaping it again
    // would spoil it: "a~1b" would turn into "a~01b".
    if (_prefix) out = *_prefix;
    for (const Token& token : _tokens)
        out.push_back(token.IsIndex ? std::to_string(token.Index) : EscapePointerToken(token.Key));
    return out;
}

std::string ReadContext::Pointer() const {
    return JoinPointer(Tokens());
}

// The pointer is taken at the moment of the call, so the PointerScope of the value at fault must
// still be open.
void ReadContext::Error(std::string message) {
    _errors.push_back({_file, Pointer(), std::move(message)});
}

void ReadContext::Mismatch(std::string_view expected, const Json& found) {
    Error(Str("expected ", expected, ", found ", DescribeJson(found)));
}

std::string Walker::Pointer() const {
    return JoinPointer(_tokens);
}

// Keeps the field's address, not a copy, for CurrentField(), so the FieldInfo must stay in place
// until LeaveField. The two stacks grow and shrink together here; a caller must pair the two calls
// and pop its own tokens in between.
void Walker::EnterField(const FieldInfo& field) {
    _fields.push_back(&field);
    Push(field.Name);
}

void Walker::LeaveField() {
    _fields.pop_back();
    Pop();
}

// ---------------------------------------------------------------------------------------------
// The registry.

namespace {

// Classes owns the entries and the two maps point into them. Growing the vector moves the
// unique_ptrs, not the ClassInfo objects, so those pointers and the references handed out by Add
// stay valid.
struct ClassRegistry {
    std::vector<std::unique_ptr<ClassInfo>> Classes;
    // std::less<> lets Find search with a string_view without building a std::string.
    std::map<std::string, const ClassInfo*, std::less<>> ByName;
    std::map<std::type_index, const ClassInfo*> ByType;
};

// A function-local static is built on first use. Registrars in other source files run during
// static initialisation in no fixed order, and a plain global might not exist yet when the first
// one calls Add.
ClassRegistry& GetRegistry() {
    static ClassRegistry registry;
    return registry;
}

}  // namespace

// Takes ownership and returns a reference that lives as long as the registry. Names carry no
// namespace, so two classes called Probe in different namespaces collide here.
const ClassInfo& Records::Add(std::unique_ptr<ClassInfo> info) {
    ClassRegistry& registry = GetRegistry();
    auto existing = registry.ByName.find(info->Name);
    STAGE_ASSERT(existing == registry.ByName.end(), "two classes are registered under the name ",
                 info->Name, ": \"$type\" names a class by its simple name, so rename one");
    // The reference and both map entries must be taken before the move into Classes, which leaves
    // info null.
    const ClassInfo& added = *info;
    registry.ByName.emplace(info->Name, info.get());
    registry.ByType.emplace(info->Type, info.get());
    registry.Classes.push_back(std::move(info));
    return added;
}

// Returns null for an unknown name; the match is exact, including case.
const ClassInfo* Records::Find(std::string_view name) {
    ClassRegistry& registry = GetRegistry();
    auto found = registry.ByName.find(name);
    return found == registry.ByName.end() ? nullptr : found->second;
}

const ClassInfo* Records::Find(std::type_index type) {
    ClassRegistry& registry = GetRegistry();
    auto found = registry.ByType.find(type);
    return found == registry.ByType.end() ? nullptr : found->second;
}

std::vector<const ClassInfo*> Records::All() {
    std::vector<const ClassInfo*> out;
    for (const auto& info : GetRegistry().Classes)
        out.push_back(info.get());
    return out;
}

// Classes with neither factory, such as abstract ones, are left out, because callers want classes
// they can make. Behaviours do come through, so a caller that wants plain values has to filter
// them, as PolymorphicRef does.
std::vector<const ClassInfo*> Records::Implementing(const void* key) {
    std::vector<const ClassInfo*> out;
    for (const auto& info : GetRegistry().Classes)
        if ((info->Create || info->CreateBehaviour) && info->IsA(key)) out.push_back(info.get());
    return out;
}

// ---------------------------------------------------------------------------------------------
// Classes.

bool ClassInfo::IsA(const void* key) const {
    // Bases holds the indirect bases too, so one pass over it is enough and no base needs to be
    // searched in turn.
    if (key == Key) return true;
    for (const BaseLink& base : Bases)
        if (base.Key == key) return true;
    return false;
}

// The address may change on the way: with several bases, a base part can lie at an offset inside
// the object. Each link therefore brings its own Cast, and self must point at exactly this class,
// since the void pointer carries no type to check.
void* ClassInfo::CastTo(const void* key, void* self) const {
    if (key == Key) return self;
    for (const BaseLink& base : Bases)
        if (base.Key == key) return base.Cast(self);
    STAGE_ASSERT(false, "CastTo: ", Name, " is not registered as that base");
    return nullptr;
}

const FieldInfo* ClassInfo::FindField(std::string_view name) const {
    for (const FieldInfo& field : Fields)
        if (field.Name == name) return &field;
    return nullptr;
}

// Names go in as declared; ListNames gets the misspelt key as well, so that it can put the nearest
// ones first.
std::string ClassInfo::FieldNames(std::string_view written) const {
    std::vector<std::string_view> names;
    for (const FieldInfo& field : Fields)
        names.push_back(field.Name);
    return ListNames(written, std::move(names));
}

namespace {

// Where content named each path of a resource-path field, for the message of one that later
// loads nothing.
void NoteNamedPaths(std::string_view kind, const Json& value, ReadContext& context) {
    // With no file name there is no place worth recording, as for JSON built in memory.
    if (context.File().empty()) return;
    if (value.is_string()) {
        const std::string& path = value.get_ref<const std::string&>();
        // The first place that names a path is the one kept. Testing this before the rest also
        // avoids building a pointer for paths that are already known. A malformed path is passed
        // over without an error here.
        if (!path.empty() && !Assets::KnowsWhereNamed(kind, path) &&
            ResourcePath::Problem(path).empty())
            Assets::NoteNamedAt(kind, path, context.File(), context.Pointer());
    } else if (value.is_array()) {
        // Each level pushes its own token, so the second string of a list field Nodes is noted at
        // a pointer ending in "/Nodes/1".
        for (size_t i = 0; i < value.size(); ++i) {
            PointerScope scope(context, i);
            NoteNamedPaths(kind, value[i], context);
        }
    } else if (value.is_object()) {
        // For a map the values are taken as paths; the keys serve only as pointer tokens.
        for (auto it = value.begin(); it != value.end(); ++it) {
            PointerScope scope(context, it.key());
            NoteNamedPaths(kind, it.value(), context);
        }
    }
}

}  // namespace

// Goes through the keys of the JSON, not the fields of the class, so a member whose key is missing
// keeps the value it had. Errors go into the context and the loop carries on, which means self may
// be partly filled when errors were found.
void ClassInfo::ReadFields(void* self, const Json& object, ReadContext& context,
                           std::span<const std::string_view> reserved) const {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        if (key == "$type") continue;
        if (std::find(reserved.begin(), reserved.end(), key) != reserved.end()) continue;
        // Opened before the lookup, so that an unknown key is reported at its own pointer and not
        // at the enclosing object.
        PointerScope scope(context, key);
        const FieldInfo* field = FindField(key);
        if (!field) {
            if (Fields.empty())
                context.Error(Str("unknown field \"", key, "\": ", Name, " has no fields"));
            else
                context.Error(Str("unknown field \"", key, "\" of ", Name, "; its fields are ",
                                  FieldNames(key)));
            continue;
        }
        field->Ops->Read(self, it.value(), context);
        // Marked fields are plain strings to their codec, so the place where a path was named has
        // to be noted here. The walk uses the JSON value, which still has the pointer structure
        // the member lacks.
        if (const auto* marker = field->Attribute<ResourcePathMarker>())
            NoteNamedPaths(marker->Kind, it.value(), context);
    }
}

Json ClassInfo::WriteFields(const void* self, const WriteContext& context) const {
    Json out = Json::object();
    for (const FieldInfo& field : Fields)
        out[field.Name] = field.Ops->Write(self, context);
    return out;
}

Json ClassInfo::WriteTyped(const void* self, const WriteContext& context) const {
    // A braced list of pairs that start with a string becomes a JSON object, so out is {"$type":
    // Name} before the fields are added.
    Json out = {{"$type", Name}};
    for (const FieldInfo& field : Fields)
        out[field.Name] = field.Ops->Write(self, context);
    return out;
}

// Both pointers must be of exactly this class, because each field's Ops casts them back from void.
// Members that were not listed as fields are not copied.
void ClassInfo::CopyFields(const void* from, void* to) const {
    for (const FieldInfo& field : Fields)
        field.Ops->Copy(from, to);
}

// OnRecord comes before any field is entered, so the walker sees the record at its own pointer and
// outer records before the ones they hold.
void ClassInfo::WalkFields(const void* self, Walker& walker) const {
    walker.OnRecord(*this, self);
    for (const FieldInfo& field : Fields) {
        walker.EnterField(field);
        field.Ops->Walk(self, walker);
        walker.LeaveField();
    }
}

void ClassInfo::RemapFields(void* self, const RefRemap& remap) const {
    for (const FieldInfo& field : Fields)
        field.Ops->Remap(self, remap);
}

namespace {

// A float field is written as the double nearest to it (0.1f as 0.10000000149011612); a default
// shown to an author reads as it was written in the source. Doubles that no float equals are
// left as they are.
void ShortenFloats(Json& value) {
    // Integers are left alone, since is_number_float is true only for numbers stored as floating
    // point.
    if (value.is_number_float()) {
        double number = value.get<double>();
        float single = float(number);
        // Tells former floats from true doubles: 0.1f widened to double survives the trip through
        // float unchanged, while the double 0.1 does not and is left alone. NaN compares unequal
        // to itself and also stops here.
        if (double(single) != number) return;
        char text[32];
        // Without a precision, to_chars writes the shortest text that reads back as the same
        // float, here "0.1". It adds no terminating zero, so the parse below is bounded by
        // written.ptr.
        auto written = std::to_chars(text, text + sizeof(text), single);
        // Starts as the original number, so a failed parse would leave the value unchanged.
        double shortest = number;
        std::from_chars(text, written.ptr, shortest);
        value = shortest;
    } else if (value.is_structured()) {
        for (Json& element : value)
            ShortenFloats(element);
    }
}

}  // namespace

// Makes a throwaway instance and writes its fields, so the defaults are whatever the constructor
// sets. The owner, instance or made, has to outlive WriteFields, which reads through a raw pointer
// into it.
Json ClassInfo::Defaults() const {
    Json defaults;
    if (Create) {
        std::shared_ptr<void> instance = Create();
        defaults = WriteFields(instance.get());
    } else if (CreateBehaviour) {
        MadeBehaviour made = CreateBehaviour();
        defaults = WriteFields(made.Self);
    } else {
        // Becomes a JSON null, which Schema tells apart from a real set of defaults with
        // is_object().
        return nullptr;
    }
    ShortenFloats(defaults);
    return defaults;
}

Json ClassInfo::Schema(SchemaBuilder& builder) const {
    const Json defaults = Defaults();
    Json properties = Json::object();
    properties["$type"] = {{"const", Name}};
    // Since additionalProperties is false below, a key that is not a field must be declared here,
    // or an editor would mark it as an error.
    properties["$schema"] = {{"type", "string"}};
    if (IsBehaviour())
        properties["Enabled"] = {{"type", "boolean"},
                                 {"description", "whether the behaviour starts enabled"},
                                 {"default", true}};
    for (const FieldInfo& field : Fields) {
        Json schema = field.Ops->Schema(builder);
        // Replaces any description the codec gave, such as the general one of AssetSchema. It must
        // come before the attributes, because ResourcePathMarker adds its own text only when none
        // is there.
        if (!field.Description.empty()) schema["description"] = field.Description;
        for (const auto& attribute : field.Attributes)
            attribute->AddToSchema(schema);
        // The const operator[] needs the key to exist. It does, because WriteFields writes one
        // entry for each of the same Fields.
        if (defaults.is_object()) schema["default"] = defaults[field.Name];
        properties[field.Name] = std::move(schema);
    }
    Json schema = {{"type", "object"}, {"properties", properties}, {"additionalProperties", false}};
    if (!Description.empty()) schema["description"] = Description;
    return schema;
}

// ---------------------------------------------------------------------------------------------
// Schema builder.

SchemaBuilder::SchemaBuilder() : _definitions(Json::object()) {}

// Returns a reference by name and builds the definition on first use. If a record Node holds a
// list of Node, the inner call finds the placeholder, returns "#/definitions/Node" and the
// recursion ends; the outer call then replaces the placeholder.
Json SchemaBuilder::RecordRef(const ClassInfo& type) {
    if (!_definitions.contains(type.Name)) {
        // A placeholder first: a record may hold itself, directly or through others.
        _definitions[type.Name] = Json::object();
        Json schema = type.Schema(*this);
        _definitions[type.Name] = std::move(schema);
    }
    return {{"$ref", "#/definitions/" + type.Name}};
}

Json SchemaBuilder::Choice(const std::vector<const ClassInfo*>& types, const ClassInfo* fallback) {
    // One branch per class, chosen by "$type": an editor then checks a value against its own
    // class only, and offers the class names for "$type".
    Json names = Json::array(), branches = Json::array();
    for (const ClassInfo* type : types) {
        names.push_back(type->Name);
        // The "required" matters: in JSON Schema, "properties" also accepts an object that lacks
        // the key, so without it an object with no "$type" would match every branch at once.
        branches.push_back({{"if",
                             {{"properties", {{"$type", {{"const", type->Name}}}}},
                              {"required", Json::array({"$type"})}}},
                            {"then", RecordRef(*type)}});
    }
    // Covers the object that leaves "$type" out, which none of the branches above match. With a
    // fallback, "$type" is therefore not made required below.
    if (fallback)
        branches.push_back({{"if", {{"not", {{"required", Json::array({"$type"})}}}}},
                            {"then", RecordRef(*fallback)}});
    Json schema = {{"type", "object"}, {"properties", {{"$type", {{"enum", names}}}}}};
    if (!fallback) schema["required"] = Json::array({"$type"});
    // JSON Schema wants "allOf" to hold at least one entry, so it is left out when there are no
    // classes.
    if (!branches.empty()) schema["allOf"] = std::move(branches);
    return schema;
}

// The "Any_" prefix keeps the choice apart from the record's own definition: a concrete record
// Shape can have both "Shape", its fields, and "Any_Shape", itself or a derived class.
Json SchemaBuilder::PolymorphicRef(const void* key, const std::string& name) {
    std::string definition = "Any_" + name;
    if (!_definitions.contains(definition)) {
        // A placeholder, as in RecordRef: a class that stands for this interface may have a field
        // of the same interface and lead back here.
        _definitions[definition] = Json::object();
        std::vector<const ClassInfo*> types;
        const ClassInfo* fallback = nullptr;
        for (const ClassInfo* type : Records::Implementing(key)) {
            // Matches ResolvePolymorphicType, which refuses behaviours as values because they have
            // no Create.
            if (type->IsBehaviour()) continue;
            // A concrete record may leave its "$type" out; an interface may not.
            if (type->Key == key) fallback = type;
            types.push_back(type);
        }
        _definitions[definition] = Choice(types, fallback);
    }
    return {{"$ref", "#/definitions/" + definition}};
}

// Takes no fallback, so a behaviour has to name its "$type".
Json SchemaBuilder::BehaviourRef() {
    const std::string definition = "Any_Behaviour";
    if (!_definitions.contains(definition)) {
        _definitions[definition] = Json::object();
        std::vector<const ClassInfo*> types;
        for (const ClassInfo* type : Records::All())
            if (type->CreateBehaviour) types.push_back(type);
        _definitions[definition] = Choice(types, nullptr);
    }
    return {{"$ref", "#/definitions/" + definition}};
}

// ---------------------------------------------------------------------------------------------
// Codec helpers.

namespace {

std::string ClassNames(std::string_view written, const std::vector<const ClassInfo*>& types) {
    // Sorted: registration order depends on the order of static initialisation.
    std::vector<std::string_view> names;
    for (const ClassInfo* type : types)
        names.push_back(type->Name);
    std::sort(names.begin(), names.end());
    return ListNames(written, std::move(names));
}

std::string EnumNames(const EnumInfo& info) {
    std::string out;
    for (const EnumEntry& entry : info.Entries)
        out += Str(out.empty() ? "" : ", ", entry.Name);
    return out;
}

std::string EnumExpected(const EnumInfo& info) {
    if (info.Flags) return Str("one of ", EnumNames(info), ", or a number combining them");
    return Str("one of ", EnumNames(info), " (or its number)");
}

// Flags may be combined, and a sum such as 1 | 2 = 3 often has no entry of its own, so numbers are
// taken unchecked for them. A plain enum needs an entry with that value.
bool EnumNumberAllowed(const EnumInfo& info, int64_t value) {
    return info.Flags || info.Find(value);
}

}  // namespace

// Returns null exactly when it has reported an error, so a caller can stop without adding its own.
// A class it finds by name has a Create to call. JSON null is reported as a mismatch too, so a
// caller for which null clears the value must handle it first.
const ClassInfo* ResolvePolymorphicType(const Json& value, const void* key,
                                        const std::string& interfaceName, const ClassInfo* fallback,
                                        ReadContext& context) {
    // A lambda, because listing and sorting the classes is needed only for an error message.
    auto classes = [&](std::string_view written = {}) {
        return Str("the ", interfaceName, " classes (",
                   ClassNames(written, Records::Implementing(key)), ")");
    };
    if (!value.is_object()) {
        context.Mismatch(Str("an object whose \"$type\" names one of ", classes()), value);
        return nullptr;
    }
    auto typeField = value.find("$type");
    if (typeField == value.end()) {
        if (fallback) return fallback;
        context.Error(Str("missing \"$type\": name one of ", classes()));
        return nullptr;
    }
    // From here on errors point at "/$type". The missing key above is reported at the object,
    // since there is no such place in the document.
    PointerScope scope(context, "$type");
    if (!typeField->is_string()) {
        context.Mismatch("a class name (a string)", *typeField);
        return nullptr;
    }
    const std::string& name = typeField->get_ref<const std::string&>();
    const ClassInfo* type = Records::Find(name);
    if (!type) {
        context.Error(Str("unknown \"$type\" \"", name, "\"; expected one of ", classes(name)));
        return nullptr;
    }
    if (!type->IsA(key) || !type->Create) {
        // The order of the tests picks the most useful reason: a class of another family is called
        // that even when it is abstract as well.
        std::string_view why = !type->IsA(key)  ? "is not one of "
                               : type->Abstract ? "is abstract; expected one of "
                                                : "is a behaviour, not a value; expected one of ";
        context.Error(Str("\"$type\" \"", name, "\" ", why, classes(name)));
        return nullptr;
    }
    return type;
}

// For a value whose class is fixed. "$type" may be left out, but if written it must repeat that
// class's name.
void ReadRecordObject(const ClassInfo& type, void* self, const Json& value, ReadContext& context) {
    if (!value.is_object()) return context.Mismatch(Str("an object (a ", type.Name, ")"), value);
    if (auto typeField = value.find("$type"); typeField != value.end()) {
        if (!typeField->is_string() || typeField->get_ref<const std::string&>() != type.Name) {
            PointerScope scope(context, "$type");
            context.Mismatch(Str("\"", type.Name, "\" (this value always holds a ", type.Name, ")"),
                             *typeField);
            // Stops before any field is read, so self is untouched and fields meant for another
            // class do not add a string of unknown-key errors.
            return;
        }
    }
    type.ReadFields(self, value, context);
}

// out is written only on success. It is signed even when maximum is beyond int64_t:
// 18446744073709551615 is stored as -1, and a cast back to uint64_t restores it.
bool ReadInteger(const Json& value, int64_t minimum, uint64_t maximum, int64_t& out,
                 ReadContext& context) {
    if (!value.is_number()) {
        context.Mismatch("an integer", value);
        return false;
    }
    std::string range = Str("an integer from ", minimum, " to ", maximum);
    // Must come before the is_number_integer test, which is true for unsigned numbers as well;
    // reading a large one as int64_t would turn it negative. Only the upper bound is tested, so
    // this relies on minimum not being above zero.
    if (value.is_number_unsigned()) {
        uint64_t read = value.get<uint64_t>();
        if (read > maximum) {
            context.Mismatch(range, value);
            return false;
        }
        out = int64_t(read);
        return true;
    }
    if (value.is_number_integer()) {
        int64_t read = value.get<int64_t>();
        // The read > 0 test guards the cast: -5 as uint64_t is 18446744073709551611 and would look
        // larger than the maximum.
        if (read < minimum || (read > 0 && uint64_t(read) > maximum)) {
            context.Mismatch(range, value);
            return false;
        }
        out = read;
        return true;
    }
    double read = value.get<double>();
    // A whole number written with a fraction part is accepted, so 3.0 reads as 3 while 3.5 is
    // refused.
    if (read != std::trunc(read)) {
        context.Mismatch("an integer", value);
        return false;
    }
    if (read < double(minimum) || read > double(maximum)) {
        context.Mismatch(range, value);
        return false;
    }
    out = int64_t(read);
    return true;
}

// out needs room for maxCount floats. Elements are stored as they are read, so a failed call may
// leave some changed, and slots past the end of a shorter array keep what the caller put there.
bool ReadFloats(const Json& value, float* out, size_t minCount, size_t maxCount,
                std::string_view expected, ReadContext& context) {
    if (!value.is_array()) {
        context.Mismatch(expected, value);
        return false;
    }
    if (value.size() < minCount || value.size() > maxCount) {
        context.Error(Str("expected ", expected, ", found an array of ", value.size(),
                          value.size() == 1 ? " element" : " elements"));
        return false;
    }
    bool good = true;
    for (size_t i = 0; i < value.size(); ++i) {
        PointerScope scope(context, i);
        const Json& element = value[i];
        float read = element.is_number() ? float(element.get<double>()) : 0.0f;
        // The finite test catches numbers that a double holds but a float cannot, such as 1e39.
        if (!element.is_number() || !std::isfinite(read)) {
            context.Mismatch("a number", element);
            good = false;
            // Carries on after a bad element, so that one read reports all of them, each at its
            // own index.
            continue;
        }
        out[i] = read;
    }
    return good;
}

namespace {
bool ParseHexColor(std::string_view text, Color& out) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    float channels[4] = {1, 1, 1, 1};
    // Seven characters give three rounds and nine give four; with three, alpha keeps its 1.
    // "#ff8000" becomes 255/255 = 1, 128/255 = about 0.502 and 0.
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        unsigned byte = 0;
        const char* begin = text.data() + 1 + i * 2;
        auto [end, error] = std::from_chars(begin, begin + 2, byte, 16);
        // from_chars stops at the first character that is not a hex digit and still reports
        // success, so "1g" would pass as 1 without the check that both characters were used.
        if (error != std::errc() || end != begin + 2) return false;
        channels[i] = float(byte) / 255.0f;
    }
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}
}  // namespace

// Both forms leave out untouched on failure, as the channels are collected in a local array first.
bool ReadColor(const Json& value, Color& out, ReadContext& context) {
    constexpr std::string_view expected =
        "a colour [r, g, b] or [r, g, b, a] with channels from 0 to 1, or \"#rrggbb\" / "
        "\"#rrggbbaa\"";
    if (value.is_string()) {
        if (ParseHexColor(value.get_ref<const std::string&>(), out)) return true;
        context.Mismatch(expected, value);
        return false;
    }
    // The fourth 1 is the alpha of a three-element colour: [1, 0.5, 0] becomes opaque.
    float channels[4] = {1, 1, 1, 1};
    if (!ReadFloats(value, channels, 3, 4, expected, context)) return false;
    bool good = true;
    // Runs over the elements that were written, so an error index is one that exists in the
    // document. [255, 0, 0] is reported at "/0", with a hint for authors who think in bytes.
    for (size_t i = 0; i < value.size(); ++i) {
        if (channels[i] >= 0 && channels[i] <= 1) continue;
        PointerScope scope(context, i);
        context.Mismatch("a channel from 0 to 1 (a fraction, not a byte)", value[i]);
        good = false;
    }
    if (good) out = {channels[0], channels[1], channels[2], channels[3]};
    return good;
}

bool ReadEnumValue(const Json& value, const EnumInfo& info, int64_t& out, ReadContext& context) {
    // An unknown name, a number that is not allowed and a value of the wrong kind all fall through
    // to the one Mismatch at the end.
    if (value.is_string()) {
        if (const EnumEntry* entry = info.Find(value.get_ref<const std::string&>())) {
            out = entry->Value;
            return true;
        }
    } else if (value.is_number_integer() ||
               (value.is_number_float() && value.get<double>() == std::trunc(value.get<double>()) &&
                std::abs(value.get<double>()) < 9e15)) {
        int64_t number = value.is_number_float()      ? int64_t(value.get<double>())
                         : value.is_number_unsigned() ? int64_t(value.get<uint64_t>())
                                                      : value.get<int64_t>();
        if (EnumNumberAllowed(info, number)) {
            out = number;
            return true;
        }
    }
    context.Mismatch(Str(info.Name, ": ", EnumExpected(info)), value);
    return false;
}

// JSON keys are strings, so a number arrives here as text and has to be parsed. Names are tried
// first.
bool ReadEnumKey(std::string_view key, const EnumInfo& info, int64_t& out, ReadContext& context) {
    if (const EnumEntry* entry = info.Find(key)) {
        out = entry->Value;
        return true;
    }
    int64_t number = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    // The parse must use up the whole key: "3" is taken, while "3x" stops after one character and
    // is refused.
    if (error == std::errc() && end == key.data() + key.size() && EnumNumberAllowed(info, number)) {
        out = number;
        return true;
    }
    context.Error(Str("unknown key \"", key, "\": expected ", info.Name, ": ", EnumExpected(info)));
    return false;
}

// A value with no entry, such as a combination of flags, is written as its number, which
// ReadEnumValue accepts back for a flags enum.
Json WriteEnumValue(const EnumInfo& info, int64_t value) {
    if (const EnumEntry* entry = info.Find(value)) return std::string(entry->Name);
    return value;
}

// The counterpart of ReadEnumKey: the same choice as WriteEnumValue, but as text, since a map key
// cannot be a JSON number.
std::string EnumKeyText(const EnumInfo& info, int64_t value) {
    if (const EnumEntry* entry = info.Find(value)) return std::string(entry->Name);
    return std::to_string(value);
}

Json EnumSchema(const EnumInfo& info) {
    Json names = Json::array(), numbers = Json::array();
    for (const EnumEntry& entry : info.Entries) {
        names.push_back(entry.Name);
        numbers.push_back(entry.Value);
    }
    // Follows EnumNumberAllowed: any integer for flags, otherwise only the listed values.
    Json byNumber = info.Flags ? Json{{"type", "integer"}} : Json{{"enum", numbers}};
    return {{"title", info.Name}, {"anyOf", {{{"enum", names}}, byNumber}}};
}

// Fills in the path, type and pointer of pending and queues it; the target is not looked up here,
// because the tree may not exist yet. Null is a mismatch at this point, so a caller that lets it
// clear the reference has to test for it first.
void ReadRef(const Json& value, ReadContext& context, PendingRef pending) {
    if (!value.is_object() || !value.contains("$ref"))
        return context.Mismatch("a reference {\"$ref\": \"Path/From/Root\"}, or null", value);
    // Gathers the mistakes instead of returning at the first, then stops before a faulty reference
    // can reach the sink.
    bool good = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
        if (it.key() == "$ref" || it.key() == "type") continue;
        PointerScope scope(context, it.key());
        context.Error(
            Str("unknown key \"", it.key(), "\" in a reference; it takes \"$ref\" and \"type\""));
        good = false;
    }
    const Json& path = value["$ref"];
    if (!path.is_string()) {
        PointerScope scope(context, "$ref");
        context.Mismatch("a path of object names from the template's root (a string)", path);
        good = false;
    }
    auto type = value.find("type");
    if (type != value.end() && !type->is_string()) {
        PointerScope scope(context, "type");
        context.Mismatch("a behaviour type name (a string)", *type);
        good = false;
    }
    if (!good) return;
    if (!context.Refs()) {
        context.Error(
            "a {\"$ref\"} names an object of a template and is allowed only inside a template");
        return;
    }
    pending.Path = path.get<std::string>();
    // "." and "" both mean the template's root; from here on there is one spelling for it.
    if (pending.Path == ".") pending.Path.clear();
    if (type != value.end()) pending.TypeName = type->get<std::string>();
    // Building the pointer text costs time for each reference, so it is done only for a sink that
    // asks.
    if (context.Refs()->WantsPointers()) pending.Pointer = context.Pointer();
    context.Refs()->Add(std::move(pending));
}

// Either object or behaviour must be given; with a null object the behaviour's owner is the
// target. The path leaves out the root's own name, so the root itself is written as "".
Json WriteRef(const SceneObject* object, const Behaviour* behaviour, const WriteContext& context) {
    if (!context.Root) return nullptr;
    const SceneObject* target = object ? object : &behaviour->Object();
    std::vector<const std::string*> names;
    // Climbs from the target to the root, collecting names innermost first: a Label inside Panel
    // gives Label, Panel, and the reverse loop below joins them as "Panel/Label".
    for (const SceneObject* at = target; at != context.Root; at = at->Parent()) {
        // Running out of parents before meeting Root means the target lies in another tree, where
        // no path from this root could reach it.
        if (!at) return nullptr;  // outside the tree being written
        names.push_back(&at->Name());
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += (path.empty() ? "" : "/") + **it;
    Json out = {{"$ref", path}};
    if (behaviour) out["type"] = std::string(behaviour->Type()->Name);
    return out;
}

Json RefSchema(std::string_view targetName) {
    // The key "$ref" is matched by pattern: some editors take a literal "$ref" key anywhere in a
    // schema for a schema reference.
    Json reference = {{"type", "object"},
                      {"patternProperties",
                       {{"^\\$ref$", {{"type", "string"}}}, {"^type$", {{"type", "string"}}}}},
                      {"additionalProperties", false},
                      {"required", Json::array({"$ref"})}};
    // Null is the first alternative because it clears a reference.
    return {{"anyOf", {{{"type", "null"}}, reference}},
            {"description", Str("a ", targetName,
                                " of this template: {\"$ref\": \"Path/From/Root\"}, with "
                                "\"type\" to pick a behaviour")}};
}

// Null and "" both give an empty path and succeed. On failure out keeps its old value. Only the
// form of the path is checked; whether such a file exists is not.
bool ReadAssetPath(const Json& value, std::string_view kind, std::string& out,
                   ReadContext& context) {
    if (value.is_null()) {
        out.clear();
        return true;
    }
    if (!value.is_string()) {
        context.Mismatch(Str("the resource path of a ", kind, " (a string)"), value);
        return false;
    }
    const std::string& path = value.get_ref<const std::string&>();
    if (!path.empty()) {
        if (std::string problem = ResourcePath::Problem(path); !problem.empty()) {
            context.Error(Str("resource path refused: ", problem));
            return false;
        }
        // The place, for the message of a path that later loads nothing.
        if (!context.File().empty() && !Assets::KnowsWhereNamed(kind, path))
            Assets::NoteNamedAt(kind, path, context.File(), context.Pointer());
    }
    out = path;
    return true;
}

// Validators ignore keywords they do not know, so "x-asset-kind" is a hint for editors. It is the
// same key that ResourcePathMarker writes, so both kinds of field look alike to a tool.
Json AssetSchema(std::string_view kind) {
    return {{"type", Json::array({"string", "null"})},
            {"x-asset-kind", kind},
            {"description", Str("resource path of a ", kind)}};
}

}  // namespace stage
