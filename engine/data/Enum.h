#pragma once

// Names of enum values for authored data. Declare them once, next to the enum:
//
//     enum class EPosType { None = -1, Left = 0, Right = 1, Center = 2 };
//     STAGE_ENUM(EPosType, None, Left, Right, Center)
//
// at namespace scope, or with STAGE_NESTED_ENUM inside the class that holds the enum. A flags
// enum (values combine bit by bit) uses STAGE_FLAGS / STAGE_NESTED_FLAGS: any number is then a
// valid value, and the names are its single bits or named combinations.
//
// Content writes an enum value by name ("Left") or by number (0).

#include <concepts>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <vector>

namespace stage {

struct EnumEntry {
    std::string_view Name;
    int64_t Value;
};

struct EnumInfo {
    std::string_view Name;
    bool Flags = false;
    std::vector<EnumEntry> Entries;

    const EnumEntry* Find(std::string_view name) const {
        for (const EnumEntry& entry : Entries)
            if (entry.Name == name) return &entry;
        return nullptr;
    }
    const EnumEntry* Find(int64_t value) const {
        for (const EnumEntry& entry : Entries)
            if (entry.Value == value) return &entry;
        return nullptr;
    }
};

// An enum is authorable when STAGE_ENUM (found by argument-dependent lookup) describes it.
template <typename E>
concept IsAuthoredEnum = std::is_enum_v<E> && requires(E e) {
    { StageEnumInfo(e) } -> std::same_as<const EnumInfo&>;
};

template <typename E>
const EnumInfo& EnumInfoOf() {
    return StageEnumInfo(E{});
}

}  // namespace stage

#define STAGE_PARENS_ ()
#define STAGE_EXPAND_(...) \
    STAGE_EXPAND4_(STAGE_EXPAND4_(STAGE_EXPAND4_(STAGE_EXPAND4_(__VA_ARGS__))))
#define STAGE_EXPAND4_(...) \
    STAGE_EXPAND3_(STAGE_EXPAND3_(STAGE_EXPAND3_(STAGE_EXPAND3_(__VA_ARGS__))))
#define STAGE_EXPAND3_(...) \
    STAGE_EXPAND2_(STAGE_EXPAND2_(STAGE_EXPAND2_(STAGE_EXPAND2_(__VA_ARGS__))))
#define STAGE_EXPAND2_(...) \
    STAGE_EXPAND1_(STAGE_EXPAND1_(STAGE_EXPAND1_(STAGE_EXPAND1_(__VA_ARGS__))))
#define STAGE_EXPAND1_(...) __VA_ARGS__
#define STAGE_FOR_EACH_(macro, fixed, ...) \
    __VA_OPT__(STAGE_EXPAND_(STAGE_FOR_EACH_HELPER_(macro, fixed, __VA_ARGS__)))
#define STAGE_FOR_EACH_HELPER_(macro, fixed, first, ...) \
    macro(fixed, first) __VA_OPT__(STAGE_FOR_EACH_AGAIN_ STAGE_PARENS_(macro, fixed, __VA_ARGS__))
#define STAGE_FOR_EACH_AGAIN_() STAGE_FOR_EACH_HELPER_

#define STAGE_ENUM_ENTRY_(E, value) ::stage::EnumEntry{#value, static_cast<int64_t>(E::value)},
#define STAGE_ENUM_BODY_(E, flags, ...)                                       \
    const ::stage::EnumInfo& StageEnumInfo(E) {                               \
        static const ::stage::EnumInfo info{                                  \
            #E, flags, {STAGE_FOR_EACH_(STAGE_ENUM_ENTRY_, E, __VA_ARGS__)}}; \
        return info;                                                          \
    }

#define STAGE_ENUM(E, ...) inline STAGE_ENUM_BODY_(E, false, __VA_ARGS__)
#define STAGE_FLAGS(E, ...) inline STAGE_ENUM_BODY_(E, true, __VA_ARGS__)
#define STAGE_NESTED_ENUM(E, ...) friend STAGE_ENUM_BODY_(E, false, __VA_ARGS__)
#define STAGE_NESTED_FLAGS(E, ...) friend STAGE_ENUM_BODY_(E, true, __VA_ARGS__)
