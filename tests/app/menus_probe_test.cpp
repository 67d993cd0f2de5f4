// olvik-probe layer-menu over a page and over a design file whose key comes on standard input.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/editor/editor.h"
#include "app/file/bundle.h"
#include "command_output.h"
#include "qt_loop.h"
#include "scratch_dir.h"

namespace olvik {
namespace {

constexpr const char* kProbe = OLVIK_PROBE;

class LayerMenuProbe : public testing::QtTest {};

// The page's layers: n1 a frame holding n2, n3 an instance holding the text n4, n5 hidden and locked.
TEST_F(LayerMenuProbe, PrintsEachEntryWithItsState) {
    const std::string page = OLVIK_TEST_DATA "/menus/layers.html";
    // Enabled entries print bare and the others carry a suffix, with two dashes for a separator.
    // The selected instance can be reset and detached, but has no parent to select and cannot be
    // made a component. Error output is dropped so that the menu alone is compared.
    EXPECT_EQ(
        testing::output_of(std::string(kProbe) + " layer-menu " + page + " --select n3 2>/dev/null"),
        "Copy\nCut\nPaste\nDuplicate\nDelete\n--\nCopy as PNG\nCopy as HTML\nExport…\n--\nFrame Selection\n"
        "Remove Frame\nSelect Parent (disabled)\n--\nCreate Component (disabled)\nGo to Main Component\n"
        "Reset Instance\nDetach Instance\n--\nBring to Front\nBring Forward\nSend Backward\nSend to "
        "Back\n--\n"
        "Hide\nLock\n--\nZoom to Selection\n");
    const std::string hidden =
        testing::output_of(std::string(kProbe) + " layer-menu " + page + " --select n5,n99 2>/dev/null");
    // The line breaks on both sides make the search match whole lines, so `Show` cannot be found
    // inside a longer entry.
    EXPECT_NE(hidden.find("\nShow\nUnlock\n"), std::string::npos) << hidden;
    EXPECT_NE(hidden.find("\nCreate Component\n"), std::string::npos) << "an id of no layer is not counted";
    // These two layers sit in different parents, n1 and n3. Selecting the parent stays possible,
    // while removing a frame and the component entries are disabled.
    const std::string nested =
        testing::output_of(std::string(kProbe) + " layer-menu " + page + " --select n2,n4 2>/dev/null");
    EXPECT_NE(nested.find("\nRemove Frame (disabled)\nSelect Parent\n"), std::string::npos) << nested;
    EXPECT_NE(nested.find("\nCreate Component (disabled)\nGo to Main Component (disabled)\n"),
              std::string::npos);
}

// Builds a file with three pages so that the menu gains its list of target pages, which the single
// page above did not have.
TEST_F(LayerMenuProbe, ADesignFileOnAnotherPage) {
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    editor->document.rename_page(0, "Home");
    editor->document.add_page("Drafts", std::nullopt);
    editor->document.add_page("Archive & Old", std::nullopt);
    const std::filesystem::path folder = testing::scratch_dir("layer-menu-probe");
    const std::string path = (folder / "pages.olvik").string();
    // Derived from the same words that are piped to the probe below, so the probe can open the
    // file.
    auto key = design_file::FileKey::derive("menu key", design_file::Salt{}, {8, 1, 1});
    ASSERT_TRUE(key.ok());
    ASSERT_TRUE(file::write_olvik(file::snapshot(*editor, "pages"), key.value(), path).ok());
    // The doubled backslash leaves the line break for the shell's printf to make, so the key
    // arrives as one line on standard input.
    const std::string listed =
        testing::output_of("printf 'menu key\\n' | " + std::string(kProbe) + " layer-menu " + path +
                           " --select n1 --page 1 2>/dev/null");
    // Pages count from 0, so page 1 is Drafts. It is missing from the targets because the layer is
    // already there, and the ampersand in the last name prints as it is.
    EXPECT_NE(listed.find("\nZoom to Selection\n--\nMove to Page >\n  Home\n  Archive & Old\n"),
              std::string::npos)
        << listed;
    // A wrong key opens nothing.
    EXPECT_EQ(testing::output_of("printf 'other\\n' | " + std::string(kProbe) + " layer-menu " + path +
                                 " --select n1"),
              "");
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace olvik
