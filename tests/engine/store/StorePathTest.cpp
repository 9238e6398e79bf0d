#include "engine/store/StorePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

using namespace stage;

// Sets an environment variable for the scope of one case and restores it afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) _old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (_old)
            setenv(_name, _old->c_str(), 1);
        else
            unsetenv(_name);
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

// The folder is the application's own: the engine adds no name of its own.
TEST(StorePathTest, DefaultFollowsTheUserDataFolder) {
    const struct {
        const char* Application;
        const char* DataHome;
        const char* Home;
        const char* Expected;
    } cases[] = {
        {"novels", "/data/home", "/home/player", "/data/home/novels/save.db"},
        {"novels", nullptr, "/home/player", "/home/player/.local/share/novels/save.db"},
        {"novels", "", "/home/player", "/home/player/.local/share/novels/save.db"},
        {"novels", "relative/data", "/home/player", "/home/player/.local/share/novels/save.db"},
        {"tide-charts", nullptr, "/home/player", "/home/player/.local/share/tide-charts/save.db"},
    };
    for (const auto& c : cases) {
        ScopedEnvironment dataHome("XDG_DATA_HOME", c.DataHome);
        ScopedEnvironment home("HOME", c.Home);
        EXPECT_EQ(DefaultStorePath(c.Application), c.Expected)
            << c.Application << " " << (c.DataHome ? c.DataHome : "(unset)");
    }
}

TEST(StorePathTest, AChosenPathWinsUntilCleared) {
    ScopedEnvironment dataHome("XDG_DATA_HOME", "/data/home");
    SetStoreApplication("novels");
    SetStorePath("/tmp/elsewhere/run.db");
    EXPECT_EQ(StorePath(), "/tmp/elsewhere/run.db");
    SetStorePath({});
    EXPECT_EQ(StorePath(), "/data/home/novels/save.db");
    SetStoreApplication({});
}

// A program that neither chose a file nor named itself would open somebody's saves by guess.
TEST(StorePathDeathTest, AStoreWithNoPathAndNoApplicationIsAProgrammingError) {
    EXPECT_DEATH(
        {
            SetStorePath({});
            SetStoreApplication({});
            StorePath();
        },
        "no store was chosen");
    EXPECT_DEATH(SetStoreApplication("../novels"), "cannot name a folder");
}

}  // namespace
