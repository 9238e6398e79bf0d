/*
 * Checks the life of plain and scene-bound singletons and the class markers that let one be
 * created on first access. Counters raised in the constructor and the hooks show how often an
 * instance was really built, set up and taken down. The marker test needs no instances: it asks a
 * small family of classes what they list themselves and what they inherit. The scene-bound tests
 * add the rules for where an instance is put in the scene and what destroying its object does.
 */
#include <gtest/gtest.h>

#include <optional>
#include <type_traits>

#include "foundation/MonoSingleton.h"
#include "foundation/Singleton.h"

namespace {

// Shared by Plain and Marked, so a test that reads them should use only one of the two classes.
int constructed = 0, initialized = 0, uninitialized = 0;

class Plain : public Singleton<Plain> {
public:
    Plain() { ++constructed; }

protected:
    void Initialize() override {
        ++initialized;
        EXPECT_EQ(Instance(), this);  // set before Initialize runs
    }
    void Uninitialize() override { ++uninitialized; }
};

class Marked : public Singleton<Marked> {
    NOVELS_CLASS_ATTRIBUTES(Marked, AutoCreateSingletonAttribute{})

protected:
    void Initialize() override { ++initialized; }
};

// A marker with a value, to tell whose marker a look-up found.
struct ValueMarker {
    int Value;
};
struct OtherMarker {};

// Not a singleton at all: markers can be listed on and looked up from an ordinary class.
class MarkedBase {
    NOVELS_CLASS_ATTRIBUTES(MarkedBase, AutoCreateSingletonAttribute{}, ValueMarker{1})
};
// Lists nothing itself, so what it has comes from its base alone.
class Derived : public MarkedBase {};
// Lists markers of its own: its base's are still its.
class ListsItsOwn : public MarkedBase {
    NOVELS_CLASS_ATTRIBUTES(ListsItsOwn, ValueMarker{2})
};
class BelowListsItsOwn : public ListsItsOwn {};
// Its own list has no ValueMarker, so the look-up must go on past it and past its base to
// ListsItsOwn, and stop there at 2 before reaching the 1 of MarkedBase.
class ListsOtherMarkers : public BelowListsItsOwn {
    NOVELS_CLASS_ATTRIBUTES(ListsOtherMarkers, OtherMarker{})
};

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override { constructed = initialized = uninitialized = 0; }
    // Dropping an instance that does not exist does nothing, so both can be dropped whichever
    // class the test used.
    void TearDown() override {
        Plain::DestroyInstance();
        Marked::DestroyInstance();
    }
};

TEST_F(SingletonTest, UnmarkedSingletonExistsOnlyOnceCreated) {
    EXPECT_EQ(Plain::Instance(), nullptr);
    EXPECT_FALSE(Plain::HasInstance());
    Plain* first = Plain::CreateInstance();
    EXPECT_EQ(Plain::CreateInstance(), first);
    EXPECT_EQ(Plain::Instance(), first);
    EXPECT_EQ(constructed, 1);
    EXPECT_EQ(initialized, 1);

    Plain::DestroyInstance();
    // The second call finds no instance, so Uninitialize is not run again.
    Plain::DestroyInstance();
    EXPECT_EQ(uninitialized, 1);
    EXPECT_EQ(Plain::Instance(), nullptr);
}

TEST_F(SingletonTest, MarkedSingletonIsRebuiltOnAccessAfterDestroy) {
    ASSERT_NE(Marked::Instance(), nullptr);
    Marked::DestroyInstance();
    // Asked with HasInstance, because Instance would build the marked class anew and hide that it
    // was gone.
    EXPECT_FALSE(Marked::HasInstance());
    EXPECT_NE(Marked::Instance(), nullptr);
    // One for the first access and one for the rebuild.
    EXPECT_EQ(initialized, 2);
}

