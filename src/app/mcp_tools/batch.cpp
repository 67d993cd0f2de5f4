/*
 * Applies a list of document edits in order and lets a later one name the layer an earlier one
 * made. Two passes over the whole list, first its shape and then the arguments against the tools'
 * schemas, end before the first edit runs. Then, for one operation at a time, references are
 * replaced, the host's callback runs the tool, and the ids handed out meanwhile show what it
 * created. An error returns at once and leaves earlier edits in the document, so the caller must
 * hold a checkpoint to put them back.
 */
#include "app/mcp_tools/batch.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

#include "app/mcp_tools/readers.h"
#include "design-mcp/tools.h"

namespace olvik::mcp_tools {

using design_core::NodeId;

namespace {

std::string operation(std::size_t i) { return "operation " + std::to_string(i); }

// "$N" exactly, N written without leading zeros: the operation it names.
std::optional<std::size_t> reference(const std::string& text) {
    // Two to four characters means "$" and one to three digits, which covers the highest index of
    // a full batch, 99. "$0" is a reference, but "$07" is not.
    if (text.size() < 2 || text.size() > 4 || text[0] != '$') return std::nullopt;
    if (text.size() > 2 && text[1] == '0') return std::nullopt;
    std::size_t n = 0;
    auto [end, ec] = std::from_chars(text.data() + 1, text.data() + text.size(), n);
    // Parsing must consume the whole text, so "$1a" stays plain text although its first digit
    // parses.
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// What each earlier operation created: its one new top-level layer, or how many it made.
struct Created {
    // Set only when `count` is exactly 1; the count is kept for the error text when a reference
    // can't be resolved.
    std::optional<NodeId> single;
    std::size_t count = 0;
};

// Replaces every text that is exactly `$N` by the layer operation N created; a text that merely holds
// "$1" among other characters ("Only $1 a day") stays as written.
ArgResult<design_core::Unit> substitute(Json& value, const std::vector<Created>& created, std::size_t i) {
    // Works in place and recursively. Operation `i` is about to run, so `created` holds one entry
    // for each operation before it.
    if (value.is_string()) {
        const std::optional<std::size_t> n = reference(value.get_ref<const std::string&>());
        if (!n) return design_core::Unit{};
        const std::string name = value.get<std::string>();
        // Also keeps the index below in range: in operation 2, "$0" and "$1" can resolve, while
        // "$2" names the operation itself and is refused.
        if (*n >= i)
            return design_core::err(operation(i) + ": `" + name + "` names " + operation(*n) +
                                   ", which has not run before it");
        if (!created[*n].single)
            return design_core::err(operation(i) + ": `" + name + "` needs the single layer " + operation(*n) +
                                   " created, but it created " + std::to_string(created[*n].count));
        value = created[*n].single->to_string();
        return design_core::Unit{};
    }
    if (value.is_array() || value.is_object())
        for (Json& element : value) {
            // Iterating an object visits its values, so a key that reads "$0" is left alone. The
            // first error stops the walk; the value may then be partly replaced, which is harmless
            // because the caller drops its copy.
            auto done = substitute(element, created, i);
            if (!done) return done;
        }
    return design_core::Unit{};
}

// The layers that exist now and were made since `first` was the next id, with no new parent above them.
Created created_since(const design_core::Document& doc, std::uint64_t first) {
    // Relies on new layers getting ids from `first` upwards. With first = 40, a new frame 40
    // holding a new text 41 counts once, since the parent of 41 is itself new; a new layer put
    // into old frame 12 counts too. Ids whose layer is already gone again are skipped.
    Created out;
    for (std::uint64_t v = first; v < doc.next_id(); ++v) {
        const design_core::Node* node = doc.get(NodeId{v});
        if (!node || (node->parent && node->parent->value >= first)) continue;
        if (++out.count == 1) out.single = node->id;
    }
    // The loop stored the first layer it met; with two or more that would be an arbitrary pick, so
    // it is cleared.
    if (out.count != 1) out.single.reset();
    return out;
}

// The first line of an operation's text answer.
std::string first_line(const std::vector<design_mcp::ToolContent>& items) {
    // Takes the first text item only; without a line break, find gives npos and substr keeps the
    // whole text. No text item gives an empty string.
    for (const design_mcp::ToolContent& item : items)
        if (auto text = std::get_if<design_mcp::ToolContent::Text>(&item.item))
            return text->text.substr(0, text->text.find('\n'));
    return {};
}

}  // namespace

design_core::Result<design_core::Unit, std::string> validate_batch(const Json& args, IsDocumentEdit is_document_edit) {
    // A value that isn't an object gets end() here, and the test below checks for that before it
    // touches `found`.
    auto found = args.is_object() ? args.find("operations") : args.end();
    if (!args.is_object() || found == args.end() || !found->is_array() || found->empty())
        return design_core::err(std::string("operations is required"));
    if (found->size() > MAX_BATCH_OPERATIONS)
        return design_core::err("a batch holds at most " + std::to_string(MAX_BATCH_OPERATIONS) + " operations");
    // Stays null when the batch names no document; an operation that names one is then refused, as
    // there is nothing for it to match.
    const Json* document = nullptr;
    if (auto own = args.find("document"); own != args.end()) document = &*own;
    for (std::size_t i = 0; i < found->size(); ++i) {
        const Json& op = (*found)[i];
        // The contains() tests must stand before the lookups: operator[] on a const JSON object
        // requires that the key exists.
        if (!op.is_object() || !op.contains("tool") || !op["tool"].is_string() || !op.contains("arguments") ||
            !op["arguments"].is_object())
            return design_core::err(operation(i) + " needs a tool and arguments");
        const std::string& tool = op["tool"].get_ref<const std::string&>();
        // Tested ahead of the table lookup so that a nested batch gets its own message.
        if (tool == "batch_edit") return design_core::err(operation(i) + ": batch_edit can't be nested");
        if (!is_document_edit(tool))
            return design_core::err(operation(i) + ": " + tool +
                                   " can't run in a batch; only document edits can (no lifecycle, files, "
                                   "screenshots, undo or redo)");
        const Json& arguments = op["arguments"];
        if (auto other = arguments.find("document"); other != arguments.end() && (!document || *other != *document))
            return design_core::err(operation(i) + ": a batch edits one document; give `document` to batch_edit itself");
    }
    return design_core::Unit{};
}

// The steps in the loop depend on their order: replace references, note the next id, run, then
// record what was created.
ToolResult batch_edit(Editor& editor, const Json& args, LocalImages& images, IsDocumentEdit is_document_edit,
                                const RunOperation& run_operation) {
    if (auto valid = validate_batch(args, is_document_edit); !valid) return design_core::err(std::move(valid).error());
    const Json& operations = args["operations"];
    // Every operation's arguments pass its tool's schema before the first one runs.
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const std::string& tool = operations[i]["tool"].get_ref<const std::string&>();
        // The schema sees the arguments as written, with "$0" still in them. The replacement is a
        // string as well, so a field keeps its JSON type.
        if (auto valid = design_mcp::tools::validate_arguments(tool, operations[i]["arguments"]); !valid)
            return design_core::err(operation(i) + ": " + std::move(valid).error());
    }
    std::vector<Created> created;
    Json results = Json::array();
    Json references = Json::object();
    std::string listing;
    for (std::size_t i = 0; i < operations.size(); ++i) {
        const std::string& tool = operations[i]["tool"].get_ref<const std::string&>();
        // A copy, because the call's own arguments are const and replacing references rewrites the
        // value.
        Json arguments = operations[i]["arguments"];
        if (auto done = substitute(arguments, created, i); !done) return design_core::err(std::move(done).error());
        // Must be read before the tool runs; read afterwards, it would lie past the new layers and
        // none would be found.
        const std::uint64_t first = editor.document.next_id();
        auto result = run_operation(editor, tool, arguments, images);
        if (!result) return design_core::err(operation(i) + " (" + tool + ") failed: " + result.error());
        // One entry per operation, even when nothing was created, so that index N stays operation
        // N.
        created.push_back(created_since(editor.document, first));
        if (created.back().single) references["$" + std::to_string(i)] = created.back().single->to_string();
        Json entry = Json::object();
        entry["tool"] = tool;
        entry["data"] = nullptr;
        // If a tool returns several JSON items the last one is kept; with none, "data" stays null.
        for (const design_mcp::ToolContent& item : *result)
            if (auto json = std::get_if<design_mcp::ToolContent::Json>(&item.item)) entry["data"] = json->value;
        results.push_back(std::move(entry));
        listing += "\n" + std::to_string(i) + ". " + tool + ": " + first_line(*result);
    }
    Json data = Json::object();
    data["operations"] = std::move(results);
    data["created"] = std::move(references);
    return text_data(
        "Applied " + std::to_string(operations.size()) + " operation(s) as one undo step:" + listing, std::move(data));
}

}  // namespace olvik::mcp_tools
