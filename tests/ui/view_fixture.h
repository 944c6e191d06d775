#pragma once
// The root view over a store of its own: a temporary TESMORA_DATA, the sync service on loopback
// ports, the window shown offscreen at a given size.

#include "store/store.h"
#include "sync/sync_handle.h"
#include "ui/app/tesmora.h"

#include "../support/env_guard.h"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace tesmora::ui::app::testing {

using tesmora::testing::ScopedEnv;

// Everything written to standard error while the object lives.
class StderrCapture
{
public:
    StderrCapture()
    {
        std::fflush(stderr);
        saved_ = dup(2);
        file_ = std::tmpfile();
        dup2(fileno(file_), 2);
    }
    std::string finish()
    {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        std::rewind(file_);
        std::string out;
        char buffer[4096];
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, file_))
            out.append(buffer, n);
        std::fclose(file_);
        return out;
    }

private:
    int saved_;
    std::FILE* file_;
};

// A UDP port on 127.0.0.1 that this test binary holds for its whole run and never reads.
inline uint16_t held_udp_port()
{
    static const uint16_t port = [] {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return uint16_t{0};
        return ntohs(address.sin_port);
    }();
    return port;
}

// Loopback only, on ports of the kernel's choosing: the sync server and the beacon listener bind
// port 0, and the window's beacons go to a port this binary holds, so that no other test hears them.
inline sync::SyncOptions loopback_sync()
{
    sync::SyncOptions options;
    options.bind_host = "127.0.0.1";
    options.first_http_port = 0;
    options.http_port_count = 1;
    options.beacon_port = 0;
    options.beacon_destination = sync::BeaconDestination{"127.0.0.1", held_udp_port()};
    return options;
}

class ViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        data_.emplace("TESMORA_DATA", dir_.path().toStdString());
        lang_all_.emplace("LC_ALL", std::nullopt);
        lang_.emplace("LANG", "fr_FR.UTF-8");
    }

    void TearDown() override { close_view(); }

    // A second connection on the view's database, as another process would have.
    store::Store& other()
    {
        if (!other_) {
            auto opened = store::Store::open(dir_.path().toStdString());
            EXPECT_TRUE(opened) << (opened ? "" : opened.error().message());
            other_.emplace(std::move(*opened));
        }
        return *other_;
    }

    records::Note add_note(const std::string& title, const std::string& body, const std::string& folder = "")
    {
        records::Note note = records::Note::create(title, body, folder);
        auto saved = other().save_note(note);
        EXPECT_TRUE(saved) << (saved ? "" : saved.error().message());
        return note;
    }

    Tesmora& open_view(int width = 1320, int height = 840)
    {
        auto created = Tesmora::create(loopback_sync());
        EXPECT_TRUE(created) << (created ? "" : created.error().message());
        view_ = std::move(*created);
        // A view with a stored key asks the model about the open note: in tests it asks a loopback
        // port where nothing listens, unless the test points it at its own local server.
        view_->ai.messages_endpoint.base_url = "http://127.0.0.1:9";
        view_->resize(width, height);
        view_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view_.get()));
        settle();
        return *view_;
    }

    void close_view()
    {
        if (!view_) return;
        if (view_->sync) view_->sync->stop();
        view_.reset();
    }

    // Lets the coalesced render and other zero-time work run, then the queued work it posts
    // (a widget added to a shown layout becomes visible one event later).
    static void settle()
    {
        QTest::qWait(20);
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    }

    template <typename W = QWidget> W* element(const char* id)
    {
        return view_->findChild<W*>(QString::fromUtf8(id));
    }

    void click(const char* id)
    {
        // A loaded machine may still be building the element: give it a moment; the checks below
        // say what is missing.
        (void)QTest::qWaitFor(
            [&] {
                QWidget* found = element(id);
                return found && found->isVisible();
            },
            2000);
        QWidget* target = element(id);
        ASSERT_NE(target, nullptr) << id;
        ASSERT_TRUE(target->isVisible()) << id;
        QTest::mouseClick(target, Qt::LeftButton);
        settle();
    }

    QTemporaryDir dir_;
    std::optional<ScopedEnv> data_, lang_all_, lang_;
    std::optional<store::Store> other_;
    std::unique_ptr<Tesmora> view_;
};

} // namespace tesmora::ui::app::testing
