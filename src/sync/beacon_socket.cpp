#include "sync/beacon_socket.h"

#include <asio.hpp>

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace tesmora::sync {

namespace {

// How often a waiting receive looks at the stop flag when it has no descriptor to be woken by.
constexpr int stop_check_ms = 100;

} // namespace

struct BeaconSocket::Impl
{
    asio::io_context io;
    asio::ip::udp::socket socket{io};
    std::atomic<bool> stopped{false};
    // Written by stop: a receive waits on the socket and on it, and sleeps until either is ready.
    int stop_event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);

    ~Impl()
    {
        if (stop_event >= 0) ::close(stop_event);
    }
};

BeaconSocket::BeaconSocket(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

BeaconSocket::~BeaconSocket() = default;

std::unique_ptr<BeaconSocket> BeaconSocket::bind(const std::string& host, uint16_t port, bool broadcast)
{
    auto impl = std::make_unique<Impl>();
    asio::error_code ec;
    auto address = asio::ip::make_address_v4(host, ec);
    if (ec) return nullptr;
    // asio hands each error back twice, in `ec` and as the result: `ec` is the one read.
    (void)impl->socket.open(asio::ip::udp::v4(), ec);
    if (ec) return nullptr;
    (void)impl->socket.bind(asio::ip::udp::endpoint(address, port), ec);
    if (ec) return nullptr;
    if (broadcast)
        (void)impl->socket.set_option(asio::socket_base::broadcast(true), ec); // failure: no broadcast
    return std::unique_ptr<BeaconSocket>(new BeaconSocket(std::move(impl)));
}

uint16_t BeaconSocket::port() const
{
    asio::error_code ec;
    auto endpoint = impl_->socket.local_endpoint(ec);
    return ec ? 0 : endpoint.port();
}

void BeaconSocket::send_to(std::string_view datagram, const BeaconDestination& destination)
{
    asio::error_code ec;
    auto address = asio::ip::make_address(destination.address, ec);
    if (ec) return;
    impl_->socket.send_to(asio::buffer(datagram.data(), datagram.size()),
                          asio::ip::udp::endpoint(address, destination.port), 0, ec);
}

bool BeaconSocket::receive(std::string& datagram, std::string& sender_ip, std::size_t max_bytes)
{
    // A blocking receive cannot be woken from another thread; a wait on the socket and on the stop
    // event can. Without that event it waits in short slices, looking at the stop flag between them.
    pollfd wait[2] = {{.fd = impl_->socket.native_handle(), .events = POLLIN, .revents = 0},
                      {.fd = impl_->stop_event, .events = POLLIN, .revents = 0}};
    const bool woken_by_stop = impl_->stop_event >= 0;
    while (!impl_->stopped.load()) {
        int ready = ::poll(wait, woken_by_stop ? 2 : 1, woken_by_stop ? -1 : stop_check_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (ready == 0 || wait[0].revents == 0) continue;
        datagram.resize(max_bytes);
        asio::ip::udp::endpoint sender;
        asio::error_code ec;
        std::size_t n =
            impl_->socket.receive_from(asio::buffer(datagram.data(), datagram.size()), sender, 0, ec);
        if (ec) return false;
        datagram.resize(n);
        sender_ip = sender.address().to_string(ec);
        if (ec) sender_ip.clear();
        return true;
    }
    return false;
}

void BeaconSocket::stop()
{
    impl_->stopped.store(true);
    if (impl_->stop_event >= 0) {
        const uint64_t one = 1;
        // A full counter already wakes the receive; nothing else can go wrong here.
        (void)!::write(impl_->stop_event, &one, sizeof one);
    }
}

} // namespace tesmora::sync
