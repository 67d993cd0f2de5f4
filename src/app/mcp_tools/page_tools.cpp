// The page tools: listing, adding, showing, renaming and reordering, deleting pages, and moving layers
// to the top level of another page.

#include <algorithm>

#include "app/mcp_tools/families.h"
#include "design-core/components/guards.h"
#include "design-core/css/value.h"
#include "design-core/ops/insert.h"

namespace olvik::mcp_tools {

using design_core::NodeId;

namespace {

// Answers requests to list, add, show, change and delete pages and to move layers between them.
// Tools that take a `page` argument resolve it through read_page first, so a bad page ends the
// call before the document is touched; page_object and page_label then build the JSON and the text
// of the answer from the document as it stands after the edit. Artboards of the current page are
// counted from doc.roots(), those of other pages from the page's own list. Edits made directly on
// the document are followed by editor.changed(), while showing a page and moving layers go through
// the editor's own methods.
std::size_t artboard_count(const design_core::Document& doc, std::size_t page) {
    return page == doc.current_page() ? doc.roots().size() : doc.pages()[page].roots.size();
}

Json page_object(const design_core::Document& doc, std::size_t page) {
    Json out = Json::object();
    out["index"] = page;
    out["name"] = doc.pages()[page].name;
    out["artboards"] = artboard_count(doc, page);
    out["current"] = page == doc.current_page();
    return out;
}

// `{index} "{name}"`, how answers name a page.
std::string page_label(const design_core::Document& doc, std::size_t page) {
    return std::to_string(page) + " \"" + doc.pages()[page].name + "\"";
}

// The `page` argument: a whole number is an index, a text the exact name of a page.
ArgResult<std::size_t> read_page(const design_core::Document& doc, const Json& args) {
    // The JSON type decides how the argument is read, so the text "2" is looked up as a page name
    // and never as index 2. A floating-point number such as 1.0 is neither a text nor an integer
    // and gets the last error.
    const std::size_t count = doc.pages().size();
    auto found = args.is_object() ? args.find("page") : args.end();
    if (!args.is_object() || found == args.end()) return design_core::err(std::string("page is required"));
    const Json& page = *found;
    if (page.is_string()) {
        // Names are compared exactly, case and spaces included, and the first match wins. When two
        // pages share a name, the later one can be reached only by its index.
        const std::string& name = page.get_ref<const std::string&>();
        for (std::size_t i = 0; i < count; ++i)
            if (doc.pages()[i].name == name) return i;
        return design_core::err("there is no page named `" + name + "`; call list_pages to see them");
    }
    if (page.is_number_integer()) {
        // The sign is tested before the unsigned read, which would turn -1 into
        // 18446744073709551615. With 3 pages, 2 is accepted, while 3 and -1 both get the error
        // below.
        const bool negative = !page.is_number_unsigned() && page.get<std::int64_t>() < 0;
        if (!negative && page.get<std::uint64_t>() < count) return static_cast<std::size_t>(page.get<std::uint64_t>());
        return design_core::err("there is no page " + page.dump() + "; the document has " + std::to_string(count) +
                               " page(s), numbered from 0");
    }
    return design_core::err(std::string("page must be a page's index or its name"));
}

}  // namespace

ToolResult list_pages(Editor& editor, const Json&) {
    const design_core::Document& doc = editor.document;
    Json pages = Json::array();
    std::string text = std::to_string(doc.pages().size()) + " page(s):";
    for (std::size_t i = 0; i < doc.pages().size(); ++i) {
        pages.push_back(page_object(doc, i));
        text += "\n" + page_label(doc, i) + " — " + std::to_string(artboard_count(doc, i)) + " artboard(s)";
        if (i == doc.current_page()) text += " (current)";
    }
    Json data = Json::object();
    data["pages"] = std::move(pages);
    data["current_page"] = doc.current_page();
    return text_data(std::move(text), std::move(data));
}

ToolResult create_page(Editor& editor, const Json& args) {
    design_core::Document& doc = editor.document;
    std::string name;
    if (auto given = arg_str(args, "name")) name = std::string(design_core::trim_ws(*given));
    // A missing name and one made only of white space end the same way: the document supplies the
    // name.
    if (name.empty()) name = doc.new_page_name();
    const std::size_t index = doc.add_page(std::move(name), std::nullopt);
    const bool show = arg_bool(args, "show").value_or(false);
    // The switch comes before the answer is built, so "current" and "current_page" below already
    // show the new page. Without `show` the current page stays and no SelectionChanged is sent.
    if (show) doc.set_current_page(index);
    editor.changed();
    if (show) editor.emit_event(EditorEvent::SelectionChanged);
    std::string text = "Created page " + page_label(doc, index) + (show ? "; it is now current." : ".");
    Json data = Json::object();
    data["page"] = page_object(doc, index);
    data["current_page"] = doc.current_page();
    return text_data(std::move(text), std::move(data));
}

ToolResult show_page(Editor& editor, const Json& args) {
    auto page = read_page(editor.document, args);
    if (!page) return design_core::err(std::move(page).error());
    // The switch is left to the editor, unlike in create_page, which sets the current page on the
    // document and sends the notifications itself.
    editor.show_page(*page);
    Json data = Json::object();
    data["page"] = page_object(editor.document, *page);
    return text_data("Showing page " + page_label(editor.document, *page) + ".", std::move(data));
}

ToolResult update_page(Editor& editor, const Json& args) {
    design_core::Document& doc = editor.document;
    auto page = read_page(doc, args);
    if (!page) return design_core::err(std::move(page).error());
    std::size_t index = *page;
    if (auto name = arg_str(args, "name")) {
        if (design_core::trim_ws(*name).empty()) return design_core::err(std::string("a page's name can't be blank"));
        doc.rename_page(index, *name);
    }
    // Presence is tested apart from the value, so an index that is there but unusable is an error
    // instead of being passed over as if it had not been given.
    if (args.contains("index")) {
        const std::optional<std::size_t> to = arg_index(args, "index");
        if (!to) return design_core::err(std::string("index must be a whole number from 0"));
        // The target must be the index of an existing page: with 3 pages, 2 is the highest
        // accepted. The subtraction in the message can't wrap, because read_page has already found
        // a page.
        if (*to >= doc.pages().size())
            return design_core::err("index " + std::to_string(*to) + " is past the last page (" +
                                   std::to_string(doc.pages().size() - 1) + ")");
        doc.move_page(index, *to);
        // Follow the page to its new place; the old index would make the answer describe whichever
        // page sits there now.
        index = *to;
    }
    editor.changed();
    Json data = Json::object();
    data["page"] = page_object(doc, index);
    return text_data("Updated page " + page_label(doc, index) + ".", std::move(data));
}

ToolResult delete_page(Editor& editor, const Json& args) {
    design_core::Document& doc = editor.document;
    auto page = read_page(doc, args);
    if (!page) return design_core::err(std::move(page).error());
    // A document keeps at least one page, which the answer below relies on when it names the
    // current page.
    if (doc.pages().size() == 1) return design_core::err(std::string("the last page can't be deleted"));
    // Index, name and label are taken before the removal, because afterwards the same index may
    // belong to another page or to none.
    Json deleted = Json::object();
    deleted["index"] = *page;
    deleted["name"] = doc.pages()[*page].name;
    const std::string label = page_label(doc, *page);
    // This too has to be read before the removal, since removing the page that is shown makes
    // another one current.
    const bool was_current = *page == doc.current_page();
    if (!doc.remove_page(*page)) return design_core::err("page " + label + " could not be deleted");
    editor.changed();
    if (was_current) editor.emit_event(EditorEvent::SelectionChanged);
    Json data = Json::object();
    data["deleted"] = std::move(deleted);
    data["current_page"] = doc.current_page();
    data["page_count"] = doc.pages().size();
    return text_data("Deleted page " + label + " and its layers; current page: " +
                                   page_label(doc, doc.current_page()) + ".",
                               std::move(data));
}

ToolResult move_to_page(Editor& editor, const Json& args) {
    design_core::Document& doc = editor.document;
    auto ids = arg_ids(editor, args, "node_ids");
    if (!ids) return design_core::err(std::move(ids).error());
    if (ids->empty()) return design_core::err(std::string("node_ids is required"));
    auto page = read_page(doc, args);
    if (!page) return design_core::err(std::move(page).error());
    // Every layer is checked before the first one moves, so a single layer on another page, or one
    // whose structure may not be edited, refuses the whole call and leaves the document as it was.
    for (NodeId id : *ids) {
        if (doc.page_of(id) != doc.current_page())
            return design_core::err(id.to_string() + " is not on the current page; show its page first");
        if (auto refusal = design_core::components::structural_edit_refusal(doc, id))
            return design_core::err(std::move(*refusal));
    }
    // The loop above has shown that all the layers are on the current page, so this target would
    // leave nothing to move.
    if (*page == doc.current_page())
        return design_core::err("page " + page_label(doc, *page) + " is the current page; the layers are on it already");
    // From here on the normalized list counts, not the ids as given: it is what gets moved, marked
    // as touched and reported, so the answer may name other ids than the request did.
    const std::vector<NodeId> moved = design_core::ops::normalize_selection(doc, *ids);
    editor.move_to_page(moved, *page);
    editor.mark_agent_touched(moved);
    Json data = Json::object();
    data["node_ids"] = id_list(moved);
    data["page"] = page_object(doc, *page);
    return text_data("Moved " + std::to_string(moved.size()) + " layer(s) to page " + page_label(doc, *page) +
                                   ".",
                               std::move(data));
}

}  // namespace olvik::mcp_tools
