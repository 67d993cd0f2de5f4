/*
 * Carries out agents' edits to layers by turning JSON arguments into document operations and
 * answering with a text and matching JSON data. A typical handler reads its arguments, runs one
 * operation, marks the touched layers, announces the change and then builds its answer. An error
 * returns at once, before the change is announced, and the handlers themselves roll nothing back.
 * HTML insertion has two stages: a coroutine parses the markup in the background, and the
 * synchronous handler later uses that result or parses the markup itself.
 */
#include "app/mcp_host/layer_tools.h"

#include <cmath>
#include <utility>
#include <limits>

#include "app/async/executor.h"
#include "app/mcp_host/transaction.h"
#include "app/mcp_tools/embed_local_images.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "design-core/ops/parsed_insertion.h"
#include "design-core/ops/style.h"

namespace olvik::mcp_host {

namespace {

using design_core::NodeId;
namespace ops = design_core::ops;

// Starts from an explicit array so that no ids give [] in the answer; a default-constructed JSON
// value would give null. The warning list below does the same.
ordered_json id_list(const std::vector<NodeId>& ids) {
    ordered_json list = ordered_json::array();
    for (NodeId id : ids) list.push_back(id.to_string());
    return list;
}

ordered_json warning_list(const std::vector<std::string>& warnings) {
    ordered_json list = ordered_json::array();
    for (const std::string& warning : warnings) list.push_back(warning);
    return list;
}

// The warnings block: `lead` ("Warnings:\n" after text that ends its own line, else "\nWarnings:\n") and
// the warnings one per line, nothing for none.
void append_warnings(std::string& text, const std::vector<std::string>& warnings, std::string_view lead) {
    if (warnings.empty()) return;
    text += lead;
    for (std::size_t i = 0; i < warnings.size(); ++i) {
        if (i > 0) text += '\n';
        text += warnings[i];
    }
}

// Where new canvas roots go: right of everything laid out on the current page.
design_core::Point free_position(const Editor& editor) {
    // Reads the layout results as they stand and does not run a layout itself.
    return ops::next_free_position(editor.document.roots(), editor.layout->results());
}

// (x, y) when both are numbers, else the next free position.
design_core::Point position_from(const Editor& editor, const ordered_json& arguments) {
    const std::optional<float> x = arg_number(arguments, "x");
    const std::optional<float> y = arg_number(arguments, "y");
    // One coordinate alone is ignored: x = 100 without y gives the free position, not (100, 0).
    if (x && y) return {*x, *y};
    return free_position(editor);
}

// A non-negative integral number; negative, fractional and non-numbers count as absent.
std::optional<std::size_t> arg_index(const ordered_json& arguments, std::string_view key) {
    if (!arguments.is_object()) return std::nullopt;
    const auto found = arguments.find(key);
    if (found == arguments.end()) return std::nullopt;
    // Tested before the signed case because is_number_integer is also true for unsigned values,
    // and a value above the signed 64-bit maximum would not survive being read as signed.
    if (found->is_number_unsigned()) return static_cast<std::size_t>(found->get<std::uint64_t>());
    if (found->is_number_integer()) {
        const std::int64_t value = found->get<std::int64_t>();
        if (value < 0) return std::nullopt;
        return static_cast<std::size_t>(value);
    }
    if (found->is_number_float()) {
        // Agents may send whole numbers as floats, so 2.0 counts as 2 while 2.5 is absent. The
        // negated comparison below also turns away NaN, which fails every ordering test.
        const double value = found->get<double>();
        // Beyond the largest index any list can have, the layer is appended all the same.
        if (!(value >= 0) || std::trunc(value) != value) return std::nullopt;
        // Must come before the cast, since converting a double that is too large for the integer
        // type is undefined behaviour. Infinity passes the test above and ends here too.
        if (value >= 9.0e18) return std::numeric_limits<std::size_t>::max();
        return static_cast<std::size_t>(value);
    }
    return std::nullopt;
}

ToolResult fail(std::string message) { return design_core::err(std::move(message)); }

// The flags are read after the step has been made, so they describe what can be done next. The
// text is the same when the history was empty and nothing moved.
ToolResult history_answer(const Editor& editor, std::string text) {
    return text_data(std::move(text), ordered_json{{"can_undo", !editor.document.undo_steps().empty()},
                                                   {"can_redo", !editor.document.redo_steps().empty()}});
}

}  // namespace

// Turns a JSON object of styles into property and value texts, in the order the object lists them.
// Strings are taken as they are, since dumping them would add quotes; null becomes an empty value;
// anything else becomes its JSON text, so 12 gives "12" and true gives "true". Invalid UTF-8
// inside a dumped value is replaced and does not throw. Something other than an object gives no
// pairs.
std::vector<std::pair<std::string, std::string>> style_pairs(const ordered_json& styles) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!styles.is_object()) return pairs;
    for (const auto& [property, value] : styles.items()) {
        if (value.is_string())
            pairs.emplace_back(property, value.get<std::string>());
        else if (value.is_null())
            pairs.emplace_back(property, std::string());
        else
            pairs.emplace_back(property, value.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
    }
    return pairs;
}

