// Pairing from the settings screen against a pairing route on 127.0.0.1 that holds an offer.
#include "ui_settings/settings_fixture.h"

#include "store/store.h"
#include "sync/pairing.h"
#include "sync/peers.h"
#include "sync/sync_code.h"
#include "sync/sync_handle.h"
#include "sync/sync_service.h"
#include "ui/jobs/background_jobs.h"

#include <QTemporaryDir>

#include <chrono>

namespace tesmora::ui::app::testing {
namespace {

using namespace std::chrono_literals;

// An always-on device: its own store with a sync code and a pairing offer, and its sync service on
// loopback with no delay before a refusal.
class PairingServer
{
public:
    explicit PairingServer(const std::string& offer)
    {
        auto opened = store::Store::open(dir_.path().toStdString());
        EXPECT_TRUE(opened);
        store_.emplace(std::move(*opened));
        code = sync::new_sync_code();
        EXPECT_TRUE(sync::save_sync_code(*store_, code));
        EXPECT_TRUE(store_->meta_set("pair_code", offer));
        EXPECT_TRUE(store_->meta_set("pair_until", std::to_string(store::now_millis() + 600'000)));
        sync::SyncOptions options = loopback_sync();
        options.pair_refusal_delay = 0ms;
        service_.emplace(sync::start_sync_service(dir_.path().toStdString(), options));
        for (int i = 0; i < 200 && port() == 0; ++i)
            QTest::qWait(10);
    }
    ~PairingServer() { service_->stop(); }

    uint16_t port() const
    {
        uint16_t port = 0;
        service_->with_state([&](sync::SyncState& state) { port = state.http_port; });
        return port;
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port()); }

    sync::SyncCode code;

private:
    QTemporaryDir dir_;
    std::optional<store::Store> store_;
    std::optional<sync::SyncHandle> service_;
};

class PairingTest : public SettingsTest
{
protected:
    bool wait_for_toast_other_than(const std::string& shown)
    {
        for (int i = 0; i < 500; ++i) {
            if (view_->message.toast && *view_->message.toast != shown) return true;
            QTest::qWait(10);
        }
        return false;
    }
};

TEST_F(PairingTest, TheRightCodeStoresTheServersSyncCodeAndRequestsARound)
{
    PairingServer server("482913");
    ASSERT_NE(server.port(), 0);
    Tesmora& v = open_settings();
    type_into("adresse-serveur", "  " + server.address() + " ");
    type_into("code-jumelage", "482 913");
    click("rejoindre");
    EXPECT_EQ(element<QLineEdit>("code-jumelage")->text(), "");
    EXPECT_EQ(element<QLineEdit>("adresse-serveur")->text(), "  " + server.address() + " ");
    ASSERT_TRUE(wait_for_toast_other_than("Jumelage…")) << toast();
    EXPECT_EQ(toast(), "Jumelé : synchro en cours");
    EXPECT_EQ(sync::load_sync_code(other()), server.code);
    EXPECT_EQ(other().meta_get("sync_peers"), server.address().toStdString());
    settle();
    EXPECT_TRUE(element("sync-jumele")->isVisible());
    EXPECT_NE(v.sync, nullptr);
}

TEST_F(PairingTest, ARefusalShowsTheServersTextAndStoresNothing)
{
    PairingServer server("482913");
    open_settings();
    click("l-en");
    type_into("adresse-serveur", server.address());
    type_into("code-jumelage", "111111");
    click("rejoindre");
    // The refusal comes back at once (no delay on this server): wait for it unless it is there.
    if (toast() == "Pairing…") {
        ASSERT_TRUE(wait_for_toast_other_than("Pairing…"));
    }
    EXPECT_EQ(toast(), "code de jumelage invalide ou expiré");
    EXPECT_FALSE(sync::load_sync_code(other()));
}

TEST_F(PairingTest, AViewWithoutSyncServiceStartsOneOnItsOwnOptionsAfterPairing)
{
    PairingServer server("135790");
    Tesmora& v = open_settings();
    v.sync->stop();
    v.sync.reset();
    type_into("adresse-serveur", server.address());
    type_into("code-jumelage", "135790");
    click("rejoindre");
    ASSERT_TRUE(wait_for_toast_other_than("Jumelage…"));
    EXPECT_EQ(toast(), "Jumelé : synchro en cours");
    ASSERT_NE(v.sync, nullptr);
    // The fixture's loopback options, not the protocol's public ports.
    EXPECT_EQ(v.sync->options().bind_host, "127.0.0.1");
}

TEST_F(PairingTest, AResultArrivingAfterTheViewIsGoneIsDroppedButWhatTheJobStoredStays)
{
    PairingServer server("135790");
    open_settings();
    type_into("adresse-serveur", server.address());
    type_into("code-jumelage", "135790");
    click("rejoindre");
    close_view();
    for (int i = 0; i < 500 && !sync::load_sync_code(other()); ++i)
        QTest::qWait(10);
    EXPECT_EQ(sync::load_sync_code(other()), server.code);
    QTest::qWait(50); // the continuation, if any, has run against the gone view
}

TEST_F(PairingTest, AnUnreachableServerIsReportedAsSuch)
{
    open_settings();
    // A loopback port nothing listens on.
    auto job = pairing_job(dir_.path().toStdString(), "127.0.0.1:1", "123456");
    ASSERT_FALSE(job);
    EXPECT_TRUE(job.error().message().starts_with("serveur injoignable")) << job.error().message();
}

} // namespace
} // namespace tesmora::ui::app::testing
