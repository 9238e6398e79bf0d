#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/SceneObject.h"
#include "engine/data/Record.h"

// Authoring metadata on a string field (or a list of strings): the field holds resource paths of
// assets of one type, so that the authoring tools offer a picker of such assets and lint checks
// that each path names one. It changes nothing at run time.
//
//     STAGE_FIELD(SectionNodes).With(ResourcePathAttribute::Of<Novels::NovelsSectionData>());
//
// Built on the registry's resource-path marker, whose asset kind lint and the schema already
// read; this adds the asset's own type.
class ResourcePathAttribute : public stage::ResourcePathMarker {
public:
    // The type of asset a path names: its simple name and the asset kind it loads as.
    struct AssetType {
        std::string Name;
        std::string Kind;
    };

    // Without a type the path names an object template (a scene-object tree).
    ResourcePathAttribute() : ResourcePathAttribute(TypeOf<stage::SceneObject>()) {}
    explicit ResourcePathAttribute(AssetType type)
        : stage::ResourcePathMarker(type.Kind), Type(std::move(type)) {}

    template <typename T>
    static ResourcePathAttribute Of() {
        return ResourcePathAttribute(TypeOf<T>());
    }

    AssetType Type;

    void AddToSchema(stage::Json& schema) const override;

private:
    template <typename T>
    static AssetType TypeOf() {
        if constexpr (std::is_same_v<T, stage::SceneObject>) {
            return {"SceneObject", "template"};
        } else if constexpr (stage::IsRecord<T>) {
            // A record class loads as a config asset; a behaviour lives in a template.
            if constexpr (std::is_base_of_v<stage::Behaviour, T>)
                return {std::string(T::StageRecordName), "template"};
            else
                return {std::string(T::StageRecordName), "config"};
        } else {
            // typeid of a pointer works for asset types that are only forward-declared here.
            std::string name = stage::SimpleTypeName(typeid(T*));
            if (name.ends_with('*')) name.pop_back();
            return {name, std::string(stage::AssetKindOf<T>::Value)};
        }
    }
};