ToolResult create_artboard(Editor& editor, const ordered_json& arguments) {
    const std::optional<std::string_view> given_name = arg_str(arguments, "name");
    const std::string name = given_name ? std::string(*given_name) : std::string("Artboard");
    const std::optional<float> width = arg_number(arguments, "width");
    // Width is the one required argument; a missing height is passed on as absent for the
    // operation to settle.
    if (!width) return fail("width is required");
    const std::optional<float> height = arg_number(arguments, "height");
    const design_core::Point at = position_from(editor, arguments);
    // The default font comes first so that a font-family in the caller's own CSS follows it, the
    // later declaration being the one that wins in CSS. With "color: red" the result is
    // "font-family: <default>; color: red".
    const std::string css = "font-family: " + editor.default_family + "; " +
                            std::string(arg_str(arguments, "css").value_or(std::string_view()));

    auto [id, warnings] = ops::create_artboard(editor.document, name, *width, height, at, css);
    editor.mark_agent_touched({id});
    editor.changed();
    // Layout is brought up to date before the zoom and the summary below, which both concern the
    // new artboard.
    editor.ensure_layout();
    // The view moves only when the new artboard is the page's sole root; with others present, the
    // user's zoom and position are left alone.
    if (editor.document.roots().size() == 1) editor.zoom_to_fit(std::vector<NodeId>{id});

    std::string text = "Created artboard " + summary(editor, id);
    append_warnings(text, warnings, "\nWarnings:\n");
    return text_data(std::move(text), ordered_json{{"node_id", id.to_string()}, {"warnings", warning_list(warnings)}});
}

// Inserts markup and then finishes the new layers: local pictures are embedded and warnings
// collected before the change is announced and laid out. The images argument is not read-only
// here, because the parse it may carry is taken out of it.
ToolResult write_html(Editor& editor, const ordered_json& arguments, mcp_tools::LocalImages& images) {
    const std::optional<std::string_view> html = arg_str(arguments, "html");
    if (!html) return fail("html is required");
    auto target = arg_id(editor, arguments, "target_id");
    if (!target) return fail(std::move(target).error());
    ops::InsertMode mode = ops::InsertMode::Append;
    // An absent mode means append, but an unknown one is an error and does not fall back to
    // append.
    if (const std::optional<std::string_view> mode_text = arg_str(arguments, "mode")) {
        const std::optional<ops::InsertMode> parsed = ops::InsertMode::parse(*mode_text);
        if (!parsed) return fail("unknown mode `" + std::string(*mode_text) + "`");
        mode = *parsed;
    }
    // Worked out before the insertion, so the new layers cannot influence their own position.
    const design_core::Point at = free_position(editor);

    std::vector<std::string> warnings;
    // Takes the background parse and leaves the slot empty, so that one parse is used for one
    // insertion. When there is none, the markup is parsed by the insertion itself.
    std::optional<ops::ParsedInsertion> parsed = std::exchange(images.html, std::nullopt);
    auto inserted = parsed ? ops::insert_parsed(editor.document, *target, mode, *html, std::move(*parsed), at, &warnings)
                           : ops::insert_html(editor.document, *target, mode, *html, at, &warnings);
    if (!inserted) return fail(std::move(inserted).error().message);
    const std::vector<NodeId>& roots = *inserted;
    // The insertion returns only the roots, while embedding, warnings and marking need the layers
    // beneath them as well. The answer gives both lists, and the text counts this longer one.
    std::vector<NodeId> all;
    for (NodeId root : roots) {
        const std::vector<NodeId> subtree = editor.document.descendants(root);
        all.insert(all.end(), subtree.begin(), subtree.end());
    }

    // A picture that cannot be embedded adds a warning and does not fail the insertion.
    for (const std::string& source : mcp_tools::embed_local_images(editor, all, images))
        warnings.push_back("`" + source + "` is not a readable image");
    for (std::string& warning : unrendered(editor, all)) warnings.push_back(std::move(warning));

    editor.mark_agent_touched(all);
    editor.changed();
    editor.ensure_layout();

    std::string text = "Inserted " + std::to_string(all.size()) + " layer(s):\n";
    for (NodeId root : roots) tree(editor, root, 0, 3, text);
    append_warnings(text, warnings, "Warnings:\n");
    return text_data(std::move(text), ordered_json{{"node_ids", id_list(roots)},
                                                   {"all_node_ids", id_list(all)},
                                                   {"warnings", warning_list(warnings)}});
}

