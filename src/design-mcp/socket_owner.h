#pragma once
// Which local user owns a TCP socket on this machine, found by its exact address pair in the kernel's
// socket table (NETLINK_SOCK_DIAG, sock_diag(7); /proc/net/tcp when netlink is unavailable).

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "design-mcp/result.h"

namespace design_mcp {

struct Ipv4Endpoint {
    std::uint32_t address = 0;  // host byte order
    std::uint16_t port = 0;
};

// The uid of the connected socket whose own address is `local` and whose peer is `remote`.
Result<uid_t> connected_socket_owner(Ipv4Endpoint local, Ipv4Endpoint remote);
// The uid of the socket listening on `local`.
Result<uid_t> listening_socket_owner(Ipv4Endpoint local);

}  // namespace design_mcp
