// Opening a 20 MB design for an agent (open_document) while a probe timer runs on the UI thread: the
// longest gap between two probe ticks while the key is derived and the file decrypted, read and applied.
// Target: no UI stall longer than 8 ms.

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <random>

#include "app/documents/list.h"
#include "app/file/bundle.h"
#include "app/keys/installed.h"
#include "app/mcp_host/route.h"

namespace {

using namespace olvik;

// A design of 2,000 layers and a 20 MB picture that does not compress, sealed with `passphrase`.
bool write_design(const std::string& path, std::string_view passphrase) {
    file::SaveSnapshot snapshot;
    // Twenty roots with 99 children each give 20 × 100 = 2,000 layers; the roots stand 400 apart.
    for (int i = 0; i < 20; ++i) {
        design_core::NodeId root = snapshot.document.create("div", design_core::Style{}, design_core::Content::children());
        snapshot.document.attach(root, std::nullopt, std::nullopt, {float(i * 400), 0});
        for (int j = 0; j < 99; ++j) {
            design_core::NodeId child =
                snapshot.document.create("p", design_core::Style{}, design_core::Content::text("layer " + std::to_string(j)));
            snapshot.document.attach(child, root, std::nullopt, {0, 0});
        }
    }
    // 20 << 20 is 20,971,520 bytes, about 21.0 in the decimal megabytes printed later.
    std::vector<std::uint8_t> noise(20u << 20);
    // The fixed seed gives the same picture bytes on each run.
    std::mt19937_64 random(7);
    for (auto& byte : noise) byte = std::uint8_t(random());
    // The buffer is moved into shared ownership, which avoids a second copy of 20 MB.
    snapshot.images.emplace_back("asset-noise.png",
                                 images::EmbedSource{images::EmbedSource::Kind::Bytes,
                                                     std::make_shared<const std::vector<std::uint8_t>>(std::move(noise)), {}});
    snapshot.title = "bench";
    snapshot.view_json = file::view_json({});
    snapshot.pages_json = file::pages_json({"Page 1"});
    auto key = design_file::FileKey::generate(passphrase, design_file::default_key_params);
    if (!key.ok()) return false;
    return file::write_olvik(snapshot, key.value(), path).ok();
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const std::string passphrase = "correct horse battery staple";
    const std::string path = (std::filesystem::temp_directory_path() / "olvik-bench-open.olvik").string();
    if (!write_design(path, passphrase)) {
        std::fprintf(stderr, "could not write the design\n");
        return 1;
    }
    std::printf("design file: %.1f MB\n", double(std::filesystem::file_size(path)) / 1e6);
    // An in-memory store keeps the run away from the user's own keyring. It gets the passphrase
    // the file was sealed with before the design is opened.
    keys::install_keyring(std::make_shared<keys::MemoryStore>());
    if (!keys::installed_keyring()->set(passphrase).ok()) return 1;

    QElapsedTimer clock;
    // Nanoseconds since clock.start(). Starting last at 0 makes the first gap run from that
    // moment.
    qint64 last = 0, worst = 0;
    QTimer probe;
    // Qt's default coarse timers may shift their ticks, which would blur a measurement in
    // milliseconds.
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        // Ticks at 3.0 ms and 9.5 ms give a gap of 6.5 ms. The timer's own 1 ms interval is part
        // of each gap, so even an idle loop does not report zero.
        worst = std::max(worst, now - last);
        last = now;
    });

    // Held here so that the task outlives the timer callback that starts it and lasts until the
    // event loop ends.
    auto task = std::make_shared<async::Task<mcp_host::ToolResult>>();
    // Runs once app.exec() is turning the loop, which the probe's ticks need. The clock starts
    // before the probe because each tick reads it.
    QTimer::singleShot(0, &app, [&] {
        clock.start();
        probe.start();
        *task = mcp_host::route("open_document", {{"path", path}});
        task->start([&] {
            // Taken first, so that stopping the probe and printing do not count.
            const qint64 took = clock.nsecsElapsed();
            probe.stop();
            const auto& result = task->result();
            std::printf("open_document: %s in %.1f ms; longest UI stall %.2f ms (target: at most 8 ms)\n",
                        result.ok() ? "opened" : result.error().c_str(), double(took) / 1e6, double(worst) / 1e6);
            QCoreApplication::quit();
        });
    });
    const int status = app.exec();
    // Documents are closed while the application object still exists, and before their file is
    // removed.
    documents::Documents::close_all();
    std::filesystem::remove(path);
    return status;
}
