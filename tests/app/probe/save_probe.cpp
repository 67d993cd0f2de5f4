// olvik-probe save IN.html OUT.olvik [N]
//   imports the page into an editor and saves it N times (default 1) to OUT through the save road,
//   with an edit between saves; prints "derivations D", the key derivations the saves made. The
//   passphrase comes on standard input.
#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/documents/save.h"
#include "app/keys/installed.h"
#include "app/file/import.h"
#include "commands.h"
#include "qt_loop.h"

namespace probe {

namespace {

// Reads the passphrase and sets it up as the document key; false (with the rule's message) when refused.
bool set_key_from_stdin() {
    design_file::SecretBytes passphrase;
    std::uint8_t block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) (void)passphrase.append({block, got});
    std::string_view text = passphrase.text();
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    if (auto broken = olvik::keys::installed_keyring()->set(text); !broken.ok()) {
        std::fprintf(stderr, "%s\n", broken.error().c_str());
        return false;
    }
    return true;
}

}  // namespace

int save(const Arguments& arguments) {
    std::uint64_t times = 1;
    if (arguments.size() == 3) {
        auto [end, status] = std::from_chars(arguments[2].data(), arguments[2].data() + arguments[2].size(), times);
        if (status != std::errc() || end != arguments[2].data() + arguments[2].size() || times == 0) times = 0;
    }
    if (arguments.size() < 2 || arguments.size() > 3 || times == 0) {
        std::fprintf(stderr, "usage: olvik-probe save IN.html OUT.olvik [N]\n");
        return 2;
    }
    olvik::testing::qt_application();
    olvik::keys::install_keyring(std::make_shared<olvik::keys::MemoryStore>());
    if (!set_key_from_stdin()) return 1;
    std::ifstream in(arguments[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "could not open %s: no such file\n", arguments[0].c_str());
        return 1;
    }
    const std::string html{std::istreambuf_iterator<char>(in), {}};
    olvik::EditorHandle editor = olvik::Editor::create(olvik::EditorSetup{std::vector<std::string>{}});
    {
        olvik::Editor::Update update(*editor);
        olvik::file::import_html(*editor, arguments[0],
                                 olvik::file::import_page(html, std::nullopt, olvik::file::PagePlacement::Page, false));
    }
    const std::uint64_t before = design_file::FileKey::derivations();
    for (std::uint64_t round = 0; round < times; ++round) {
        if (round > 0) {
            olvik::Editor::Update update(*editor);
            design_core::NodeId layer =
                editor->document.create("div", design_core::Style{}, design_core::Content::children());
            editor->document.attach(layer, std::nullopt, std::nullopt, {0, 0});
            editor->changed();
        }
        auto saving = olvik::documents::write_document_result(editor, arguments[1], nullptr, true);
        olvik::documents::SaveAnswer answer = olvik::testing::run_task(saving, std::chrono::seconds(120));
        if (!answer.ok()) {
            std::fprintf(stderr, "could not save %s: %s\n", arguments[1].c_str(), answer.error().c_str());
            return 1;
        }
    }
    std::printf("derivations %llu\n", static_cast<unsigned long long>(design_file::FileKey::derivations() - before));
    return 0;
}

}  // namespace probe
