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

TEST(StorePathTest, DefaultFollowsTheUserDataFolder) {
    const struct {
        const char* DataHome;
        const char* Home;
        const char* Expected;
    } cases[] = {
        {"/data/home", "/home/player", "/data/home/novels/save.db"},
        {nullptr, "/home/player", "/home/player/.local/share/novels/save.db"},
        {"", "/home/player", "/home/player/.local/share/novels/save.db"},
        {"relative/data", "/home/player", "/home/player/.local/share/novels/save.db"},
    };
    for (const auto& c : cases) {
        ScopedEnvironment dataHome("XDG_DATA_HOME", c.DataHome);
        ScopedEnvironment home("HOME", c.Home);
        EXPECT_EQ(DefaultStorePath(), c.Expected) << (c.DataHome ? c.DataHome : "(unset)");
    }
}

TEST(StorePathTest, AChosenPathWinsUntilCleared) {
    ScopedEnvironment dataHome("XDG_DATA_HOME", "/data/home");
    SetStorePath("/tmp/elsewhere/run.db");
    EXPECT_EQ(StorePath(), "/tmp/elsewhere/run.db");
    SetStorePath({});
    EXPECT_EQ(StorePath(), "/data/home/novels/save.db");
}

}  // namespace