// Parses the markup for write_html away from the UI thread, without changing the document. Missing
// markup, a bad target or an unknown mode yields nothing and no error: write_html checks the same
// arguments again and is the one to report it. The arguments are taken by value because the views
// into them must outlive the suspension.
async::Task<std::optional<ops::ParsedInsertion>> parse_write_html(EditorHandle editor, ordered_json arguments) {
    const std::optional<std::string_view> html = arg_str(arguments, "html");
    auto target = arg_id(*editor, arguments, "target_id");
    if (!html || !target) co_return std::nullopt;
    ops::InsertMode mode = ops::InsertMode::Append;
    if (const std::optional<std::string_view> mode_text = arg_str(arguments, "mode")) {
        const std::optional<ops::InsertMode> parsed = ops::InsertMode::parse(*mode_text);
        if (!parsed) co_return std::nullopt;
        mode = *parsed;
    }
    // Everything needed from the document is read here, before the wait. The background job gets
    // its own text, theme and insertion context and never reaches into the editor.
    const design_core::import::Insertion into = ops::insertion_into(editor->document, *target, mode);
    // NOTE: awaited as a named local: GCC 12 destroys the captures of an awaited temporary twice.
    auto parsing = async::background([text = std::string(*html), theme = editor->document.theme(), into]() mutable {
        return ops::parse_for_insertion(text, std::move(theme), into);
    });
    ops::ParsedInsertion parsed = co_await std::move(parsing);
    co_return std::optional<ops::ParsedInsertion>(std::move(parsed));
}

// Applies a list of updates in order, each with its own layers and styles. The layers are reported
// as they were processed, so updates for [a, b] and then [a] answer "Updated 3 layer(s)." with a
// listed twice. An error in a later entry returns with the earlier entries already applied to the
// document.
ToolResult update_styles(Editor& editor, const ordered_json& arguments) {
    const auto updates = arguments.is_object() ? arguments.find("updates") : arguments.end();
    // An empty array passes and answers that 0 layers were updated; only a missing or non-array
    // value is refused.
    if (!arguments.is_object() || updates == arguments.end() || !updates->is_array())
        return fail("updates is required");

    std::vector<NodeId> updated;
    std::vector<std::string> warnings;
    for (const ordered_json& update : *updates) {
        auto ids = arg_ids(editor, update, "node_ids");
        if (!ids) return fail(std::move(ids).error());
        const auto styles = update.is_object() ? update.find("styles") : update.end();
        // An entry without styles gives no pairs, yet its layers still go through the operation
        // and are counted.
        const std::vector<std::pair<std::string, std::string>> pairs =
            update.is_object() && styles != update.end() ? style_pairs(*styles)
                                                         : std::vector<std::pair<std::string, std::string>>{};
        for (NodeId id : *ids) {
            auto result = ops::set_styles(editor.document, id, pairs);
            if (!result) return fail(std::move(result).error().message);
            warnings.insert(warnings.end(), result->begin(), result->end());
            updated.push_back(id);
        }
    }

    // Marking and announcing wait until all entries have succeeded, so a batch causes one
    // announcement and not one for each layer.
    editor.mark_agent_touched(updated);
    editor.changed();
    std::string text = "Updated " + std::to_string(updated.size()) + " layer(s).";
    append_warnings(text, warnings, "\nWarnings:\n");
    return text_data(std::move(text),
                     ordered_json{{"node_ids", id_list(updated)}, {"warnings", warning_list(warnings)}});
}

ToolResult set_text(Editor& editor, const ordered_json& arguments) {
    auto id = arg_id(editor, arguments, "node_id");
    // Two separate failures: the outer result is an id that could not be resolved, with its own
    // message, and the inner optional is an id that was not given at all.
    if (!id) return fail(std::move(id).error());
    if (!*id) return fail("node_id is required");
    const std::optional<std::string_view> text = arg_str(arguments, "text");
    if (!text) return fail("text is required");

    auto result = ops::set_text(editor.document, **id, *text);
    if (!result) return fail(std::move(result).error().message);
    editor.mark_agent_touched({**id});
    editor.changed();
    return text_data("Text set on " + (*id)->to_string(), ordered_json{{"node_id", (*id)->to_string()}});
}

