#pragma once

#include <optional>
#include <tuple>
#include <type_traits>

// Class markers. A class lists its own markers once with NOVELS_CLASS_ATTRIBUTES; it also has
// those of the classes it derives from, which a look-up that inherits finds after its own.
//
//     class SaveManager : public Singleton<SaveManager> {
//         NOVELS_CLASS_ATTRIBUTES(SaveManager, AutoCreateSingletonAttribute{})
//         ...
//     };
//
// The macro also declares a hidden friend that argument-dependent lookup finds from any class
// below `Self`: among the marked classes above a class, overload resolution picks the nearest
// (the best pointer conversion), and the constraint keeps a class from finding itself. So the
// chain of marked ancestors is walked without any class naming its base.
#define NOVELS_CLASS_ATTRIBUTES(Self, ...)                                                \
public:                                                                                   \
    static constexpr auto ClassAttributes() {                                             \
        return std::tuple{__VA_ARGS__};                                                   \
    }                                                                                     \
    using ClassAttributesOwner = Self;                                                    \
    template <typename Below>                                                             \
    requires(!std::is_same_v<Below, Self>) friend constexpr Self* NovelsMarkedAncestorOf( \
        const Self*, const Below*) {                                                      \
        return nullptr;                                                                   \
    }                                                                                     \
                                                                                          \
private:

template <typename T>
concept HasClassAttributes = requires {
    T::ClassAttributes();
    typename T::ClassAttributesOwner;
};

// A marked class strictly above T, the nearest one.
template <typename T>
concept HasMarkedAncestor = requires(const T* self) {
    NovelsMarkedAncestorOf(self, self);
};
template <HasMarkedAncestor T>
using MarkedAncestorOf = std::remove_pointer_t<decltype(NovelsMarkedAncestorOf(
    static_cast<const T*>(nullptr), static_cast<const T*>(nullptr)))>;

struct AttributeExt {
    // The first marker of kind A on class T, looking at what T inherits when `inherit` is true.
    template <typename A, typename T>
    static std::optional<A> GetFirstAttr(bool inherit) {
        if constexpr (!HasClassAttributes<T>) {
            return std::nullopt;
        } else {
            // Markers of the nearest class at or above T that lists any come first, then those
            // of the marked classes above it, nearest first.
            using Owner = typename T::ClassAttributesOwner;
            if (!inherit && !std::is_same_v<Owner, T>) return std::nullopt;
            if (std::optional<A> own = FirstOf<A>(Owner::ClassAttributes())) return own;
            if constexpr (HasMarkedAncestor<Owner>) {
                if (inherit) return GetFirstAttr<A, MarkedAncestorOf<Owner>>(true);
            }
            return std::nullopt;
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
