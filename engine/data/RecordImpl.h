#pragma once

// Template definitions of the registry (included by Record.h).

#include "engine/data/Record.h"

namespace stage {

// What an asset kind checks beyond its fields (names unique, times in range) once a document
// read cleanly: `object` is the loaded `expected`; any error added refuses the file.
using ConfigCheck = void (*)(const void* object, const std::string& file,
                             std::vector<DataError>& errors);

// Loads a config asset file as `expected` (Config.cpp): null, with the errors reported, when the
// file is not a clean document of that class or `check` finds fault with it.
std::shared_ptr<void> LoadConfigFile(const ClassInfo& expected, const AssetFile& file,
                                     ConfigCheck check = nullptr);

template <typename T, typename B>
void Records::DescribeWithBases(FieldList<T>& fields) {
    if constexpr (IsRecord<B>) {
        [&]<typename... Bs>(TypeList<Bs...>) {
            (DescribeWithBases<T, Bs>(fields), ...);
        }(typename B::StageRecordBases{});
        B::StageDescribe(fields);
    }
}

template <typename T, typename B>
void Records::AddBase(ClassInfo& info, FieldList<T>& fields) {
    static_assert(std::is_base_of_v<B, T>, "STAGE_RECORD lists a class that is not a base");
    info.Bases.push_back({TypeKey<B>(), NameOf<B>(), [](void* self) -> void* {
                              return static_cast<B*>(static_cast<T*>(self));
                          }});
    if constexpr (IsRecord<B>) {
        const ClassInfo& base = Of<B>();
        for (const ClassInfo::BaseLink& link : base.Bases)
            info.Bases.push_back({link.Key, link.Name, [cast = link.Cast](void* self) -> void* {
                                      return cast(static_cast<B*>(static_cast<T*>(self)));
                                  }});
        DescribeWithBases<T, B>(fields);
    }
}

template <typename T, typename... Bases>
void Records::AddBases(ClassInfo& info, FieldList<T>& fields, TypeList<Bases...>) {
    (AddBase<T, Bases>(info, fields), ...);
}

template <typename T>
void Records::RegisterConfigLoader() {
    // A module may register its own loader for the type, before or after this.
    if (Assets::HasLoader<T>()) return;
    Assets::Register<T>("config", {".json"}, [](const AssetFile& file) {
        return std::static_pointer_cast<T>(LoadConfigFile(Records::Of<T>(), file));
    });
}

template <typename T>
const ClassInfo& Records::Build() {
    auto info = std::make_unique<ClassInfo>();
    info->Name = std::string(T::StageRecordName);
    info->Key = TypeKey<T>();
    info->Type = typeid(T);
    info->Abstract = std::is_abstract_v<T>;
    FieldList<T> fields(info->Fields, info->Description, T::StageRecordName);
    AddBases(*info, fields, typename T::StageRecordBases{});
    T::StageDescribe(fields);
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>) {
        if constexpr (std::is_base_of_v<Behaviour, T>) {
            info->CreateBehaviour = []() -> MadeBehaviour {
                auto behaviour = std::make_unique<T>();
                void* self = behaviour.get();
                return {std::move(behaviour), self};
            };
            info->BehaviourType = T::StaticType();
        } else {
            info->Create = []() -> std::shared_ptr<void> { return std::make_shared<T>(); };
        }
    }
    const ClassInfo& added = Add(std::move(info));
    if constexpr (!std::is_abstract_v<T> && !std::is_base_of_v<Behaviour, T> &&
                  std::is_default_constructible_v<T>)
        RegisterConfigLoader<T>();
    return added;
}

template <typename T>
std::pair<const ClassInfo*, const void*> Records::Dynamic(const T& object) {
    if constexpr (std::is_polymorphic_v<T>) {
        const ClassInfo* type = Find(std::type_index(typeid(object)));
        return {type, dynamic_cast<const void*>(&object)};
    } else if constexpr (IsRecord<T>) {
        return {&Of<T>(), &object};
    } else {
        return {nullptr, &object};
    }
}

template <typename T>
std::shared_ptr<T> Clone(const T& original) {
    auto [type, self] = Records::Dynamic(original);
    STAGE_ASSERT(type, "Clone of a ", SimpleTypeName(typeid(original)),
                 " whose class is not registered: declare STAGE_RECORD in it");
    STAGE_ASSERT(type->Create, "Clone of a ", type->Name,
                 ": behaviours and abstract classes are not copied as values");
    std::shared_ptr<void> copy = type->Create();
    type->CopyFields(self, copy.get());
    return std::shared_ptr<T>(copy, static_cast<T*>(type->CastTo(TypeKey<T>(), copy.get())));
}

}  // namespace stage
