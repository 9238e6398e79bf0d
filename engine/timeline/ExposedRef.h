#pragma once

// References that a timeline asset makes to the scene that plays it. A timeline asset is shared
// by every player that plays it and lives outside any template, so it cannot point at scene
// objects itself: a clip names what it needs ("Hero", "LampFx"), and the player that plays the
// clip holds the table from those names to objects of its scene (its ExposedReferences,
// authored in the player's template). The name is looked up each time the clip uses it, so a
// clip always reaches what its player holds now, and nothing once that is destroyed.
//
//     class PBPlayAnimation : public stage::ClipBehaviour {
//         stage::ExposedRef<Animator> Anim;                  // "Anim": "HeroAnimator"
//         void ProcessFrame(const stage::ClipFrame& frame) override {
//             if (Animator* anim = Anim.Resolve(frame.Player)) anim->Play("Walk");
//         }
//     };

#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/Behaviour.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"

namespace stage {

class TimelinePlayer;

// A scene object or one of its behaviours, for the duration of one call.
struct SceneEntity {
    SceneObject* Object = nullptr;
    stage::Behaviour* Behaviour = nullptr;

    explicit operator bool() const { return Object || Behaviour; }
    // The object itself, or the object the behaviour is on.
    SceneObject* OwnerObject() const { return Behaviour ? &Behaviour->Object() : Object; }
    // The entity as a T: the behaviour when it is one, else the first T on the object (the
    // object itself when T is SceneObject).
    template <typename T>
    T* As() const {
        if constexpr (std::is_same_v<T, SceneObject>) {
            return OwnerObject();
        } else {
            if (Behaviour)
                if (T* typed = dynamic_cast<T*>(Behaviour)) return typed;
            SceneObject* object = OwnerObject();
            return object ? object->Get<T>() : nullptr;
        }
    }
};

// A weak reference to a scene object or to one behaviour of it, authored in a template as
// {"$ref": "Path"} (the object) or {"$ref": "Path", "type": "Animator"} (that behaviour).
class SceneEntityRef {
public:
    SceneEntityRef() = default;
    SceneEntityRef(SceneObject* object) : _object(object) {}
    SceneEntityRef(Behaviour* behaviour) : _behaviour(behaviour) {}

    SceneEntity get() const { return {_object.get(), _behaviour.get()}; }
    explicit operator bool() const { return bool(get()); }
    bool IsBehaviour() const { return _behaviour.Id() != ObjectId{}; }

    const Ref<SceneObject>& ObjectRef() const { return _object; }
    const Ref<Behaviour>& BehaviourRef() const { return _behaviour; }
    void Reset() { *this = SceneEntityRef(); }

private:
    Ref<SceneObject> _object;
    Ref<Behaviour> _behaviour;
};

// The entity a player's exposed reference `name` holds now; none when the player holds nothing
// by that name (said once per player and name) or what it held is gone.
SceneEntity ResolveExposed(const TimelinePlayer& player, const std::string& name);

// A clip field that names one of the player's exposed references. Written in a timeline asset as
// the name, a string ("Anim": "HeroAnimator"); empty or null for none.
template <typename T>
class ExposedRef {
public:
    ExposedRef() = default;
    explicit ExposedRef(std::string name) : _name(std::move(name)) {}

    const std::string& Name() const { return _name; }
    bool Empty() const { return _name.empty(); }

    // What the name stands for in `player`'s table now, as a T; null when the field is empty,
    // the name is not in the table, or the entry is gone or holds no T.
    T* Resolve(const TimelinePlayer& player) const {
        if (_name.empty()) return nullptr;
        return ResolveExposed(player, _name).template As<T>();
    }

    friend bool operator==(const ExposedRef& a, const ExposedRef& b) { return a._name == b._name; }

private:
    std::string _name;
};

// Lint and tools learn of every exposed name a record uses through a walker of this kind.
class ExposedNameWalker : public Walker {
public:
    // A field of the walked record names `name`, wanting a `wanted` ("Animator", "SceneObject").
    virtual void OnExposed(const std::string& name, std::string_view wanted) = 0;
};

template <typename T>
struct Codec<ExposedRef<T>> : PlainCodec<ExposedRef<T>> {
    static void Read(const Json& value, ExposedRef<T>& out, ReadContext& context) {
        if (value.is_null()) {
            out = ExposedRef<T>();
            return;
        }
        if (!value.is_string())
            return context.Mismatch(
                "the name of an exposed reference of the timeline player (a string)", value);
        out = ExposedRef<T>(value.get<std::string>());
    }
    static Json Write(const ExposedRef<T>& value, const WriteContext&) {
        return value.Empty() ? Json() : Json(value.Name());
    }
    static void Walk(const ExposedRef<T>& value, Walker& walker) {
        if (value.Empty()) return;
        walker.OnString(value.Name());
        if (auto* names = dynamic_cast<ExposedNameWalker*>(&walker)) {
            static const std::string wanted = NameOf<T>();
            names->OnExposed(value.Name(), wanted);
        }
    }
    static Json Schema(SchemaBuilder&) {
        return {{"type", {"string", "null"}},
                {"description", Str("the name of an exposed reference of the timeline player "
                                    "that plays the clip, standing for a ",
                                    NameOf<T>())}};
    }
};

// Reads a SceneEntityRef (Timeline.cpp): the object, or the behaviour when "type" is given.
void ReadSceneEntityRef(const Json& value, SceneEntityRef& out, ReadContext& context);
Json SceneEntityRefSchema();

template <>
struct Codec<SceneEntityRef> : PlainCodec<SceneEntityRef> {
    static void Read(const Json& value, SceneEntityRef& out, ReadContext& context) {
        ReadSceneEntityRef(value, out, context);
    }
    static Json Write(const SceneEntityRef& value, const WriteContext& context) {
        SceneEntity entity = value.get();
        if (!entity) return nullptr;
        return WriteRef(entity.Object, entity.Behaviour, context);
    }
    static void Remap(SceneEntityRef& value, const RefRemap& remap) {
        if (value.IsBehaviour()) {
            if (Entity* copy = remap.Find(value.BehaviourRef().Id()))
                value = SceneEntityRef(static_cast<Behaviour*>(copy));
        } else if (Entity* copy = remap.Find(value.ObjectRef().Id())) {
            value = SceneEntityRef(static_cast<SceneObject*>(copy));
        }
    }
    static Json Schema(SchemaBuilder&) { return SceneEntityRefSchema(); }
};

}  // namespace stage
