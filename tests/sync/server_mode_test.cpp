/*
 * Checks how a device stops being the always-on server and how it finds the host name to give to
 * others. The code under test runs `systemctl` and `tailscale`, so the fixture replaces both with
 * small shell scripts in a temporary folder that becomes the whole PATH. The scripts record their
 * arguments or print a chosen answer, and their exit status shows which failures are tolerated.
 * The mode itself is read back from the `sync_mode` meta entry.
 */
#include "sync/server_mode.h"

#include "../support/env_guard.h"
#include "analysis/unicode.h"
#include "store/store_files.h"
#include "sync_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace tesmora::sync {
namespace {

namespace fs = std::filesystem;
using testing::Device;
using testing::TempDir;

// All trailing dots are removed, and a name with nothing left counts as none. A missing field, a
// value that isn't text, or a report that isn't a JSON object gives no name rather than an error.
TEST(TailscaleName, SelfDnsNameWithoutTrailingDots)
{
    struct Case
    {
        const char* report;
        std::optional<std::string> name;
    };
    for (const Case& c : {
             Case{R"({"Self":{"DNSName":"serveur.tail1234.ts.net."}})", "serveur.tail1234.ts.net"},
             Case{R"({"Version":"1.60","Self":{"HostName":"x","DNSName":"bureau..."}})", "bureau"},
             Case{R"({"Self":{"DNSName":""}})", std::nullopt},
             Case{R"({"Self":{"DNSName":"..."}})", std::nullopt},
             Case{R"({"Self":{"DNSName":5}})", std::nullopt},
             Case{R"({"Self":{}})", std::nullopt},
             Case{R"({"BackendState":"Stopped"})", std::nullopt},
             Case{"tailscale n'est pas lancé", std::nullopt},
             Case{"[1]", std::nullopt},
         }) {
        EXPECT_EQ(tailscale_dns_name(c.report), c.name) << c.report;
    }
}

// Programs of the test's making, found first on PATH.
class FakeTools : public ::testing::Test
{
protected:
    // PATH holds this folder and nothing else, so the machine's real programs can't be reached.
    // The scripts must therefore keep to shell built-ins such as `echo` and `printf`.
    void SetUp() override { env.set("PATH", bin.path().string()); }

    void tool(const std::string& name, const std::string& script)
    {
        fs::path path = bin.path() / name;
        // The unnamed stream is closed at the end of this statement, so the script is complete
        // before it is made executable and run.
        std::ofstream(path) << "#!/bin/sh\n" << script << "\n";
        ::chmod(path.c_str(), 0755);
    }
    // Gives an empty string if no script has written the file yet.
    std::string calls() const
    {
        auto text = store::read_whole_file(bin.path() / "calls");
        return text ? *text : std::string();
    }

    TempDir bin;
    tesmora::testing::EnvGuard env;
};

TEST_F(FakeTools, LeavingServerModeStopsAndRemovesTheUserService)
{
    // Each call is recorded and then fails with status 3, which must not keep the device from
    // leaving server mode.
    tool("systemctl", "echo \"$@\" >> " + (bin.path() / "calls").string() + "; exit 3");
    TempDir config;
    TempDir home;
    env.set("XDG_CONFIG_HOME", config.path().string());
    env.set("HOME", home.path().string());
    // The unit file is placed in both possible folders. XDG_CONFIG_HOME wins when it is set, so
    // the copy under HOME must remain.
    for (const TempDir* dir : {&config, &home}) {
        fs::path units =
            dir == &config ? dir->path() / "systemd" / "user" : dir->path() / ".config" / "systemd" / "user";
        fs::create_directories(units);
        std::ofstream(units / "tesmora-serveur.service") << "[Unit]\n";
    }

    Device device;
    ASSERT_TRUE(leave_server_mode(device.store));
    EXPECT_EQ(calls(), "--user disable --now tesmora-serveur.service\n--user daemon-reload\n");
    EXPECT_FALSE(fs::exists(config.path() / "systemd" / "user" / "tesmora-serveur.service"));
    EXPECT_TRUE(fs::exists(home.path() / ".config" / "systemd" / "user" / "tesmora-serveur.service"));
    EXPECT_EQ(device.store.meta_get("sync_mode"), "client");
}

TEST_F(FakeTools, LeavingServerModeWithoutConfigFolderOrSystemctl)
{
    tool("systemctl", "echo \"$@\" >> " + (bin.path() / "calls").string());
    // With neither variable set there is no folder to search for the unit file, yet the service is
    // still disabled.
    env.unset("XDG_CONFIG_HOME");
    env.unset("HOME");
    Device device;
    ASSERT_TRUE(leave_server_mode(device.store));
    EXPECT_EQ(calls(), "--user disable --now tesmora-serveur.service\n--user daemon-reload\n");
    EXPECT_EQ(device.store.meta_get("sync_mode"), "client");

    fs::remove(bin.path() / "systemctl");
    // Another value is stored first, so that reading "client" afterwards proves it was written
    // again without `systemctl`.
    ASSERT_TRUE(device.store.meta_set("sync_mode", "autre"));
    ASSERT_TRUE(leave_server_mode(device.store));
    EXPECT_EQ(device.store.meta_get("sync_mode"), "client");
    auto missing = run_systemctl_user({"status"});
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "systemctl");
}

TEST_F(FakeTools, SystemctlOutputIsTrimmedWhateverItsStatus)
{
    // Blanks and line ends are trimmed on both sides, and status 4 doesn't turn the output into an
    // error.
    tool("systemctl", "printf '  actif \\n\\n'; exit 4");
    EXPECT_EQ(run_systemctl_user({"is-active", "x"}), "actif");
}

TEST_F(FakeTools, HostNameFromTailscaleEvenWhenItFails)
{
    // The name is taken from the output even though the program exits with 1.
    tool("tailscale", R"(echo '{"Self":{"DNSName":"serveur.tail1234.ts.net."}}'; exit 1)");
    EXPECT_EQ(server_host_name(), "serveur.tail1234.ts.net");
}

TEST_F(FakeTools, HostNameFallsBackToTheHostnameFile)
{
    // The expected name is read from the machine running the test, and is empty if it has no such
    // file.
    auto file = store::read_whole_file("/etc/hostname");
    std::string expected = file ? std::string(analysis::trim(*file)) : std::string();
    tool("tailscale", R"(echo '{"Self":{"DNSName":""}}')");
    EXPECT_EQ(server_host_name(), expected);
    // The first check covers a report without a name, this one a program that can't be started.
    fs::remove(bin.path() / "tailscale");
    EXPECT_EQ(server_host_name(), expected);
}

} // namespace
} // namespace tesmora::sync
