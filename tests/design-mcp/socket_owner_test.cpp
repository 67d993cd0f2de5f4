#include "design-mcp/socket_owner.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/asio.hpp>

namespace design_mcp {
namespace {

using tcp = boost::asio::ip::tcp;

Ipv4Endpoint endpoint(const tcp::endpoint& e) {
    return {e.address().to_v4().to_uint(), e.port()};
}

TEST(SocketOwner, FindsThisUsersSocketsByTheirExactAddresses) {
    boost::asio::io_context ioc;
    tcp::acceptor acceptor(ioc, tcp::endpoint(boost::asio::ip::address_v4::loopback(), 0));
    tcp::socket client(ioc);
    client.connect(acceptor.local_endpoint());
    tcp::socket served = acceptor.accept();

    auto listener = listening_socket_owner(endpoint(acceptor.local_endpoint()));
    ASSERT_TRUE(listener.ok()) << listener.error();
    EXPECT_EQ(*listener, ::geteuid());
    // The client's socket, seen from the server: its own address is the server's remote one.
    auto peer = connected_socket_owner(endpoint(served.remote_endpoint()), endpoint(served.local_endpoint()));
    ASSERT_TRUE(peer.ok()) << peer.error();
    EXPECT_EQ(*peer, ::geteuid());

    // A pair no socket has, and a port nothing listens on.
    auto other = endpoint(served.remote_endpoint());
    other.port = static_cast<std::uint16_t>(other.port + 1);
    EXPECT_EQ(connected_socket_owner(other, endpoint(served.local_endpoint())).error(), "no such socket");
    auto idle = endpoint(acceptor.local_endpoint());
    acceptor.close();
    EXPECT_EQ(listening_socket_owner(idle).error(), "no such socket");
}

}  // namespace
}  // namespace design_mcp
