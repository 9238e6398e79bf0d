/*
 * Gives each field type a Codec with the same static functions, chosen at compile time. Read fills
 * a field from JSON and Write turns it back; Copy, Walk and Remap duplicate a value, show its
 * strings and assets to a Walker and redirect its references. Containers pass each call on to the
 * codec of their element, and records and polymorphic values pass it to their ClassInfo, so nested
 * data is handled by recursion. References are only noted while reading and assigned later through
 * the address of the field, so the containers must not move an element once it has been read.
 */
#pragma once

// How each kind of field reads, writes, copies, walks and describes itself. Included by
// Record.h; a field of a type without a codec does not compile.

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Enum.h"
#include "engine/data/Record.h"

namespace stage {

// Helpers shared by the codecs (Record.cpp).
const ClassInfo* ResolvePolymorphicType(const Json& value, const void* key,
                                        const std::string& interfaceName, const ClassInfo* fallback,
                                        ReadContext& context);
void ReadRecordObject(const ClassInfo& type, void* self, const Json& value, ReadContext& context);
bool ReadFloats(const Json& value, float* out, size_t minCount, size_t maxCount,
                std::string_view expected, ReadContext& context);
bool ReadColor(const Json& value, Color& out, ReadContext& context);
// The lower bound is signed and the upper one unsigned, so that the limits of every integer type
// up to 64 bits can be passed.
bool ReadInteger(const Json& value, int64_t minimum, uint64_t maximum, int64_t& out,
                 ReadContext& context);
bool ReadEnumValue(const Json& value, const EnumInfo& info, int64_t& out, ReadContext& context);
bool ReadEnumKey(std::string_view key, const EnumInfo& info, int64_t& out, ReadContext& context);
Json WriteEnumValue(const EnumInfo& info, int64_t value);
std::string EnumKeyText(const EnumInfo& info, int64_t value);
Json EnumSchema(const EnumInfo& info);
void ReadRef(const Json& value, ReadContext& context, PendingRef pending);
Json WriteRef(const SceneObject* object, const Behaviour* behaviour, const WriteContext& context);
Json RefSchema(std::string_view targetName);
bool ReadAssetPath(const Json& value, std::string_view kind, std::string& out,
                   ReadContext& context);
Json AssetSchema(std::string_view kind);

// Values that copy by assignment and hold nothing to walk.
template <typename T>
struct PlainCodec {
    // A codec that derives from this replaces one of these functions by declaring its own of the
    // same name, as AssetRef does with Walk and Ref with Remap. The calls are static, so a type
    // that owns something deeper must not rely on these versions: its contents would be neither
    // walked nor remapped.
    static void Copy(const T& from, T& to) { to = from; }
    static void Walk(const T&, Walker&) {}
    static void Remap(T&, const RefRemap&) {}
};

template <>
struct Codec<bool> : PlainCodec<bool> {
    static void Read(const Json& value, bool& out, ReadContext& context) {
        // A value of the wrong type leaves the field with what it held before; the other scalar
        // codecs keep to this too.
        if (!value.is_boolean()) return context.Mismatch("a boolean (true or false)", value);
        out = value.get<bool>();
    }
    static Json Write(bool value, const WriteContext&) { return value; }
    static Json Schema(SchemaBuilder&) { return {{"type", "boolean"}}; }
};

template <typename T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool>) struct Codec<T> : PlainCodec<T> {
    // The bounds come from T, so an int8_t field passes -128 and 127. The number is read into a
    // wide local and narrowed only after ReadInteger has accepted it.
    static void Read(const Json& value, T& out, ReadContext& context) {
        int64_t read;
        if (ReadInteger(value, int64_t(std::numeric_limits<T>::min()),
                        uint64_t(std::numeric_limits<T>::max()), read, context))
            out = T(read);
    }
    static Json Write(T value, const WriteContext&) { return value; }
    static Json Schema(SchemaBuilder&) {
        return {{"type", "integer"},
                {"minimum", std::numeric_limits<T>::min()},
                {"maximum", std::numeric_limits<T>::max()}};
    }
};

