/*
 * Drives the discovery table with hand-made time points, so no test waits on a clock. Beacons go
 * in through record_beacon, whose result says whether a sync round is due, prune_stale_peers ages
 * entries out, and collect_discovered_peers lists the addresses left. Entries are keyed by
 * address, so one device can hold several. The last test checks status text built from counts and
 * a time.
 */
#include "../support/local_millis.h"
#include "sync/discovery.h"
#include "sync/sync_status.h"

#include <gtest/gtest.h>

#include <ctime>

namespace tesmora::sync {
namespace {

using namespace std::chrono_literals;

TEST(Discovery, NewDevicesAndChangesAskForARoundPeriodicBeaconsOnlyRefresh)
{
    DiscoveryTable table;
    SteadyTime t0{};
    EXPECT_TRUE(record_beacon(table, "aaaa", "192.168.1.5:47910", false, t0));
    EXPECT_FALSE(record_beacon(table, "aaaa", "192.168.1.5:47910", false, t0 + 10s));
    // A beacon that asks for no round still moves last_seen forward, which postpones pruning.
    EXPECT_EQ(table.at("192.168.1.5:47910").last_seen, t0 + 10s);
    EXPECT_TRUE(record_beacon(table, "aaaa", "192.168.1.5:47910", true, t0 + 11s));
    EXPECT_TRUE(record_beacon(table, "bbbb", "192.168.1.7:47911", false, t0 + 12s));
    EXPECT_EQ(collect_discovered_peers(table),
              (std::vector<std::string>{"192.168.1.5:47910", "192.168.1.7:47911"}));
}

TEST(Discovery, ACopiedBeaconAddsAnAddressButNeverDisplacesTheRealOne)
{
    DiscoveryTable table;
    SteadyTime t0{};
    record_beacon(table, "aaaa", "192.168.1.5:47910", false, t0);
    // Another host repeats aaaa's beacon from its own address: known device, no new round.
    EXPECT_FALSE(record_beacon(table, "aaaa", "192.168.1.66:47910", false, t0 + 1s));
    EXPECT_EQ(table.size(), 2u);
    EXPECT_EQ(table.at("192.168.1.5:47910").device, "aaaa");
    // A device that moved is reachable at its new address at once; the old entry expires.
    record_beacon(table, "aaaa", "192.168.1.9:47910", false, t0 + 30s);
    // The ages are now 61 s for .5, 60 s for .66 and 31 s for .9, so only .9 stays.
    prune_stale_peers(table, t0 + 61s);
    EXPECT_EQ(collect_discovered_peers(table), (std::vector<std::string>{"192.168.1.9:47910"}));
}

TEST(Discovery, EntriesGoAfterSixtySilentSeconds)
{
    DiscoveryTable table;
    SteadyTime t0{};
    record_beacon(table, "aaaa", "10.0.0.1:47910", false, t0);
    record_beacon(table, "bbbb", "10.0.0.2:47910", false, t0 + 100ms);
    prune_stale_peers(table, t0 + 60s);
    EXPECT_EQ(collect_discovered_peers(table), (std::vector<std::string>{"10.0.0.2:47910"}));
    // The limit is inclusive: bbbb is 59.999 s old here and stays, then goes at exactly 60 s.
    prune_stale_peers(table, t0 + 60s + 99ms);
    EXPECT_EQ(table.size(), 1u);
    prune_stale_peers(table, t0 + 60s + 100ms);
    EXPECT_TRUE(table.empty());
}

TEST(Status, OkLineWithTheLocalTimeAndSkippedRecords)
{
    const std::time_t when = tesmora::testing::local_millis(2026, 12, 14, 9, 5) / 1000;
    EXPECT_EQ(round_status(2, 3, 0, when).text(), "ok 2 3 09:05");
    EXPECT_EQ(round_status(1, 1, 4, when).text(), "ok 1 1 09:05 · 4 ignoré(s)");
    // With both leading counts at zero, the time and the 4 skipped records are left out.
    EXPECT_EQ(round_status(0, 0, 4, when).text(), "searching");
}

} // namespace
} // namespace tesmora::sync
