/*
 * Connects a datagram socket to a card endpoint in the runtime folder. The folder must exist and
 * pass RuntimeFolderSafe, and the endpoint must be a socket that passes EndpointSafe. Before
 * connecting, the socket is bound to an autobound address so that replies can reach it. The
 * connected descriptor, the peer address and kCardReplyWait are then handed to DatagramChannel.
 */
#include "VirtualCardSocket.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "DatagramChannel.h"
#include "LibraryCodes.h"
#include "platform/RuntimeFolder.h"
#include "protocol/ReplyWait.h"

namespace zkdrv {

std::uint32_t OpenVirtualCard(const std::string& endpointName, std::unique_ptr<Channel>& channel) {
    const std::string folder = zkplatform::RuntimeFolderPath();
    struct stat st {};
    if (lstat(folder.c_str(), &st) != 0) return kCardNotFound;
    std::string reason;
    if (!zkplatform::RuntimeFolderSafe(reason)) return kRuntimeFolderUnsafe;

    const std::string path = folder + "/" + endpointName;
    if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return kCardNotFound;
    if (!zkplatform::EndpointSafe(path)) return kEndpointUnsafe;

    sockaddr_storage peer{};
    auto& unixPeer = reinterpret_cast<sockaddr_un&>(peer);
    // The path and its terminating 0 must fit in sun_path; a longer path gives kConnectFailed.
    if (path.size() >= sizeof unixPeer.sun_path) return kConnectFailed;
    unixPeer.sun_family = AF_UNIX;
    std::memcpy(unixPeer.sun_path, path.c_str(), path.size() + 1);
    // The length covers the family field, the path and its 0.
    const auto peerLength =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);

    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return kConnectFailed;
    // An address of the family alone makes the kernel pick a unique abstract
    // name, so that the card can answer us.
    sockaddr_un self{};
    self.sun_family = AF_UNIX;
    if (bind(fd, reinterpret_cast<const sockaddr*>(&self), sizeof self.sun_family) != 0) {
        close(fd);
        return kConnectFailed;
    }
    if (connect(fd, reinterpret_cast<const sockaddr*>(&unixPeer), peerLength) != 0) {
        const int error = errno;
        close(fd);
        // ECONNREFUSED or ENOENT means nobody serves the endpoint, which is reported like an
        // absent card.
        return error == ECONNREFUSED || error == ENOENT ? kCardNotFound : kConnectFailed;
    }
    channel = std::make_unique<DatagramChannel>(fd, peer, peerLength, zkwire::kCardReplyWait);
    return kOk;
}

}  // namespace zkdrv