template <typename T>
requires std::is_floating_point_v<T>
struct Codec<T> : PlainCodec<T> {
    static void Read(const Json& value, T& out, ReadContext& context) {
        if (!value.is_number()) return context.Mismatch("a number", value);
        // Narrowed before the test, so that the range of T itself is what counts: 1e39 is finite
        // as a double but becomes infinite as a float, and is refused for a float field while a
        // double field takes it.
        T read = T(value.get<double>());
        if (!std::isfinite(read))
            return context.Mismatch(
                sizeof(T) == 4 ? "a number within the range of a 32-bit float" : "a finite number",
                value);
        out = read;
    }
    static Json Write(T value, const WriteContext&) { return value; }
    static Json Schema(SchemaBuilder&) { return {{"type", "number"}}; }
};

template <>
struct Codec<std::string> {
    static void Read(const Json& value, std::string& out, ReadContext& context) {
        if (!value.is_string()) return context.Mismatch("a string", value);
        out = value.get<std::string>();
    }
    static Json Write(const std::string& value, const WriteContext&) { return value; }
    static void Copy(const std::string& from, std::string& to) { to = from; }
    // Strings are shown to the walker, which is why this codec does not take the empty Walk of
    // PlainCodec.
    static void Walk(const std::string& value, Walker& walker) { walker.OnString(value); }
    static void Remap(std::string&, const RefRemap&) {}
    static Json Schema(SchemaBuilder&) { return {{"type", "string"}}; }
};

template <IsAuthoredEnum E>
struct Codec<E> : PlainCodec<E> {
    // The conversion to E happens only after ReadEnumValue succeeds, so `read` is not used unset
    // and a refused value leaves the field alone.
    static void Read(const Json& value, E& out, ReadContext& context) {
        int64_t read;
        if (ReadEnumValue(value, EnumInfoOf<E>(), read, context)) out = E(read);
    }
    static Json Write(E value, const WriteContext&) {
        return WriteEnumValue(EnumInfoOf<E>(), int64_t(value));
    }
    static Json Schema(SchemaBuilder&) { return EnumSchema(EnumInfoOf<E>()); }
};