ToolResult delete_nodes(Editor& editor, const ordered_json& arguments) {
    auto ids = arg_ids(editor, arguments, "node_ids");
    if (!ids) return fail(std::move(ids).error());
    auto result = ops::delete_nodes(editor.document, *ids);
    if (!result) return fail(std::move(result).error().message);
    // Nothing is marked as touched here, because the layers named are the ones just removed. The
    // ids remain usable for the answer as plain values.
    editor.changed();
    return text_data("Deleted " + std::to_string(ids->size()) + " layer(s).", ordered_json{{"node_ids", id_list(*ids)}});
}

ToolResult move_nodes(Editor& editor, const ordered_json& arguments) {
    auto ids = arg_ids(editor, arguments, "node_ids");
    if (!ids) return fail(std::move(ids).error());
    // The parent is optional: only an id that fails to resolve is an error, and an absent one is
    // passed on as such.
    auto parent = arg_id(editor, arguments, "parent_id");
    if (!parent) return fail(std::move(parent).error());
    const std::optional<std::size_t> index = arg_index(arguments, "index");
    // Computed before the move, so the free position still reckons with any moved canvas roots at
    // their old places.
    const design_core::Point at = position_from(editor, arguments);

    auto result = ops::move_nodes(editor.document, *ids, *parent, index, at);
    if (!result) return fail(std::move(result).error().message);
    editor.mark_agent_touched(*ids);
    editor.changed();
    return text_data("Moved " + std::to_string(ids->size()) + " layer(s).", ordered_json{{"node_ids", id_list(*ids)}});
}

ToolResult duplicate_nodes(Editor& editor, const ordered_json& arguments) {
    auto ids = arg_ids(editor, arguments, "node_ids");
    if (!ids) return fail(std::move(ids).error());
    // The returned ids belong to the copies, and from here on the copies alone are placed, marked
    // and reported; the originals are not touched.
    const std::vector<NodeId> copies = ops::duplicate(editor.document, *ids, 40, 0);
    // No layout is run between copying and placing, so the results handed over are those from
    // before this call's copies existed.
    ops::place_in_free_space(editor.document, editor.layout->results(), copies);
    editor.mark_agent_touched(copies);
    editor.changed();

    std::string text = "Duplicated: ";
    for (std::size_t i = 0; i < copies.size(); ++i) text += (i > 0 ? ", " : "") + copies[i].to_string();
    return text_data(std::move(text), ordered_json{{"node_ids", id_list(copies)}});
}

ToolResult rename_node(Editor& editor, const ordered_json& arguments) {
    auto id = arg_id(editor, arguments, "node_id");
    if (!id) return fail(std::move(id).error());
    if (!*id) return fail("node_id is required");
    // A missing name is not refused here, unlike a missing node id; it reaches the operation as an
    // empty string.
    const std::string_view name = arg_str(arguments, "name").value_or(std::string_view());

    auto result = ops::rename(editor.document, **id, name);
    if (!result) return fail(std::move(result).error().message);
    editor.changed();
    return text_data("Renamed " + (*id)->to_string(), ordered_json{{"node_id", (*id)->to_string()}});
}

ToolResult select_nodes(Editor& editor, const ordered_json& arguments) {
    auto ids = arg_ids(editor, arguments, "node_ids");
    if (!ids) return fail(std::move(ids).error());
    // Selection is not an edit of the document, so no layer is marked and no change is announced.
    editor.select(*ids);
    const auto zoom_to = arguments.is_object() ? arguments.find("zoom_to") : arguments.end();
    // Zooms only for a JSON true and at least one layer. An empty list still reaches the selection
    // above but leaves the view where it is.
    if (arguments.is_object() && zoom_to != arguments.end() && zoom_to->is_boolean() && zoom_to->get<bool>() &&
        !ids->empty())
        editor.zoom_to_fit(*ids);
    return text_data("Selected " + std::to_string(ids->size()) + " layer(s).", ordered_json{{"node_ids", id_list(*ids)}});
}

ToolResult undo(Editor& editor) {
    // Forgets the merge key and announces a restore itself; an empty history changes nothing.
    editor.undo();
    return history_answer(editor, "Undone.");
}

ToolResult redo(Editor& editor) {
    // Like undo, this leaves marking and announcing to the editor and adds only the answer with
    // the new history flags.
    editor.redo();
    return history_answer(editor, "Redone.");
}

}  // namespace olvik::mcp_host
