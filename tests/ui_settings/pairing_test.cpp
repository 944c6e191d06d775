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

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <vector>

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
        EXPECT_TRUE(store_->meta_set("pair_until", std::to_string(records::now_millis() + 600'000)));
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

// A device on 127.0.0.1 that takes every connection and never says a word, until it hangs up.
class SilentPeer
{
public:
    SilentPeer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(listener_, 8), 0);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        ::fcntl(listener_, F_SETFL, O_NONBLOCK);
    }
    ~SilentPeer()
    {
        hang_up();
        ::close(listener_);
    }

    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // Takes in the connections that arrived; how many came so far.
    std::size_t connections()
    {
        for (int fd; (fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
            accepted_.push_back(fd);
        return accepted_.size() + closed_;
    }
    void hang_up()
    {
        connections();
        for (int fd : accepted_)
            ::close(fd);
        closed_ += accepted_.size();
        accepted_.clear();
    }

private:
    int listener_ = -1;
    uint16_t port_ = 0;
    std::vector<int> accepted_;
    std::size_t closed_ = 0;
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
    EXPECT_EQ(element<QLineEdit>("adresse-serveur")->text(), "  " + server.address() + " ");
    ASSERT_TRUE(wait_for_toast_other_than("Jumelage…")) << toast();
    EXPECT_EQ(toast(), "Jumelé : synchro en cours");
    // Taken by the server, the code leaves its input.
    EXPECT_EQ(element<QLineEdit>("code-jumelage")->text(), "");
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

TEST_F(PairingTest, WhileASilentServerIsAwaitedTheButtonIsBusyTheCodeStaysAndASecondPressDoesNothing)
{
    SilentPeer peer;
    Tesmora& v = open_settings();
    type_into("adresse-serveur", peer.address());
    type_into("code-jumelage", "482913");
    click("rejoindre");
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.connections() == 1; }, 5000));
    EXPECT_EQ(label_in("rejoindre"), "Jumelage…");
    EXPECT_EQ(element<QLineEdit>("code-jumelage")->text(), "482913");

    // The toast that said it started is gone after 4 s; the button still says it waits.
    v.message.toast_at -= 5s;
    v.poll_tick();
    settle();
    EXPECT_EQ(toast(), "");
    EXPECT_EQ(label_in("rejoindre"), "Jumelage…");

    const auto stamped = v.message.toast_at;
    click("rejoindre");
    v.on_pair();
    settle();
    EXPECT_EQ(v.message.toast_at, stamped);
    EXPECT_EQ(toast(), "");

    peer.hang_up();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !v.shown.pairing; }, 10000));
    settle();
    EXPECT_EQ(peer.connections(), 1u);
    // Said in the user's words, libcurl's own text after them.
    EXPECT_TRUE(toast().starts_with("serveur injoignable : connexion impossible (")) << toast();
    EXPECT_EQ(label_in("rejoindre"), "Jumeler");
    EXPECT_EQ(element<QLineEdit>("code-jumelage")->text(), "482913");
    EXPECT_TRUE(is_primary("rejoindre"));
}

TEST_F(PairingTest, AnUnreachableServerIsReportedAsSuch)
{
    open_settings();
    // A loopback port nothing listens on.
    auto job = jobs::pairing_job(dir_.path().toStdString(), "127.0.0.1:1", "123456");
    ASSERT_FALSE(job);
    EXPECT_TRUE(job.error().message().starts_with("serveur injoignable")) << job.error().message();
}

} // namespace
} // namespace tesmora::ui::app::testing
