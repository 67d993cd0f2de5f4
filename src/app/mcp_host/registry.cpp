/*
 * Maps each tool name an agent can call to the code that runs it and the stage at which it runs.
 * Small adapters bring tools of differing parameters to the few handler signatures, and a
 * compile-time table pairs them with their flags. A dispatcher looks a name up and picks the
 * handler by stage, so the stage and the kind of handler in an entry must agree. A check compares
 * the table with a catalogue of names and reports whatever has drifted apart.
 */
#include "app/mcp_host/registry.h"

#include <algorithm>
#include <array>

#include <QPointer>

#include "app/mcp_documents/document_tools.h"
#include "app/mcp_documents/open.h"
#include "app/mcp_host/asset_tools.h"
#include "app/mcp_host/export_tools.h"
#include "app/mcp_host/layer_tools.h"
#include "app/mcp_host/reading_tools.h"
#include "app/mcp_host/route.h"
#include "app/mcp_host/run_tool.h"
#include "app/mcp_host/screenshot.h"
#include "app/mcp_host/token_tools.h"
#include "app/mcp_tools/batch.h"
#include "app/mcp_tools/families.h"

namespace olvik::mcp_host {

namespace {

using json = nlohmann::ordered_json;
using documents::OpenDoc;
using mcp_tools::LocalImages;

// The synchronous tools' own signatures, seen through `SynchronousHandler`.
template <auto tool>
ToolResult with_arguments(Editor& editor, const json& arguments, LocalImages&, QWidget*) {
    // The tool is a template argument, so each instance is a plain function with nothing captured
    // and can stand in a constexpr table.
    return tool(editor, arguments);
}

// For tools that take the editor alone; whatever arguments the call carries are ignored.
template <auto tool>
ToolResult without_arguments(Editor& editor, const json&, LocalImages&, QWidget*) {
    return tool(editor);
}

// For tools that place pictures: the images gathered for the call are handed on by reference, so
// the tool works on the caller's own set.
template <auto tool>
ToolResult with_pictures(Editor& editor, const json& arguments, LocalImages& images, QWidget*) {
    return tool(editor, arguments, images);
}

ToolResult document_of(Editor& editor, const json&, LocalImages&, QWidget*) {
    // The overview receives the list of open designs as a parameter, so it is collected here from
    // the documents list.
    return get_document(editor, listed_documents(editor));
}

// Each operation runs through the synchronous dispatcher, inside the batch's own transaction.
ToolResult batch(Editor& editor, const json& arguments, LocalImages& images, QWidget* window) {
    // is_document_edit goes along as the test for a tool name, and the lambda runs one operation
    // at a time. The lambda receives editor, operation and pictures with each call and keeps only
    // the window pointer, copied by value.
    return mcp_tools::batch_edit(editor, arguments, images, is_document_edit,
                                 [window](Editor& target, std::string_view tool, const json& operation,
                                          LocalImages& pictures) {
                                     return run_tool(target, tool, operation, pictures, window);
                                 });
}

// The asynchronous tools hold the document's editor for the whole call, also when its tab closes while
// they wait.
template <auto tool>
async::Task<ToolResult> on_editor(OpenDoc doc, json arguments) {
    // Document and arguments are parameters by value, so they live in the coroutine's frame until
    // it ends. References could dangle once the caller's objects are gone while the tool is still
    // waiting.
    ToolResult result = co_await tool(doc.editor, std::move(arguments));
    co_return result;
}

async::Task<ToolResult> window_screenshot(OpenDoc doc, json) {
    // The window may be destroyed while the capture waits; a QPointer then turns null instead of
    // dangling.
    ToolResult result = co_await get_window_screenshot(QPointer<QWidget>(documents::root_of(doc.window)));
    co_return result;
}

// These helpers fix the two flags, first whether the tool edits the document and then whether its
// revision is taken at the start, so table rows cannot mix up two bare booleans.
constexpr ToolEntry documents_level(std::string_view name, DocumentsHandler handler) {
    return {name, Stage::Documents, false, false, handler};
}

// The only helper that leaves the revision flag to the row, since asynchronous tools differ in it.
constexpr ToolEntry asynchronous(std::string_view name, DocumentHandler handler, bool revision_at_start) {
    return {name, Stage::Asynchronous, false, revision_at_start, handler};
}

// Also used for tools that change something without counting as a document edit, such as undo,
// redo, select_nodes and show_page; is_document_edit answers false for them.
constexpr ToolEntry synchronous(std::string_view name, SynchronousHandler handler) {
    return {name, Stage::Synchronous, false, false, handler};
}

// Differs from a plain synchronous entry in the edit flag alone, which is what is_document_edit
// reports.
constexpr ToolEntry document_edit(std::string_view name, SynchronousHandler handler) {
    return {name, Stage::Synchronous, true, false, handler};
}

// Gives the flag a readable name in the rows below.
constexpr bool at_start = true;

// The size is part of the type. A row too many does not compile, but a row too few would leave an
// empty entry at the end, so change the number together with the rows. A new tool also needs its
// name in the catalogue that catalogue_mismatches is given. batch_edit stands as a plain
// synchronous tool, although the operations it runs may be edits.
constexpr std::array<ToolEntry, 59> table{{
    // The core tools.
    synchronous("get_document", document_of),
    synchronous("get_tree", with_arguments<get_tree>),
    synchronous("get_selection", without_arguments<get_selection>),
    synchronous("get_node", with_arguments<get_node>),
    synchronous("get_html", with_arguments<get_html>),
    document_edit("create_artboard", with_arguments<create_artboard>),
    document_edit("write_html", with_pictures<write_html>),
    document_edit("update_styles", with_arguments<update_styles>),
    synchronous("get_tokens", with_arguments<get_tokens>),
    document_edit("set_tokens", with_arguments<set_tokens>),
    document_edit("set_theme_mode", with_arguments<set_theme_mode>),
    document_edit("replace_tokens", with_arguments<replace_tokens>),
    document_edit("set_text", with_arguments<set_text>),
    document_edit("delete_nodes", with_arguments<delete_nodes>),
    document_edit("move_nodes", with_arguments<move_nodes>),
    document_edit("duplicate_nodes", with_arguments<duplicate_nodes>),
    document_edit("rename_node", with_arguments<rename_node>),
    synchronous("select_nodes", with_arguments<select_nodes>),
    asynchronous("get_screenshot", on_editor<screenshot>, at_start),
    asynchronous("get_window_screenshot", window_screenshot, at_start),
    synchronous("export_html", with_arguments<export_html>),
    synchronous("list_fonts", with_arguments<list_fonts>),
    synchronous("get_stats", with_arguments<get_stats>),
    synchronous("undo", without_arguments<undo>),
    synchronous("redo", without_arguments<redo>),
    // The further tools.
    synchronous("find_nodes", with_arguments<mcp_tools::find_nodes>),
    synchronous("get_computed_styles", with_arguments<mcp_tools::get_computed_styles>),
    synchronous("list_components", with_arguments<mcp_tools::list_components>),
    document_edit("create_component", with_arguments<mcp_tools::create_component>),
    document_edit("create_variant", with_arguments<mcp_tools::create_variant>),
    document_edit("set_variant", with_arguments<mcp_tools::set_variant>),
    document_edit("create_instance", with_arguments<mcp_tools::create_instance>),
    document_edit("detach_instance", with_arguments<mcp_tools::detach_instance>),
    document_edit("reset_instance", with_arguments<mcp_tools::reset_instance>),
    documents_level("list_documents", mcp_documents::list_documents),
    {"finished_working", Stage::Finishing, false, false, finished_working},
    documents_level("create_document", mcp_documents::create_document),
    documents_level("open_document", mcp_documents::open),
    {"save_document", Stage::Saving, false, false, save_document},
    document_edit("update_nodes", with_pictures<mcp_tools::update_nodes>),
    document_edit("wrap_in_frame", with_arguments<mcp_tools::wrap_in_frame>),
    document_edit("ungroup", with_arguments<mcp_tools::ungroup>),
    asynchronous("get_asset", on_editor<get_asset>, at_start),
    asynchronous("capture_url", on_editor<capture_url>, false),
    asynchronous("compare_to_reference", on_editor<compare_to_reference>, false),
    asynchronous("add_asset", on_editor<add_asset>, false),
    asynchronous("export_image", on_editor<export_image>, at_start),
    asynchronous("get_font_family_info", on_editor<get_font_family_info>, at_start),
    document_edit("set_texts", with_arguments<mcp_tools::set_texts>),
    document_edit("rename_nodes", with_arguments<mcp_tools::rename_nodes>),
    synchronous("batch_edit", batch),
    synchronous("list_pages", with_arguments<mcp_tools::list_pages>),
    document_edit("create_page", with_arguments<mcp_tools::create_page>),
    synchronous("show_page", with_arguments<mcp_tools::show_page>),
    document_edit("update_page", with_arguments<mcp_tools::update_page>),
    document_edit("delete_page", with_arguments<mcp_tools::delete_page>),
    document_edit("move_to_page", with_arguments<mcp_tools::move_to_page>),
    synchronous("set_viewport", with_arguments<mcp_tools::set_viewport>),
    synchronous("set_debug_options", with_arguments<mcp_tools::set_debug_options>),
}};

// The alternative of `ToolEntry::handler` each stage takes.
constexpr std::size_t handler_of(Stage stage) {
    // The numbers are positions in the handler variant, so reordering its alternatives means
    // changing them here too. There is no default, which lets a compiler warn about a stage that
    // was forgotten.
    switch (stage) {
        case Stage::Documents: return 0;
        case Stage::Finishing: return 1;
        // Saving has a stage of its own but takes the same kind of handler as the asynchronous
        // tools.
        case Stage::Saving:
        case Stage::Asynchronous: return 2;
        case Stage::Synchronous: return 3;
    }
    // No handler that holds a value has this index, so an entry with an unknown stage is reported
    // as a mismatch.
    return std::variant_npos;
}

}  // namespace

// The span points into static storage and stays valid for the whole run, as do the entry pointers
// from find_tool.
std::span<const ToolEntry> tool_table() { return table; }

const ToolEntry* find_tool(std::string_view name) {
    // Names are compared exactly, including case. The first match wins, so a second row of the
    // same name would never be reached.
    for (const ToolEntry& entry : table)
        if (entry.name == name) return &entry;
    return nullptr;
}

bool is_document_edit(std::string_view name) {
    const ToolEntry* entry = find_tool(name);
    // An unknown name is answered with false, not treated as an error.
    return entry != nullptr && entry->edits_document;
}

// Takes both lists as parameters, so it can be run on made-up tables as well as the real one. An
// empty result means they agree; one entry can add several messages.
std::vector<std::string> catalogue_mismatches(std::span<const ToolEntry> tools,
                                              std::span<const std::string_view> catalogue) {
    std::vector<std::string> out;
    const auto in_table = [&](std::string_view name) {
        return std::any_of(tools.begin(), tools.end(), [&](const ToolEntry& entry) { return entry.name == name; });
    };
    for (std::string_view name : catalogue)
        if (!in_table(name)) out.push_back("`" + std::string(name) + "` is in the catalogue but has no handler");
    for (auto entry = tools.begin(); entry != tools.end(); ++entry) {
        const std::string name(entry->name);
        if (std::find(catalogue.begin(), catalogue.end(), entry->name) == catalogue.end())
            out.push_back("`" + name + "` has a handler but is not in the catalogue");
        // Looks only at the rows before this one, so for the names a, b, a just the third row is
        // reported, and a name present three times gives two messages.
        if (std::any_of(tools.begin(), entry, [&](const ToolEntry& earlier) { return earlier.name == entry->name; }))
            out.push_back("`" + name + "` is in the table twice");
        // The compiler cannot see this mismatch, because a row accepts any handler of the variant
        // whatever its stage.
        if (entry->handler.index() != handler_of(entry->stage))
            out.push_back("the handler of `" + name + "` does not fit its stage");
    }
    return out;
}

}  // namespace olvik::mcp_host
