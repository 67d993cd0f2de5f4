// The MCP server's answers beside the official MCP SDK's own server (stateless, JSON responses, the same
// catalogue) in the same run: `ping` and `tools/list` on one keep-alive connection (time per request) and
// over 64 keep-alive connections at once (requests per second); and the same-user check of a connection.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio.hpp>

#include "design-mcp/server.h"
#include "design-mcp/socket_owner.h"
#include "design-mcp/tools.h"
#include "mcp_connection.h"

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Sends the same requests to two MCP servers, one inside this process and one run by node as a
// separate process. The pair is started once, on the first port lookup, and the peer is given the
// tool catalogue of this build so that both list the same tools. Benchmarks pick a server by
// number, 0 for the in-process one and 1 for the peer, and skip their row when its port is 0. No
// request here calls a tool, so the host returns nothing. The peer check uses neither server, only
// a socket pair of its own.
class NoTools : public design_mcp::ToolHost {
  public:
    design_mcp::Result<std::vector<design_mcp::ToolContent>> call(const std::string&,
                                                                  design_mcp::ordered_json) override {
        return std::vector<design_mcp::ToolContent>{};
    }
};

struct Servers {
    std::unique_ptr<design_mcp::HttpServer> ours;
    std::uint16_t peer_port = 0;
    pid_t peer_pid = 0;
    ~Servers() {
        // The peer is a process of its own and needs an explicit signal. The guard matters because
        // kill with pid 0 would signal this whole process group.
        if (peer_pid > 0) ::kill(peer_pid, SIGTERM);
    }
};

void start_servers(Servers& out) {
    auto started =
        design_mcp::HttpServer::start(0, {"Benchmark.", "olvik", "0.1.0"}, std::make_shared<NoTools>());
    if (started) out.ours = std::make_unique<design_mcp::HttpServer>(std::move(started).value());
    auto catalog =
        std::filesystem::temp_directory_path() / ("olvik-bench-http-" + std::to_string(::getpid()) + ".json");
    design_mcp::ordered_json list = design_mcp::ordered_json::array();
    for (const auto& entry : design_mcp::tools::registry::TOOLS)
        list.push_back(design_mcp::tools::to_json(entry.tool));
    // The temporary stream closes at the end of this statement, so the catalogue is complete on
    // disk before node starts.
    std::ofstream(catalog) << list.dump();
    // The shell puts node in the background and echoes its pid. Both write to the same pipe, and
    // echo runs while node is still starting, so the lines read are for example "4711" and then
    // "port 38211".
    std::string command = "node '" OLVIK_MCP_SDK_SERVER_SCRIPT "' '" + catalog.string() + "' " +
                          std::to_string(::getpid()) + " & echo $!";
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[128];
        if (std::fgets(line, sizeof line, pipe)) out.peer_pid = std::atoi(line);
        // Waiting for this line also waits until the peer reports its port; without it peer_port
        // stays 0 and the peer's rows are skipped.
        if (std::fgets(line, sizeof line, pipe)) std::sscanf(line, "port %hu", &out.peer_port);
        // The child keeps the pipe open; leave it to the process's end.
    }
}

Servers& servers() {
    static Servers s;
    // The initializer of this static runs start_servers once, after s exists, and fills s in
    // place.
    static const bool started = (start_servers(s), true);
    (void)started;
    return s;
}

std::uint16_t port_of(int which) {
    auto& s = servers();
    return which == 0 ? (s.ours ? s.ours->port() : 0) : s.peer_port;
}

const char* ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const char* list = R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})";

void BM_OneConnection(benchmark::State& state, int which, const char* body) {
    // The first lookup starts both servers, which keeps their start-up out of the timed loop.
    if (!port_of(which)) return state.SkipWithError("server not running");
    McpConnection connection(port_of(which));
    for (auto _ : state) benchmark::DoNotOptimize(connection.post(body));
}
BENCHMARK_CAPTURE(BM_OneConnection, ping_ours, 0, ping)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_OneConnection, ping_sdk, 1, ping)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_OneConnection, tools_list_ours, 0, list)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_OneConnection, tools_list_sdk, 1, list)->Repetitions(3)->ReportAggregatesOnly(true);

// 64 connections, each on its own thread, 20 requests each per iteration.
void BM_SixtyFourConnections(benchmark::State& state, int which, const char* body) {
    if (!port_of(which)) return state.SkipWithError("server not running");
    // One iteration is 64 × 20 = 1,280 requests.
    constexpr int connections = 64, per_connection = 20;
    std::vector<std::unique_ptr<McpConnection>> open;
    for (int i = 0; i < connections; ++i) open.push_back(std::make_unique<McpConnection>(port_of(which)));
    for (auto _ : state) {
        std::vector<std::thread> threads;
        for (auto& connection : open) {
            // Each connection is used by one thread at a time, as McpConnection has no locking.
            // The reference stays valid because open is not changed until the threads are joined.
            threads.emplace_back([&connection, body] {
                for (int i = 0; i < per_connection; ++i) benchmark::DoNotOptimize(connection->post(body));
            });
        }
        for (auto& thread : threads) thread.join();
    }
    // Ten iterations count as 12,800 items, from which the library derives requests per second.
    state.SetItemsProcessed(state.iterations() * connections * per_connection);
}
// Wall time is needed here: the main thread mostly waits in join, so a rate based on its CPU time
// would come out far too high.
BENCHMARK_CAPTURE(BM_SixtyFourConnections, ping_ours, 0, ping)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SixtyFourConnections, ping_sdk, 1, ping)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SixtyFourConnections, tools_list_ours, 0, list)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_SixtyFourConnections, tools_list_sdk, 1, list)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The lookup of a connection's owner in the kernel's socket table, as the server does per connection.
void BM_PeerCheck(benchmark::State& state) {
    asio::io_context ioc;
    tcp::acceptor acceptor(ioc, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
    tcp::socket client(ioc);
    // This can connect before accept() is called, since the kernel completes the handshake for a
    // listening socket.
    client.connect(acceptor.local_endpoint());
    // Not read again, but it must stay in scope to keep the connection established during the
    // lookups.
    tcp::socket served = acceptor.accept();
    // Both ends are seen from the client, so the lookup is for the client's socket. They are read
    // once, outside the timed loop.
    auto local = client.local_endpoint(), remote = client.remote_endpoint();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            design_mcp::connected_socket_owner({local.address().to_v4().to_uint(), local.port()},
                                               {remote.address().to_v4().to_uint(), remote.port()}));
    }
}
BENCHMARK(BM_PeerCheck);

}  // namespace