template <>
struct Codec<Vec2> : PlainCodec<Vec2> {
    static void Read(const Json& value, Vec2& out, ReadContext& context) {
        float v[2];
        if (ReadFloats(value, v, 2, 2, "an array [x, y] of numbers", context)) out = {v[0], v[1]};
    }
    static Json Write(Vec2 value, const WriteContext&) { return Json::array({value.x, value.y}); }
    static Json Schema(SchemaBuilder&) {
        return {
            {"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 2}};
    }
};

template <>
struct Codec<Vec3> : PlainCodec<Vec3> {
    static void Read(const Json& value, Vec3& out, ReadContext& context) {
        // The zeros supply z when only two numbers are given: [3, 4] becomes (3, 4, 0).
        float v[3] = {0, 0, 0};
        if (ReadFloats(value, v, 2, 3, "an array [x, y, z] (or [x, y]) of numbers", context))
            out = {v[0], v[1], v[2]};
    }
    // Three numbers are written even when the content gave two, so [3, 4] comes back as [3, 4, 0].
    static Json Write(Vec3 value, const WriteContext&) {
        return Json::array({value.x, value.y, value.z});
    }
    static Json Schema(SchemaBuilder&) {
        return {
            {"type", "array"}, {"items", {{"type", "number"}}}, {"minItems", 2}, {"maxItems", 3}};
    }
};

template <>
struct Codec<Color> : PlainCodec<Color> {
    static void Read(const Json& value, Color& out, ReadContext& context) {
        // Read into a local first, so that a refused colour cannot leave the field half changed.
        Color read;
        if (ReadColor(value, read, context)) out = read;
    }
    // The form the colour was read from is not kept: one given as a hex string is written as an
    // array of four numbers, alpha included.
    static Json Write(Color value, const WriteContext&) {
        return Json::array({value.r, value.g, value.b, value.a});
    }
    static Json Schema(SchemaBuilder&) {
        // Two forms are accepted: three or four numbers from 0 to 1, or a # followed by six or
        // eight hex digits.
        return {{"anyOf",
                 {{{"type", "array"},
                   {"items", {{"type", "number"}, {"minimum", 0}, {"maximum", 1}}},
                   {"minItems", 3},
                   {"maxItems", 4}},
                  {{"type", "string"}, {"pattern", "^#([0-9a-fA-F]{6}|[0-9a-fA-F]{8})$"}}}}};
    }
};

template <typename T>
struct Codec<std::vector<T>> {
    static void Read(const Json& value, std::vector<T>& out, ReadContext& context) {
        if (!value.is_array()) return context.Mismatch("an array", value);
        // The array replaces the old contents instead of merging with them. Clearing first makes
        // the resize below build fresh elements, so an element whose value is refused holds its
        // default and the later ones keep their index. An empty array gives an empty vector.
        out.clear();
        // Sized before reading: a scene reference read into an element keeps its address.
        out.resize(value.size());
        for (size_t i = 0; i < value.size(); ++i) {
            PointerScope scope(context, i);
            // A std::vector<bool> packs its elements and has no bool& to hand out, so the value
            // goes through a local, which stays false when the element is not a boolean.
            if constexpr (std::is_same_v<T, bool>) {
                bool element = false;
                Codec<bool>::Read(value[i], element, context);
                out[i] = element;
            } else {
                Codec<T>::Read(value[i], out[i], context);
            }
        }
    }
    static Json Write(const std::vector<T>& value, const WriteContext& context) {
        Json out = Json::array();
        for (const auto& element : value)
            out.push_back(Codec<T>::Write(element, context));
        return out;
    }
    // Elements go through their own codec, since plain assignment would let a vector of shared_ptr
    // share its objects with the original. Packed bools have nothing to share and are assigned
    // whole.
    static void Copy(const std::vector<T>& from, std::vector<T>& to) {
        if constexpr (std::is_same_v<T, bool>) {
            to = from;
        } else {
            // Without the clear, old elements would survive the resize and be copied over instead
            // of starting fresh.
            to.clear();
            to.resize(from.size());
            for (size_t i = 0; i < from.size(); ++i)
                Codec<T>::Copy(from[i], to[i]);
        }
    }
    // Each index is pushed before its element and popped after it, so the walker knows the place
    // of what it is shown. Push and Pop must stay paired.
    static void Walk(const std::vector<T>& value, Walker& walker) {
        if constexpr (!std::is_same_v<T, bool>) {
            for (size_t i = 0; i < value.size(); ++i) {
                walker.Push(i);
                Codec<T>::Walk(value[i], walker);
                walker.Pop();
            }
        }
    }
    // The elements are changed in place; bools hold no references, and their proxies would not
    // bind to the loop variable.
    static void Remap(std::vector<T>& value, const RefRemap& remap) {
        if constexpr (!std::is_same_v<T, bool>)
            for (auto& element : value)
                Codec<T>::Remap(element, remap);
    }
    static Json Schema(SchemaBuilder& builder) {
        return {{"type", "array"}, {"items", Codec<T>::Schema(builder)}};
    }
};

// Maps keyed by strings, or by an enum written by name.
template <typename K>
concept IsMapKey = std::is_same_v<K, std::string> || IsAuthoredEnum<K>;

// Shared by the ordered and unordered maps. JSON keys are text, so ReadKey and KeyText convert
// between that text and K, while values go through Codec<V>.
template <typename MapType, typename K, typename V>
struct MapCodec {
    // Returns false only for an enum key that ReadEnumKey refuses; `key` is then not set and must
    // not be used.
    static bool ReadKey(const std::string& text, K& key, ReadContext& context) {
        if constexpr (std::is_same_v<K, std::string>) {
            key = text;
            return true;
        } else {
            int64_t value;
            if (!ReadEnumKey(text, EnumInfoOf<K>(), value, context)) return false;
            key = K(value);
            return true;
        }
    }
    static std::string KeyText(const K& key) {
        if constexpr (std::is_same_v<K, std::string>)
            return key;
        else
            return EnumKeyText(EnumInfoOf<K>(), int64_t(key));
    }
    static void Read(const Json& value, MapType& out, ReadContext& context) {
        if (!value.is_object()) return context.Mismatch("an object (a map)", value);
        // As with vectors, the content replaces the entries that were there, defaults included.
        out.clear();
        for (auto it = value.begin(); it != value.end(); ++it) {
            PointerScope scope(context, it.key());
            K key;
            // A refused key drops its pair and reading goes on with the next one. Once the key is
            // accepted, out[key] makes the entry before the value is read, so a refused value
            // still leaves a default one under that key.
            if (!ReadKey(it.key(), key, context)) continue;
            // Map nodes do not move, so references read into the value keep their address.
            Codec<V>::Read(it.value(), out[key], context);
        }
    }
    static Json Write(const MapType& value, const WriteContext& context) {
        Json out = Json::object();
        // An unordered map is written in key order so that the output does not depend on
        // hashing.
        std::vector<std::pair<std::string, const V*>> entries;
        // Holds pointers into the map rather than copies of the values; they stay valid because
        // the map does not change during the call.
        for (const auto& [key, element] : value)
            entries.emplace_back(KeyText(key), &element);
        // A std::map already has a fixed order, which for enum keys is that of their values and
        // not of their names, so only the unordered map is sorted.
        if constexpr (!std::is_same_v<MapType, std::map<K, V>>)
            std::sort(entries.begin(), entries.end(),
                      [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [key, element] : entries)
            out[key] = Codec<V>::Write(*element, context);
        return out;
    }
    // Like Read, starts from an empty map, so keys found only in the target disappear. Each value
    // is built by to[key] and then filled through its codec.
    static void Copy(const MapType& from, MapType& to) {
        to.clear();
        for (const auto& [key, element] : from)
            Codec<V>::Copy(element, to[key]);
    }
    // The place is named by the key's text, the same that Write uses. Unlike Write, this visits an
    // unordered map in its hash order.
    static void Walk(const MapType& value, Walker& walker) {
        for (const auto& [key, element] : value) {
            walker.Push(KeyText(key));
            Codec<V>::Walk(element, walker);
            walker.Pop();
        }
    }
    // Only values are remapped, since a key is a string or an enum and cannot hold a reference.
    static void Remap(MapType& value, const RefRemap& remap) {
        for (auto& [key, element] : value)
            Codec<V>::Remap(element, remap);
    }
    static Json Schema(SchemaBuilder& builder) {
        Json schema = {{"type", "object"}, {"additionalProperties", Codec<V>::Schema(builder)}};
        // String keys are free, but enum keys are limited to the listed names, so that a misspelt
        // key already fails against the schema.
        if constexpr (!std::is_same_v<K, std::string>) {
            Json names = Json::array();
            for (const EnumEntry& entry : EnumInfoOf<K>().Entries)
                names.push_back(entry.Name);
            schema["propertyNames"] = {{"enum", names}};
        }
        return schema;
    }
};

// A map with some other key type, such as int, matches neither of these and so has no codec.
template <IsMapKey K, typename V>
struct Codec<std::map<K, V>> : MapCodec<std::map<K, V>, K, V> {};
template <IsMapKey K, typename V>
struct Codec<std::unordered_map<K, V>> : MapCodec<std::unordered_map<K, V>, K, V> {};

template <typename T>
struct Codec<std::optional<T>> {
    static void Read(const Json& value, std::optional<T>& out, ReadContext& context) {
        if (value.is_null()) {
            out.reset();
            return;
        }
        // A value already there is read into in place, and an empty optional first gets a default
        // one. Given a string, an optional int that holds 5 therefore keeps 5, while an empty one
        // ends up holding 0.
        if (!out) out.emplace();
        Codec<T>::Read(value, *out, context);
    }
    // Empty is written as null. A value that itself writes null, such as an AssetRef without a
    // path, therefore reads back as an empty optional.
    static Json Write(const std::optional<T>& value, const WriteContext& context) {
        return value ? Codec<T>::Write(*value, context) : Json();
    }
    static void Copy(const std::optional<T>& from, std::optional<T>& to) {
        if (!from) {
            to.reset();
            return;
        }
        if (!to) to.emplace();
        // Goes through the codec of T rather than assigning the optional, so that a shared_ptr
        // inside is cloned and not shared.
        Codec<T>::Copy(*from, *to);
    }
    static void Walk(const std::optional<T>& value, Walker& walker) {
        if (value) Codec<T>::Walk(*value, walker);
    }
    static void Remap(std::optional<T>& value, const RefRemap& remap) {
        if (value) Codec<T>::Remap(*value, remap);
    }
    static Json Schema(SchemaBuilder& builder) {
        return {{"anyOf", {{{"type", "null"}}, Codec<T>::Schema(builder)}}};
    }
};

// A polymorphic value: an object whose "$type" names a registered class that can stand for T.
// A concrete record T may leave "$type" out.
template <typename T>
struct Codec<std::shared_ptr<T>> {
    // The class taken when the content names none. It is null for an interface or an abstract
    // record, of which no object can be made without a named class.
    static const ClassInfo* Fallback() {
        if constexpr (IsRecord<T> && !std::is_abstract_v<T>)
            return &Records::Of<T>();
        else
            return nullptr;
    }
    static void Read(const Json& value, std::shared_ptr<T>& out, ReadContext& context) {
        // Cleared first, so that null content and a type that cannot be resolved both leave the
        // field null, never with its former object.
        out.reset();
        if (value.is_null()) return;
        static const std::string name = NameOf<T>();
        const ClassInfo* type =
            ResolvePolymorphicType(value, TypeKey<T>(), name, Fallback(), context);
        if (!type) return;
        std::shared_ptr<void> self = type->Create();
        // The object already has its final place on the heap, so references noted while its fields
        // are read keep their address when `out` takes it over.
        type->ReadFields(self.get(), value, context);
        // Shares ownership with `self` but points to the T part of the object. CastTo finds that
        // part, which need not lie at the start of the object when T is one of several bases.
        out = std::shared_ptr<T>(self, static_cast<T*>(type->CastTo(TypeKey<T>(), self.get())));
    }
    static Json Write(const std::shared_ptr<T>& value, const WriteContext& context) {
        if (!value) return nullptr;
        // Looks the class up by the object itself rather than by T, and `self` goes with that
        // class. The two must be used together, as below and in Walk and Remap.
        auto [type, self] = Records::Dynamic(*value);
        if (!type) {
            Log::Error(Str("A ", NameOf<T>(), " of an unregistered class (",
                           SimpleTypeName(typeid(*value)), ") is written as null"));
            return nullptr;
        }
        // Uses WriteTyped where the codec of a plain record uses WriteFields, because the field's
        // type alone does not tell which class was stored.
        return type->WriteTyped(self, context);
    }
    // Clones the object instead of copying the pointer, so that changing the copy's value leaves
    // the original's alone.
    static void Copy(const std::shared_ptr<T>& from, std::shared_ptr<T>& to) {
        to = from ? Clone(*from) : nullptr;
    }
    static void Walk(const std::shared_ptr<T>& value, Walker& walker) {
        if (!value) return;
        auto [type, self] = Records::Dynamic(*value);
        // An object of an unregistered class has no field list and is passed over without a
        // message; only Write logs it.
        if (type) type->WalkFields(self, walker);
    }
    static void Remap(std::shared_ptr<T>& value, const RefRemap& remap) {
        if (!value) return;
        auto [type, self] = Records::Dynamic(*value);
        // Dynamic gives a const address, but the object was reached through a pointer that allows
        // changes, so the const can be cast away.
        if (type) type->RemapFields(const_cast<void*>(self), remap);
    }
    static Json Schema(SchemaBuilder& builder) {
        return {{"anyOf", {{{"type", "null"}}, builder.PolymorphicRef(TypeKey<T>(), NameOf<T>())}}};
    }
};

// A record held by value. Its class is always T itself, so the ClassInfo comes from the static
// type and no lookup by object is needed, in contrast to the shared_ptr codec.
template <IsRecord T>
struct Codec<T> {
    static void Read(const Json& value, T& out, ReadContext& context) {
        ReadRecordObject(Records::Of<T>(), &out, value, context);
    }
    static Json Write(const T& value, const WriteContext& context) {
        return Records::Of<T>().WriteFields(&value, context);
    }
    static void Copy(const T& from, T& to) { Records::Of<T>().CopyFields(&from, &to); }
    static void Walk(const T& value, Walker& walker) {
        Records::Of<T>().WalkFields(&value, walker);
    }
    static void Remap(T& value, const RefRemap& remap) {
        Records::Of<T>().RemapFields(&value, remap);
    }
    static Json Schema(SchemaBuilder& builder) { return builder.RecordRef(Records::Of<T>()); }
};

template <typename T>
struct Codec<AssetRef<T>> : PlainCodec<AssetRef<T>> {
    // Stores the path only and loads nothing: the AssetRef resolves itself on first use. A refused
    // value leaves the field as it was, while an accepted empty path clears it.
    static void Read(const Json& value, AssetRef<T>& out, ReadContext& context) {
        std::string path;
        if (ReadAssetPath(value, AssetRef<T>::Kind(), path, context))
            out = path.empty() ? AssetRef<T>() : AssetRef<T>(std::move(path));
    }
    // An asset made in code has no path and is written as null, so it does not survive writing and
    // reading back.
    static Json Write(const AssetRef<T>& value, const WriteContext&) {
        return value.Path().empty() ? Json() : Json(value.Path());
    }
    // Reports the kind and path without resolving the asset, so a walk over records loads no
    // files.
    static void Walk(const AssetRef<T>& value, Walker& walker) {
        if (!value.Path().empty()) walker.OnAsset(AssetRef<T>::Kind(), value.Path());
    }
    static Json Schema(SchemaBuilder&) { return AssetSchema(AssetRef<T>::Kind()); }
};

// A reference to a scene object or to a behaviour (or an interface a behaviour implements),
// resolved by the template once its whole tree exists.
template <typename T>
struct Codec<Ref<T>> : PlainCodec<Ref<T>> {
    static constexpr bool kWantsObject = std::is_same_v<T, SceneObject>;

    // The target may not exist yet, so this only describes what is wanted in a PendingRef: the
    // name of the type, a test for suitable behaviours and a function that sets the field. Until
    // that function runs, the field stays empty.
    static void Read(const Json& value, Ref<T>& out, ReadContext& context) {
        out.Reset();
        if (value.is_null()) return;
        PendingRef pending;
        pending.WantsObject = kWantsObject;
        static const std::string wanted = NameOf<T>();
        pending.Wanted = wanted;
        // Only set for behaviour references; one to a SceneObject has no behaviour to test and
        // leaves Accepts unset.
        if constexpr (!kWantsObject)
            pending.Accepts = [](Behaviour& behaviour) {
                // Any behaviour is a Behaviour (and the cast of one to itself would be a
                // pointer compared with null that the compiler warns of).
                if constexpr (std::is_same_v<T, Behaviour>)
                    return true;
                else
                    return dynamic_cast<T*>(&behaviour) != nullptr;
            };
        // Keeps the address of the field beyond this call. Whatever holds the field must neither
        // move nor be destroyed before Assign runs, which is why vectors are sized before their
        // elements are read.
        pending.Assign = [&out](SceneObject* object, Behaviour* behaviour) {
            if constexpr (kWantsObject)
                out = Ref<T>(object);
            else
                out = Ref<T>(dynamic_cast<T*>(behaviour));
        };
        ReadRef(value, context, std::move(pending));
    }
    static Json Write(const Ref<T>& value, const WriteContext& context) {
        // An empty reference is written as null, which Read turns back into an empty one.
        T* target = value.get();
        if (!target) return nullptr;
        // Exactly one of the first two arguments is meant to be set: the object for a
        // Ref<SceneObject>, else the behaviour. T may be an interface that does not derive from
        // Behaviour, so the behaviour is found by a dynamic cast.
        if constexpr (kWantsObject)
            return WriteRef(target, nullptr, context);
        else
            return WriteRef(nullptr, dynamic_cast<const Behaviour*>(target), context);
    }
    static void Remap(Ref<T>& value, const RefRemap& remap) {
        // Looks up the id of the present target. With CloneObject's map, a target inside the
        // copied tree gives its copy, and one outside gives null, which keeps the reference as it
        // is.
        Entity* copy = remap.Find(value.Id());
        if (!copy) return;
        // The static cast relies on the map pairing the id of a scene object with another scene
        // object, as CopyTree does. For behaviours the dynamic cast finds the T part, which may be
        // an interface beside Entity.
        if constexpr (kWantsObject)
            value = Ref<T>(static_cast<SceneObject*>(copy));
        else
            value = Ref<T>(dynamic_cast<T*>(copy));
    }
    static Json Schema(SchemaBuilder&) { return RefSchema(NameOf<T>()); }
};

}  // namespace stage
