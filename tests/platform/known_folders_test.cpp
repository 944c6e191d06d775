/*
 * Checks the lookups of the user's folders and of the running program, and the repair of invalid
 * UTF-8. The folder test changes the environment step by step under one guard, so each expectation
 * rests on the values set before it.
 */
#include "platform/executable.h"
#include "platform/known_folders.h"
#include "platform/utf8_text.h"

#include "../support/env_guard.h"

#include <gtest/gtest.h>

using namespace tesmora::platform;

namespace {

TEST(KnownFolders, FollowTheEnvironmentAndIgnoreRelativeValues)
{
    tesmora::testing::EnvGuard env;
    env.set("HOME", "/home/someone");
    env.set("XDG_CONFIG_HOME", "/elsewhere/config");
    EXPECT_EQ(home_dir(), std::filesystem::path("/home/someone"));
    EXPECT_EQ(config_dir(), std::filesystem::path("/elsewhere/config"));

    env.set("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(config_dir(), std::filesystem::path("/home/someone/.config"));
    env.unset("XDG_CONFIG_HOME");
    EXPECT_EQ(config_dir(), std::filesystem::path("/home/someone/.config"));

    // Without HOME the password database still knows the user's home.
    env.unset("HOME");
    auto home = home_dir();
    ASSERT_TRUE(home);
    EXPECT_TRUE(home->is_absolute());
    env.set("HOME", "not/absolute");
    // A relative HOME counts as none: the answer is the one found with HOME unset.
    EXPECT_EQ(home_dir(), home);
}

TEST(Executable, IsThisTestProgram)
{
    auto path = current_exe_path();
    ASSERT_TRUE(path) << path.error().message();
    EXPECT_TRUE(path->is_absolute());
    // Tied to the name of the test binary: renaming that target breaks this line.
    EXPECT_EQ(path->filename(), "test_platform");
    EXPECT_EQ(current_exe_text().value(), path->string());
}

TEST(Utf8Lossy, ReplacesOnlyInvalidSequences)
{
    EXPECT_EQ(utf8_lossy("Tâches /tmp/été"), "Tâches /tmp/été");
    // The literal is split because "\xffb" would be read as one longer hex escape.
    EXPECT_EQ(utf8_lossy(std::string("a\xff"
                                     "b",
                                     3)),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(utf8_lossy(std::string("\xC3", 1)), "\xEF\xBF\xBD");
    EXPECT_EQ(utf8_lossy(""), "");
}

} // namespace
