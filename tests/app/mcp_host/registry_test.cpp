// The tool table against the catalogue agents list, and the stage, flags and handler of each tool.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/mcp_host/registry.h"
#include "design-mcp/tools.h"

namespace olvik::mcp_host {
namespace {

// Checks the tool table against the catalogue's tool names and pins which tools belong to each
// stage and flag. The failure cases copy the table or the name list, alter a single entry and
// expect catalogue_mismatches to return exactly one message, so the checker is tested as well as
// the table. names_where collects names by predicate for the stage and flag sets, and `nothing`
// fills the handler slot where a case needs a synchronous one. The last test covers find_tool's
// exact matching.
std::vector<std::string_view> catalogue() {
    std::vector<std::string_view> names;
    for (const auto& entry : design_mcp::tools::registry::TOOLS) names.push_back(entry.tool.name);
    return names;
}

// `keep` is a plain function pointer, so the lambdas passed to it cannot capture. The set sorts
// the names and merges repeats, so the expected lists may be in any order and a twice listed tool
// does not show here.
std::set<std::string_view> names_where(bool (*keep)(const ToolEntry&)) {
    std::set<std::string_view> names;
    for (const ToolEntry& entry : tool_table())
        if (keep(entry)) names.insert(entry.name);
    return names;
}

ToolResult nothing(Editor&, const nlohmann::ordered_json&, mcp_tools::LocalImages&, QWidget*) { return Items{}; }

TEST(ToolTable, NamesTheCataloguesFiftyNineTools) {
    const std::vector<std::string_view> listed = catalogue();
    // A tool added to both sides leaves no mismatch, yet it still fails these two counts, so the
    // number has to be raised along with the tool.
    EXPECT_EQ(listed.size(), 59u);
    EXPECT_EQ(tool_table().size(), 59u);
    EXPECT_EQ(catalogue_mismatches(tool_table(), listed), std::vector<std::string>{});
}

TEST(ToolTable, APlantedToolOnEitherSideFailsTheCheck) {
    std::vector<ToolEntry> table(tool_table().begin(), tool_table().end());
    std::vector<std::string_view> listed = catalogue();

    std::vector<std::string_view> planted_catalogue = listed;
    planted_catalogue.push_back("planted_tool");
    EXPECT_EQ(catalogue_mismatches(table, planted_catalogue),
              std::vector<std::string>{"`planted_tool` is in the catalogue but has no handler"});

    std::vector<ToolEntry> planted_table = table;
    // The stage fits the handler `nothing`, which leaves the absent catalogue name as the one
    // thing to report.
    planted_table.push_back({"planted_handler", Stage::Synchronous, false, false, nothing});
    EXPECT_EQ(catalogue_mismatches(planted_table, listed),
              std::vector<std::string>{"`planted_handler` has a handler but is not in the catalogue"});

    std::vector<ToolEntry> missing = table;
    // `undo` has to be present in the table, because erase needs an iterator to a real element.
    missing.erase(std::find_if(missing.begin(), missing.end(), [](const ToolEntry& e) { return e.name == "undo"; }));
    EXPECT_EQ(catalogue_mismatches(missing, listed),
              std::vector<std::string>{"`undo` is in the catalogue but has no handler"});
}

TEST(ToolTable, ATwiceListedToolOrAHandlerOfAnotherStageFailsTheCheck) {
    const std::vector<std::string_view> listed = catalogue();
    std::vector<ToolEntry> twice(tool_table().begin(), tool_table().end());
    // `get_tree` is already in both lists, so neither missing-name message applies and the repeat
    // alone is reported.
    twice.push_back({"get_tree", Stage::Synchronous, false, false, nothing});
    EXPECT_EQ(catalogue_mismatches(twice, listed), std::vector<std::string>{"`get_tree` is in the table twice"});

    std::vector<ToolEntry> misfit(tool_table().begin(), tool_table().end());
    // `get_asset` keeps its asynchronous stage but receives a synchronous handler, so the two
    // disagree.
    for (ToolEntry& entry : misfit)
        if (entry.name == "get_asset") entry.handler = nothing;
    EXPECT_EQ(catalogue_mismatches(misfit, listed),
              std::vector<std::string>{"the handler of `get_asset` does not fit its stage"});
}

TEST(ToolTable, EachStageAndFlagHoldsItsTools) {
    using Names = std::set<std::string_view>;
    // The parentheses around Names{...} keep the macro from splitting its arguments at the commas
    // inside the braces. Whole sets are compared, so a tool that joins or leaves a stage fails
    // here.
    EXPECT_EQ(names_where([](const ToolEntry& e) { return e.stage == Stage::Documents; }),
              (Names{"list_documents", "create_document", "open_document"}));
    EXPECT_EQ(names_where([](const ToolEntry& e) { return e.stage == Stage::Finishing; }), (Names{"finished_working"}));
    EXPECT_EQ(names_where([](const ToolEntry& e) { return e.stage == Stage::Saving; }), (Names{"save_document"}));
    EXPECT_EQ(names_where([](const ToolEntry& e) { return e.stage == Stage::Asynchronous; }),
              (Names{"get_screenshot", "get_window_screenshot", "export_image", "get_asset", "add_asset",
                     "get_font_family_info", "capture_url", "compare_to_reference"}));
    // These five are asynchronous tools too; `add_asset`, `capture_url` and `compare_to_reference`
    // are the asynchronous ones without the flag.
    EXPECT_EQ(names_where([](const ToolEntry& e) { return e.revision_at_start; }),
              (Names{"get_asset", "export_image", "get_screenshot", "get_font_family_info", "get_window_screenshot"}));
    EXPECT_EQ(names_where([](const ToolEntry& e) { return e.edits_document; }),
              (Names{"ungroup",        "set_text",        "set_texts",       "write_html",      "set_tokens",
                     "move_nodes",     "rename_node",     "set_variant",     "create_page",     "update_page",
                     "delete_page",    "delete_nodes",    "update_nodes",    "rename_nodes",    "move_to_page",
                     "update_styles",  "wrap_in_frame",   "replace_tokens",  "set_theme_mode",  "create_variant",
                     "reset_instance", "create_artboard", "duplicate_nodes", "create_instance", "detach_instance",
                     "create_component"}));
    // Every document edit, and batch_edit, runs synchronously inside one transaction.
    for (const ToolEntry& entry : tool_table())
        if (entry.edits_document || entry.name == "batch_edit") EXPECT_EQ(entry.stage, Stage::Synchronous) << entry.name;
}

TEST(ToolTable, FindsANameByteForByte) {
    ASSERT_NE(find_tool("batch_edit"), nullptr);
    EXPECT_EQ(find_tool("batch_edit")->name, "batch_edit");
    // Case, a trailing space and a mere prefix each defeat the match, so names are neither trimmed
    // nor folded.
    for (std::string_view name : {"Batch_edit", "batch_edit ", "", "batch"}) EXPECT_EQ(find_tool(name), nullptr) << name;
}

}  // namespace
}  // namespace olvik::mcp_host
