#pragma once

#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "engine/core/Entity.h"

// A callback that knows what it calls, so that one built anew for the same receiver and method
// equals the one registered earlier and can remove it:
//
//     InputListenerManager::RegisterTouchUpEvent({this, &UIScrollSlider::OnRelease});
//     ...
//     InputListenerManager::UnRegisterTouchUpEvent({this, &UIScrollSlider::OnRelease});
//
// Three forms, each equal only to actions of the same form:
// - a method of a receiver that is a scene entity (a behaviour or a scene object): equal to every
//   action bound to the same method of the same receiver. The receiver is held by its id, like a
//   Ref, so once it is destroyed the action does nothing when called;
// - a plain function: equal to every action of the same function;
// - any other callable (a lambda): equal only to copies of itself.
//
// Calling an empty action does nothing. Copies never allocate, so an action can be called and
// passed around every frame.
template <typename... Args>
class InputAction {
public:
    InputAction() = default;
    InputAction(std::nullptr_t) {}

    template <typename Receiver, typename Owner>
    requires std::is_base_of_v<stage::Entity, Receiver> && std::is_base_of_v<Owner, Receiver>
    InputAction(Receiver* receiver, void (Owner::*method)(Args...)) {
        BindMethod<Receiver>(receiver, method);
    }
    template <typename Receiver, typename Owner>
    requires std::is_base_of_v<stage::Entity, Receiver> && std::is_base_of_v<Owner, Receiver>
    InputAction(Receiver* receiver, void (Owner::*method)(Args...) const) {
        BindMethod<Receiver>(receiver, method);
    }

    InputAction(void (*function)(Args...)) {
        if (!function) return;
        _function = function;
        _ops = &FunctionOps;
    }

    // A lambda, captureless or not, is a callable of its own: two lambdas written alike do not
    // count as one.
    template <typename Callable>
    requires(!std::is_same_v<std::decay_t<Callable>, InputAction> &&
             !std::is_same_v<std::decay_t<Callable>, std::nullptr_t> &&
             !std::is_pointer_v<std::decay_t<Callable>> &&
             std::is_invocable_v<std::decay_t<Callable>&, Args...>) InputAction(Callable&& callable)
        : _callable(std::make_shared<const std::function<void(Args...)>>(
              std::forward<Callable>(callable))),
          _ops(&CallableOps) {}

    void operator()(Args... args) const {
        if (_ops) _ops->Invoke(*this, args...);
    }

    explicit operator bool() const { return _ops != nullptr; }

    friend bool operator==(const InputAction& a, const InputAction& b) {
        if (a._ops != b._ops) return false;
        return !a._ops || a._ops->Equal(a, b);
    }
    friend bool operator==(const InputAction& a, std::nullptr_t) { return !a; }

private:
    struct Ops {
        void (*Invoke)(const InputAction& self, Args... args);
        // Called only for two actions with the same Ops.
        bool (*Equal)(const InputAction& a, const InputAction& b);
    };

    // A member pointer is at most two words on the platforms we build for.
    static constexpr size_t kMethodSize = 2 * sizeof(void*);

    template <typename Receiver, typename Method>
    void BindMethod(Receiver* receiver, Method method) {
        static_assert(sizeof(Method) <= kMethodSize && std::is_trivially_copyable_v<Method>);
        if (!receiver || !method) return;
        _receiver = receiver->Id();
        std::memcpy(_method, &method, sizeof(Method));
        _ops = &MethodOps<Receiver, Method>;
    }

    template <typename Method>
    Method StoredMethod() const {
        Method method;
        std::memcpy(&method, _method, sizeof(Method));
        return method;
    }

    template <typename Receiver, typename Method>
    static void InvokeMethod(const InputAction& self, Args... args) {
        stage::Entity* target = stage::Entity::Resolve(self._receiver);
        if (!target) return;
        (static_cast<Receiver*>(target)->*self.StoredMethod<Method>())(args...);
    }
    template <typename Method>
    static bool EqualMethod(const InputAction& a, const InputAction& b) {
        return a._receiver == b._receiver && a.StoredMethod<Method>() == b.StoredMethod<Method>();
    }
    template <typename Receiver, typename Method>
    static constexpr Ops MethodOps{&InvokeMethod<Receiver, Method>, &EqualMethod<Method>};

    static void InvokeFunction(const InputAction& self, Args... args) { self._function(args...); }
    static bool EqualFunction(const InputAction& a, const InputAction& b) {
        return a._function == b._function;
    }
    static constexpr Ops FunctionOps{&InvokeFunction, &EqualFunction};

    static void InvokeCallable(const InputAction& self, Args... args) {
        // Held for the call: the callable may overwrite the very field it was called from.
        std::shared_ptr<const std::function<void(Args...)>> keep = self._callable;
        (*keep)(args...);
    }
    static bool EqualCallable(const InputAction& a, const InputAction& b) {
        return a._callable == b._callable;
    }
    static constexpr Ops CallableOps{&InvokeCallable, &EqualCallable};

    stage::ObjectId _receiver;
    alignas(void*) unsigned char _method[kMethodSize] = {};
    void (*_function)(Args...) = nullptr;
    std::shared_ptr<const std::function<void(Args...)>> _callable;
    const Ops* _ops = nullptr;
};
