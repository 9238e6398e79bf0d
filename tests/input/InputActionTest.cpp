/*
 * Checks when two InputActions count as equal, what calling one reaches, and what happens once its
 * target is gone. Receiver records its calls on a behaviour owned by the scene, while the free
 * functions share one global counter that has to be zeroed before counting. Equality runs through
 * a table of pairs, calls are checked before and after the receiver's object is destroyed, and the
 * last test clears an action from inside its own lambda.
 */
#include "input/InputAction.h"

#include <gtest/gtest.h>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"

namespace {

class Receiver : public stage::Behaviour {
    STAGE_BEHAVIOUR(Receiver, stage::Behaviour)
public:
    int Calls = 0;
    int Last = 0;
    void Count() { ++Calls; }
    // Same signature as Count, so two actions on one receiver differ in nothing but the method.
    void Other() {}
    void Take(int value) { Last = value; }
};

int freeCalls = 0;
void FreeCount() {
    ++freeCalls;
}
void FreeOther() {}

// Actions built anew for the same receiver and method are one callback; everything else is not.
TEST(InputActionTest, EqualWhenBuiltForTheSameReceiverAndMethod) {
    stage::Scene scene;
    auto& a = scene.CreateObject("A").AddBehaviour<Receiver>();
    auto& b = scene.CreateObject("B").AddBehaviour<Receiver>();
    auto lambda = [] {};
    // Both sides of its case are copies of this one action and compare equal, while converting the
    // lambda twice gives two unequal actions.
    InputAction<> copied(lambda);

    struct Case {
        const char* what;
        InputAction<> left, right;
        bool equal;
    };
    const Case cases[] = {
        {"same receiver and method", {&a, &Receiver::Count}, {&a, &Receiver::Count}, true},
        {"another method", {&a, &Receiver::Count}, {&a, &Receiver::Other}, false},
        {"another receiver", {&a, &Receiver::Count}, {&b, &Receiver::Count}, false},
        {"same function", {&FreeCount}, {&FreeCount}, true},
        {"another function", {&FreeCount}, {&FreeOther}, false},
        {"a lambda and its copy", copied, copied, true},
        {"two lambdas from one expression", {lambda}, {lambda}, false},
        {"two empty ones", {}, {nullptr}, true},
        {"empty and bound", {}, {&a, &Receiver::Count}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.left == c.right, c.equal) << c.what;
}

TEST(InputActionTest, CallsItsTargetAndNothingOnceTheReceiverIsDestroyed) {
    stage::Scene scene;
    stage::SceneObject& object = scene.CreateObject("A");
    auto& receiver = object.AddBehaviour<Receiver>();
    InputAction<> count(&receiver, &Receiver::Count);
    InputAction<int> take(&receiver, &Receiver::Take);
    InputAction<> function(&FreeCount);
    // The counter is global, so a repeated run in one process would otherwise start above zero.
    freeCalls = 0;

    count();
    take(7);
    function();
    EXPECT_EQ(receiver.Calls, 1);
    EXPECT_EQ(receiver.Last, 7);
    EXPECT_EQ(freeCalls, 1);

    // Built while the receiver still lives, because its reference must not be used after the
    // Destroy.
    InputAction<> later(&receiver, &Receiver::Count);
    scene.Destroy(object);
    count();  // must not touch the destroyed receiver
    EXPECT_TRUE(count == later) << "equality outlives the receiver, so removal still works";
    InputAction<>{}();  // an empty action does nothing
}

TEST(InputActionTest, ALambdaMayOverwriteTheFieldItWasCalledFrom) {
    int calls = 0;
    InputAction<> slot;
    // The string is read after the slot is cleared, so a total of 64 shows that the captures
    // outlived the assignment.
    slot = [&slot, &calls, big = std::string(64, 'x')] {
        slot = nullptr;  // frees this lambda's own storage but for the held reference
        calls += int(big.size());
    };
    slot();
    EXPECT_EQ(calls, 64);
    EXPECT_FALSE(slot);
}

}  // namespace