TEST_F(SingletonTest, MarkersAreFoundOnBasesOnlyWhenInheriting) {
    struct Row {
        const char* Class;
        bool AutoCreates;               // Check: the class or a base carries the marker
        bool MarkedItself;              // HasAttr without inheriting
        std::optional<int> NearestTag;  // the first ValueMarker, inheriting
        std::optional<int> OwnTag;      // the first ValueMarker, not inheriting
    };
    // The class is passed as an empty type_identity value, which lets the compiler deduce T in a
    // plain call of the lambda.
    auto row = []<typename T>(const char* name, std::type_identity<T>) {
        // Reduces a found marker to its number, since ValueMarker has no comparison of its own; a
        // missing marker stays nullopt and so differs from any number.
        auto value = [](std::optional<ValueMarker> tag) {
            return tag ? std::optional<int>(tag->Value) : std::nullopt;
        };
        return Row{name, AutoCreateSingletonAttribute::Check<T>(),
                   AttributeExt::HasAttr<AutoCreateSingletonAttribute, T>(false),
                   value(AttributeExt::GetFirstAttr<ValueMarker, T>(true)),
                   value(AttributeExt::GetFirstAttr<ValueMarker, T>(false))};
    };
    const Row rows[] = {
        row("MarkedBase", std::type_identity<MarkedBase>{}),
        row("Derived", std::type_identity<Derived>{}),
        row("ListsItsOwn", std::type_identity<ListsItsOwn>{}),
        row("BelowListsItsOwn", std::type_identity<BelowListsItsOwn>{}),
        row("ListsOtherMarkers", std::type_identity<ListsOtherMarkers>{}),
        row("Plain", std::type_identity<Plain>{}),
    };
    // ListsItsOwn finds its own 2 before its base's 1. Derived gets 1 when inheriting but nothing
    // without it. AutoCreates stays true all the way down from MarkedBase, even below classes with
    // lists of their own, while MarkedItself is true for MarkedBase alone.
    const Row expected[] = {
        {"MarkedBase", true, true, 1, 1},
        {"Derived", true, false, 1, std::nullopt},
        {"ListsItsOwn", true, false, 2, 2},
        {"BelowListsItsOwn", true, false, 2, std::nullopt},
        {"ListsOtherMarkers", true, false, 2, std::nullopt},
        {"Plain", false, false, std::nullopt, std::nullopt},
    };
    // Rows are paired by position, so both tables must keep the same order; the class name only
    // labels a failure.
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(expected[i].Class);
        EXPECT_EQ(rows[i].AutoCreates, expected[i].AutoCreates);
        EXPECT_EQ(rows[i].MarkedItself, expected[i].MarkedItself);
        EXPECT_EQ(rows[i].NearestTag, expected[i].NearestTag);
        EXPECT_EQ(rows[i].OwnTag, expected[i].OwnTag);
    }
}

struct Counts {
    int Initialize = 0, Uninitialize = 0;
};
// Used by both scene-bound classes below; there is no fixture to reset it, so each test does so
// first.
Counts managerCounts;

class AutoManager : public MonoSingleton<AutoManager> {
    STAGE_BEHAVIOUR(AutoManager, MonoSingleton<AutoManager>)
    NOVELS_CLASS_ATTRIBUTES(AutoManager, AutoCreateSingletonAttribute{})

protected:
    void Initialize() override { ++managerCounts.Initialize; }
    void Uninitialize() override { ++managerCounts.Uninitialize; }
};

// Carries no marker, so Instance gives null until a test adds the behaviour to an object.
class Manual : public MonoSingleton<Manual> {
    STAGE_BEHAVIOUR(Manual, MonoSingleton<Manual>)
protected:
    void Uninitialize() override { ++managerCounts.Uninitialize; }
};

TEST(MonoSingletonTest, AutoCreatedUnderBootOrAtTheRoot) {
    managerCounts = {};
    {
        // The scene has a block of its own so that the check after it can show that the scene's
        // end also clears the instance.
        stage::Scene scene;
        AutoManager* manager = AutoManager::Instance();
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->Object().Name(), "AutoManager");
        // No object named Boot exists yet, so the manager's object goes to the root; once there is
        // one, the rebuilt manager is placed under it.
        EXPECT_EQ(manager->Object().Parent(), nullptr);
        EXPECT_EQ(managerCounts.Initialize, 1);

        // Destroying its object by any means clears the instance; the next access rebuilds it.
        scene.Destroy(manager->Object());
        EXPECT_FALSE(AutoManager::HasInstance());
        EXPECT_EQ(managerCounts.Uninitialize, 1);
        stage::SceneObject& boot = scene.CreateObject("Boot");
        AutoManager* again = AutoManager::Instance();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->Object().Parent(), &boot);
    }
    EXPECT_FALSE(AutoManager::HasInstance());
}

TEST(MonoSingletonTest, NewerInstanceWinsAndTheOlderOneLeavesItAlone) {
    managerCounts = {};
    stage::Scene scene;
    EXPECT_EQ(Manual::Instance(), nullptr);
    Manual& older = scene.CreateObject("A").AddBehaviour<Manual>();
    Manual& newer = scene.CreateObject("B").AddBehaviour<Manual>();
    EXPECT_EQ(Manual::Instance(), &newer);
    // The older behaviour is no longer the instance, so its end neither clears the newer one nor
    // runs Uninitialize. The count stays 0 until DestroyInstance drops the newer one and makes it
    // 1.
    scene.Destroy(older.Object());
    EXPECT_EQ(Manual::Instance(), &newer);
    EXPECT_EQ(managerCounts.Uninitialize, 0);
    Manual::DestroyInstance();
    EXPECT_FALSE(Manual::HasInstance());
    EXPECT_EQ(managerCounts.Uninitialize, 1);
}

}  // namespace
