#include "sync/beacon_socket.h"

#include <asio.hpp>

#include <atomic>
#include <poll.h>

namespace tesmora::sync {

namespace {

// How often a waiting receive looks at the stop flag.
constexpr int stop_check_ms = 100;

} // namespace

struct BeaconSocket::Impl
{
    asio::io_context io;
    asio::ip::udp::socket socket{io};
    std::atomic<bool> stopped{false};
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
    // A blocking receive cannot be woken from another thread; waiting in short slices can.
    pollfd wait{.fd = impl_->socket.native_handle(), .events = POLLIN, .revents = 0};
    while (!impl_->stopped.load()) {
        int ready = ::poll(&wait, 1, stop_check_ms);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (ready == 0) continue;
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
}

} // namespace tesmora::sync
