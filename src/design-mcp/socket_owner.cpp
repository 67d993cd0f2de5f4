/*
 * Finds the uid that owns an IPv4 TCP socket by asking the kernel for its socket table. The two
 * public functions build a Query and hand it to owner, which tries netlink first and reads
 * /proc/net/tcp only if netlink gave no usable answer. Both sources put addresses and ports into
 * an inet_diag_sockid in network byte order, so one matching function serves both. A Lookup keeps
 * "no such socket" apart from "could not ask", since only the latter leads to the fallback.
 */
#include "design-mcp/socket_owner.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace design_mcp {

namespace {

// Bit n selects TCP state n. TCP_LISTEN is 10, so clearing 0x400 from 0xFFF leaves 0xBFF.
constexpr int all_states_but_listen = 0xFFF & ~(1 << TCP_LISTEN);

struct Query {
    Ipv4Endpoint local;
    Ipv4Endpoint remote;
    bool listening;
};

bool matches(const inet_diag_sockid& id, const Query& query) {
    if (ntohs(id.idiag_sport) != query.local.port || ntohl(id.idiag_src[0]) != query.local.address)
        return false;
    if (query.listening) return true;
    return ntohs(id.idiag_dport) == query.remote.port && ntohl(id.idiag_dst[0]) == query.remote.address;
}

class NetlinkSocket {
  public:
    NetlinkSocket() : fd_(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG)) {}
    ~NetlinkSocket() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor twice.
    NetlinkSocket(const NetlinkSocket&) = delete;
    NetlinkSocket& operator=(const NetlinkSocket&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

// What a socket table said.
struct Lookup {
    enum class State { Unavailable, NotFound, Found } state = State::Unavailable;
    // Meaningful only with Found: 0 is also root's uid, so the state must be checked first.
    uid_t uid = 0;
};
constexpr Lookup unavailable{Lookup::State::Unavailable, 0};
constexpr Lookup not_found{Lookup::State::NotFound, 0};
Lookup found(uid_t uid) {
    return {Lookup::State::Found, uid};
}

Lookup ask_netlink(const Query& query) {
    NetlinkSocket sock;
    if (sock.fd() < 0) return unavailable;
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message{};
    message.header.nlmsg_len = sizeof(message);
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // An exact lookup for a connection; listeners are few, so they are listed and matched here.
    message.header.nlmsg_flags = NLM_F_REQUEST | (query.listening ? NLM_F_DUMP : 0);
    message.request.sdiag_family = AF_INET;
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = query.listening ? (1 << TCP_LISTEN) : all_states_but_listen;
    message.request.id.idiag_sport = htons(query.local.port);
    message.request.id.idiag_src[0] = htonl(query.local.address);
    message.request.id.idiag_dport = htons(query.remote.port);
    message.request.id.idiag_dst[0] = htonl(query.remote.address);
    // Tells the kernel not to compare socket cookies, as the caller knows only the addresses.
    message.request.id.idiag_cookie[0] = INET_DIAG_NOCOOKIE;
    message.request.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(sock.fd(), &message, sizeof(message), 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof(kernel)) < 0)
        return unavailable;
    alignas(nlmsghdr) char buffer[16384];
    // A dump can span several datagrams, so reading goes on until a match, NLMSG_DONE or an error.
    for (;;) {
        ssize_t n = ::recv(sock.fd(), buffer, sizeof(buffer), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return unavailable;
        }
        for (auto* h = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(h, static_cast<unsigned>(n));
             h = NLMSG_NEXT(h, n)) {
            if (h->nlmsg_type == NLMSG_DONE) return not_found;
            if (h->nlmsg_type == NLMSG_ERROR) {
                auto* error = static_cast<nlmsgerr*>(NLMSG_DATA(h));
                // ENOENT is a definite answer, so it must not trigger the /proc fallback; other
                // errors do.
                if (error->error == -ENOENT) return not_found;
                return unavailable;
            }
            if (h->nlmsg_type != SOCK_DIAG_BY_FAMILY) continue;
            auto* diag = static_cast<inet_diag_msg*>(NLMSG_DATA(h));
            // Checked for exact lookups too, so a reply about a different socket never yields its
            // uid.
            if (matches(diag->id, query)) return found(diag->idiag_uid);
            if (!query.listening) return not_found;
        }
        if (!query.listening) return not_found;
    }
}

// /proc/net/tcp (proc(5)): "sl local_address rem_address st tx:rx tr:when retrnsmt uid ...", addresses
// as hexadecimal in the kernel's byte order.
Lookup ask_proc(const Query& query) {
    std::ifstream table("/proc/net/tcp");
    if (!table) return unavailable;
    std::string line;
    // Skips the column headings.
    std::getline(table, line);
    while (std::getline(table, line)) {
        unsigned local_address, local_port, remote_address, remote_port, state;
        unsigned long uid;
        if (std::sscanf(line.c_str(), " %*u: %8X:%4X %8X:%4X %2X %*X:%*X %*X:%*X %*X %lu", &local_address,
                        &local_port, &remote_address, &remote_port, &state, &uid) != 6)
            continue;
        inet_diag_sockid id{};
        id.idiag_src[0] = local_address;  // already in network order as the kernel printed its word
        id.idiag_dst[0] = remote_address;
        // Ports are printed as hexadecimal numbers in host order, unlike the addresses: 1F90 reads
        // as 8080 and needs htons before matching.
        id.idiag_sport = htons(static_cast<std::uint16_t>(local_port));
        id.idiag_dport = htons(static_cast<std::uint16_t>(remote_port));
        // Without this, a connection accepted on the listener's own address and port could pass
        // for the listener, because matching ignores the peer then.
        if ((state == TCP_LISTEN) != query.listening) continue;
        if (matches(id, query)) return found(static_cast<uid_t>(uid));
    }
    return not_found;
}

Result<uid_t> owner(const Query& query) {
    Lookup lookup = ask_netlink(query);
    if (lookup.state == Lookup::State::Unavailable) lookup = ask_proc(query);
    if (lookup.state == Lookup::State::Unavailable)
        return err(std::string("the socket table cannot be read"));
    if (lookup.state == Lookup::State::NotFound) return err(std::string("no such socket"));
    return lookup.uid;
}

}  // namespace

// The order of the arguments picks the end: over loopback both ends are in the table, and swapping
// them asks for the other end's owner.
Result<uid_t> connected_socket_owner(Ipv4Endpoint local, Ipv4Endpoint remote) {
    return owner(Query{local, remote, false});
}

Result<uid_t> listening_socket_owner(Ipv4Endpoint local) {
    return owner(Query{local, {}, true});
}

}  // namespace design_mcp
