// olvik-probe bundle write-loop PATH [--cost m,t,p]
//   seals design A and design B in turn onto PATH through write_olvik until killed; the passphrase
//   comes on standard input. Used to show that a write cut off at any moment leaves one whole design.
#include <charconv>
#include <cstdio>
#include <string>

#include "app/file/bundle.h"
#include "commands.h"

namespace probe {

int bundle(const Arguments& arguments) {
    if (arguments.size() < 2 || arguments[0] != "write-loop") {
        std::fprintf(stderr, "usage: olvik-probe bundle write-loop PATH [--cost m,t,p]\n");
        return 2;
    }
    design_file::KeyParams params = design_file::default_key_params;
    if (arguments.size() == 4 && arguments[2] == "--cost") {
        unsigned m = 0, t = 0, p = 0;
        if (std::sscanf(arguments[3].c_str(), "%u,%u,%u", &m, &t, &p) != 3) return 2;
        params = {m, t, static_cast<std::uint8_t>(p)};
    }
    design_file::SecretBytes passphrase;
    std::uint8_t block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) (void)passphrase.append({block, got});
    if (!passphrase.empty() && passphrase.data()[passphrase.size() - 1] == '\n') passphrase.resize_within(passphrase.size() - 1);
    auto key = design_file::FileKey::generate(passphrase.text(), params);
    if (!key.ok()) {
        std::fprintf(stderr, "%s\n", key.error().display().c_str());
        return 1;
    }
    // Design A is 200,000 "A"s of stored HTML, design B 300,000 "B"s, each with a picture.
    olvik::file::set_stored_html_writer([](const design_core::Document&, std::string_view, std::string_view title) {
        return title == "A" ? std::string(200000, 'A') : std::string(300000, 'B');
    });
    for (std::uint64_t round = 0;; ++round) {
        olvik::file::SaveSnapshot snapshot;
        snapshot.title = round % 2 == 0 ? "A" : "B";
        snapshot.view_json = olvik::file::view_json({});
        snapshot.pages_json = olvik::file::pages_json({snapshot.title});
        std::string picture = "\x89PNG\r\n\x1a\n" + std::string(round % 2 == 0 ? 50000 : 70000, snapshot.title[0]);
        snapshot.images = {{"picture.png", {olvik::images::EmbedSource::Kind::Bytes,
                                            std::make_shared<const std::vector<std::uint8_t>>(picture.begin(), picture.end()),
                                            {}}}};
        auto written = olvik::file::write_olvik(snapshot, *key, arguments[1]);
        if (!written.ok()) {
            std::fprintf(stderr, "%s\n", written.error().c_str());
            return 1;
        }
    }
}

}  // namespace probe
