#pragma once
// The UDP socket of discovery beacons, bound to all IPv4 interfaces (or the host given).

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tesmora::sync {

struct BeaconDestination
{
    std::string address = "255.255.255.255";
    uint16_t port = 47900;
};

class BeaconSocket
{
public:
    // None when the port cannot be bound; port 0 takes any free port. The port is not shared, so
    // a second instance on the same computer gets no listener.
    static std::unique_ptr<BeaconSocket> bind(const std::string& host, uint16_t port, bool broadcast);
    ~BeaconSocket();

    uint16_t port() const;
    // One datagram; errors are ignored.
    void send_to(std::string_view datagram, const BeaconDestination& destination);

    // Waits for the next datagram, cut at `max_bytes`, and the sender's IP address. False on a
    // receive error or once `stop` was called.
    bool receive(std::string& datagram, std::string& sender_ip, std::size_t max_bytes);
    // Makes a waiting or later `receive` return false; safe from any thread.
    void stop();

private:
    struct Impl;
    explicit BeaconSocket(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace tesmora::sync
