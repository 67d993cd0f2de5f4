/*
 * Reads values out of a tool call's JSON arguments and checks layer ids against the editor's
 * document. Keyed lookups go through `member`, which answers null both for arguments that are no
 * object and for a missing key, so the readers treat absent and wrongly typed values in one test.
 * `arg_ids` passes each element to `arg_id_element`, which is stricter than `arg_id`: a non-string
 * entry is an error there, while `arg_id` takes it as nothing given.
 */
#include "app/mcp_tools/readers.h"

namespace olvik::mcp_tools {

namespace {

using design_core::NodeId;

// The pointer aims into `arguments`, and so does the view `arg_str` makes from it: both hold only
// while that JSON lives unchanged.
const nlohmann::ordered_json* member(const nlohmann::ordered_json& arguments, std::string_view key) {
    if (!arguments.is_object()) return nullptr;
    const auto found = arguments.find(key);
    return found == arguments.end() ? nullptr : &*found;
}

}  // namespace

ArgResult<std::optional<NodeId>> arg_id(const Editor& editor, const nlohmann::ordered_json& arguments,
                                        std::string_view key) {
    const nlohmann::ordered_json* value = member(arguments, key);
    if (value == nullptr || !value->is_string()) return std::optional<NodeId>();
    // `get_ref` throws on another type, so the string test above has to come first.
    const std::string& text = value->get_ref<const std::string&>();
    if (text.empty()) return std::optional<NodeId>();
    const std::optional<NodeId> id = NodeId::parse(text);
    if (!id) return design_core::err("`" + text + "` is not a layer id (expected e.g. n12)");
    if (!editor.document.contains(*id)) {
        return design_core::err("no layer with id " + id->to_string() + "; call get_tree to see current ids");
    }
    return id;
}

ArgResult<NodeId> arg_id_element(const Editor& editor, const nlohmann::ordered_json& element) {
    const std::string text = element.is_string() ? element.get<std::string>() : std::string();
    const std::optional<NodeId> id = NodeId::parse(text);
    if (!id) return design_core::err("`" + text + "` is not a layer id");
    if (!editor.document.contains(*id)) return design_core::err("no layer with id " + id->to_string());
    return *id;
}

ArgResult<std::vector<NodeId>> arg_ids(const Editor& editor, const nlohmann::ordered_json& arguments,
                                       std::string_view key) {
    std::vector<NodeId> ids;
    const nlohmann::ordered_json* value = member(arguments, key);
    if (value == nullptr || !value->is_array()) return ids;
    ids.reserve(value->size());
    for (const nlohmann::ordered_json& element : *value) {
        auto id = arg_id_element(editor, element);
        if (!id.ok()) return design_core::err(std::move(id).error());
        ids.push_back(id.value());
    }
    return ids;
}

std::optional<std::string_view> arg_str(const nlohmann::ordered_json& arguments, std::string_view key) {
    const nlohmann::ordered_json* value = member(arguments, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return std::string_view(value->get_ref<const std::string&>());
}

}  // namespace olvik::mcp_tools
