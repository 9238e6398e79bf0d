#pragma once

#include <optional>
#include <tuple>
#include <type_traits>

// Class markers. A class lists its markers once with NOVELS_CLASS_ATTRIBUTES; a derived class
// sees its base's markers unless it lists its own (which then replace them, so list again what
// should stay).
//
//     class SaveManager : public Singleton<SaveManager> {
//         NOVELS_CLASS_ATTRIBUTES(SaveManager, AutoCreateSingletonAttribute{})
//         ...
//     };
#define NOVELS_CLASS_ATTRIBUTES(Self, ...)    \
public:                                       \
    static constexpr auto ClassAttributes() { \
        return std::tuple{__VA_ARGS__};       \
    }                                         \
    using ClassAttributesOwner = Self;        \
                                              \
private:

template <typename T>
concept HasClassAttributes = requires {
    T::ClassAttributes();
    typename T::ClassAttributesOwner;
};

struct AttributeExt {
    // The first marker of kind A on class T, looking at what T inherits when `inherit` is true.
    template <typename A, typename T>
    static std::optional<A> GetFirstAttr(bool inherit) {
        if constexpr (!HasClassAttributes<T>) {
            return std::nullopt;
        } else {
            if (!inherit && !std::is_same_v<typename T::ClassAttributesOwner, T>)
                return std::nullopt;
            return FirstOf<A>(T::ClassAttributes());
        }
    }

    template <typename A, typename T>
    static bool HasAttr(bool inherit) {
        return GetFirstAttr<A, T>(inherit).has_value();
    }

private:
    template <typename A, typename Tuple>
    static std::optional<A> FirstOf(const Tuple& attributes) {
        std::optional<A> found;
        std::apply(
            [&found](const auto&... attribute) {
                (
                    [&] {
                        if constexpr (std::is_same_v<std::decay_t<decltype(attribute)>, A>)
                            if (!found) found = attribute;
                    }(),
                    ...);
            },
            attributes);
        return found;
    }
};

// Makes a singleton create itself on first access of its Instance.
struct AutoCreateSingletonAttribute {
    template <typename T>
    static bool Check() {
        return AttributeExt::GetFirstAttr<AutoCreateSingletonAttribute, T>(true).has_value();
    }
};
