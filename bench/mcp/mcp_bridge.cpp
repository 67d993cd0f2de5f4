// Tool calls through the stdio bridge (a child process running `mcp-stdio` against an in-process server)
// beside the same calls over direct HTTP on one keep-alive connection, in the same run; and the bridge's
// resident memory after the calls (`bridge_rss_kib`).

#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "design-mcp/server.h"
#include "design-mcp/stdio.h"
#include "mcp_connection.h"

namespace {

// Times the same tool call along two routes to one in-process server: through a child process on
// two pipes, and straight over HTTP. Both benchmarks share the server, which starts on first use.
// The bridge has to finish its initialize handshake before it takes calls, and each request line
// is followed by reading one answer line, so one request at most is in flight. The tool only
// echoes its name, which leaves little but transport in the measured time.
class TextTools : public design_mcp::ToolHost {
  public:
    design_mcp::Result<std::vector<design_mcp::ToolContent>> call(const std::string& name,
                                                                  design_mcp::ordered_json) override {
        return std::vector<design_mcp::ToolContent>{design_mcp::ToolContent::text(name)};
    }
};

// Port 0 lets the system pick a free port; callers read it back with port().
design_mcp::HttpServer& server() {
    static design_mcp::HttpServer running =
        std::move(
            design_mcp::HttpServer::start(0, {"Benchmark.", "olvik", "0.1.0"}, std::make_shared<TextTools>()))
            .value();
    return running;
}

const std::string call =
    R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_document","arguments":{}}})";

// The bridge as a child process on two pipes.
class BridgeProcess {
  public:
    BridgeProcess() {
        int in[2], out[2];
        // With no pipes, pid_ stays -1 and ok_ false: the benchmark skips and the destructor has
        // nothing to reap.
        if (::pipe(in) != 0 || ::pipe(out) != 0) return;
        std::string port = std::to_string(server().port());  // started before the fork, in this process
        pid_ = ::fork();
        // The child must drop its copy of in[1], or its own stdin could never reach end of file.
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            ::execl(OLVIK_MCP_BRIDGE_PROGRAM, OLVIK_MCP_BRIDGE_PROGRAM, port.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        to_ = in[1];
        reader_ = std::make_unique<design_mcp::LineReader>(out[0]);
        from_ = out[0];
        send(
            R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25","capabilities":{},"clientInfo":{"name":"bench","version":"0"}}})");
        ok_ = receive().find("\"serverInfo\"") != std::string::npos;
        // A notification gets no answer, so a receive() here would block.
        send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    }
    // Closing to_ comes first: it ends the child's input, and waitpid then blocks until the child
    // has exited.
    ~BridgeProcess() {
        if (pid_ <= 0) return;
        ::close(to_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(from_);
    }
    bool ok() const { return ok_; }
    void send(const std::string& line) {
        std::string text = line + "\n";
        if (::write(to_, text.data(), text.size()) < 0) ok_ = false;
    }
    std::string receive() {
        auto line = reader_->next();
        return line ? line->text : std::string();
    }
    // For "VmRSS:   5124 kB", substr(6) drops the label and stol skips the blanks and stops at the
    // unit, giving 5124.
    long rss_kib() const {
        std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
        return 0;
    }

  private:
    pid_t pid_ = -1;
    int to_ = -1, from_ = -1;
    bool ok_ = false;
    std::unique_ptr<design_mcp::LineReader> reader_;
};

void BM_CallThroughBridge(benchmark::State& state) {
    BridgeProcess bridge;
    if (!bridge.ok()) return state.SkipWithError("the bridge did not start");
    for (auto _ : state) {
        bridge.send(call);
        benchmark::DoNotOptimize(bridge.receive());
    }
    // Read while the bridge is still alive, as its destructor runs on return.
    state.counters["bridge_rss_kib"] = static_cast<double>(bridge.rss_kib());
}
BENCHMARK(BM_CallThroughBridge)
    ->Iterations(1000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

void BM_CallOverHttp(benchmark::State& state) {
    McpConnection connection(server().port());
    for (auto _ : state) benchmark::DoNotOptimize(connection.post(call));
}
BENCHMARK(BM_CallOverHttp)
    ->Iterations(1000)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
