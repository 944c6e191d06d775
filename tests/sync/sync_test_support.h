#pragma once
// Shared pieces of the sync tests: temporary data directories with a store, free loopback ports,
// small pictures, and sync codes stored in a store.

#include "image/picture.h"
#include "store/store.h"
#include "sync/sync_code.h"

#include <QColor>
#include <QImage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace tesmora::sync::testing {

class TempDir
{
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tesmora-sync-XXXXXX").string();
        if (char* made = ::mkdtemp(pattern.data())) path_ = made;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// A data directory of its own with an open store.
struct Device
{
    TempDir dir;
    store::Store store = std::move(*store::Store::open(dir.path()));
};

// A port that nothing on 127.0.0.1 uses right now (the kernel's choice, so that test processes
// running at the same time do not collide).
inline uint16_t free_port(int type)
{
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline uint16_t free_tcp_port()
{
    return free_port(SOCK_STREAM);
}

inline uint16_t free_udp_port()
{
    return free_port(SOCK_DGRAM);
}

// A PNG of one colour.
inline std::string png_picture(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_RGBA8888);
    picture.fill(colour);
    return *image::encode_png(picture);
}

inline SyncCode code_from(uint8_t seed)
{
    SyncCode code;
    for (std::size_t i = 0; i < code.bytes.size(); ++i)
        code.bytes[i] = static_cast<uint8_t>(seed + i);
    return code;
}

} // namespace tesmora::sync::testing
