// The MCP host's costs, as a small timed program: (1) a cheap tool (list_documents with nothing open)
// through HTTP, the server's pool, the UI thread and back, median of 2,000 calls; (2) one style edit as
// an agent transaction in documents of 1,000, 10,000 and 100,000 layers, and how much of the store its
// undo step holds apart from the document (unshared shards of the node store).
//
// Targets: (1) median at most 0.5 ms; (2) the 100,000-layer edit at most three times the 1,000-layer
// one, and its undo step's own share independent of the document's size.

#include <QApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "app/documents/list.h"
#include "app/editor/editor.h"
#include "app/mcp_host/start.h"
#include "app/mcp_host/transaction.h"
#include "app/program/globals.h"
#include "design-mcp/client.h"

namespace {

using namespace olvik;
using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// (1) on a client thread while the UI thread turns its loop.
void round_trips(std::uint16_t port) {
    design_mcp::McpClient client("127.0.0.1", port, "/mcp");
    if (!client.initialize({{"name", "bench"}, {"version", "0"}}).ok()) {
        std::fprintf(stderr, "initialize failed\n");
        return;
    }
    const nlohmann::ordered_json params{{"name", "list_documents"}, {"arguments", nlohmann::ordered_json::object()}};
    for (int i = 0; i < 200; ++i) (void)client.request("tools/call", params);  // warm up
    std::vector<double> ms;
    for (int i = 0; i < 2000; ++i) {
        const auto start = Clock::now();
        auto answer = client.request("tools/call", params);
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        if (!answer.ok()) std::fprintf(stderr, "call failed: %s\n", answer.error().c_str());
    }
    std::sort(ms.begin(), ms.end());
    std::printf("round trip: median %.3f ms, p90 %.3f ms, p99 %.3f ms (target: median <= 0.5 ms)\n",
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms[ms.size() * 99 / 100]);
}

// (2) on the UI thread.
void style_edits() {
    double first = 0;
    for (std::size_t layers : {1000u, 10000u, 100000u}) {
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        design_core::Document& doc = editor->document;
        // Artboards of 100 layers each.
        std::vector<design_core::NodeId> ids;
        for (std::size_t made = 0; made < layers;) {
            design_core::NodeId root = doc.create("div", design_core::Style{}, design_core::Content::children());
            doc.attach(root, std::nullopt, std::nullopt, {float(made), 0});
            ++made;
            for (int i = 0; i < 99 && made < layers; ++i, ++made) {
                design_core::NodeId child = doc.create("div", design_core::Style{}, design_core::Content::children());
                doc.attach(child, root, std::nullopt, {0, 0});
                ids.push_back(child);
            }
        }
        editor->ensure_layout();
        const design_core::NodeId target = ids[ids.size() / 2];
        std::vector<double> ms;
        std::size_t unshared = 0;
        for (int i = 0; i < 41; ++i) {
            const std::string width = std::to_string(10 + i) + "px";
            mcp_host::Dispatch edit = [&](Editor& e, std::string_view, const nlohmann::ordered_json&,
                                          mcp_tools::LocalImages&, QWidget*) -> mcp_host::ToolResult {
                e.set_styles({target}, {{"width", width}});
                return mcp_host::text("done");
            };
            const auto start = Clock::now();
            auto result = mcp_host::execute_edit_through(edit, *editor, "update_styles", nlohmann::ordered_json::object(),
                                                         {}, nullptr);
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            if (!result.ok()) std::fprintf(stderr, "edit failed\n");
            const auto& steps = doc.undo_steps();
            unshared = design_core::Nodes::SHARDS - steps.back().nodes.shared_shards(doc.nodes());
        }
        const double m = median(ms);
        if (first == 0) first = m;
        std::printf("style edit, %6zu layers: median %.3f ms (%.2fx the 1,000-layer edit); undo step keeps %zu of %zu "
                    "shards of its own\n",
                    layers, m, m / first, unshared, std::size_t(design_core::Nodes::SHARDS));
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::thread client;
    QTimer::singleShot(0, &app, [&] {
        style_edits();
        auto address = mcp_host::start_with(0, false);
        if (!address) {
            QCoreApplication::exit(1);
            return;
        }
        const std::uint16_t port = Globals::of_app().get<mcp_host::McpServer>()->port();
        client = std::thread([port] {
            round_trips(port);
            QMetaObject::invokeMethod(qApp, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
        });
    });
    const int status = app.exec();
    if (client.joinable()) client.join();
    Globals::of_app().remove<mcp_host::McpServer>();
    return status;
}
