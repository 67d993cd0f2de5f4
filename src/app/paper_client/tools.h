#pragma once
// The tools of Paper's local MCP server that the import calls: their names, the arguments sent and how
// each answer is read, in one table (README.md says why these are the expected ones).

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace olvik::paper {

enum class Ask {
    Files,      // the files open in Paper
    Tokens,     // one file's design tokens
    Selection,  // the nodes selected in one file
    Frame,      // one node's code
};

struct ToolShape {
    Ask ask;
    std::string_view tool;
    // The argument names the file id and the node id go under (empty: not sent).
    std::string_view file_argument;
    std::string_view node_argument;
    // One fixed argument more (empty name: none).
    std::string_view fixed_argument;
    std::string_view fixed_value;
};

// | ask       | tool           | arguments                                  | answer                               |
// |-----------|----------------|--------------------------------------------|--------------------------------------|
// | Files     | list_resources | {}                                         | JSON: files, each {id, active}       |
// | Tokens    | get_tokens     | {fileId}                                   | style-sheet text (or a JSON map)     |
// | Selection | get_selection  | {fileId}                                   | JSON: nodes, each an id or {id, …}   |
// | Frame     | get_jsx        | {fileId, nodeId, format: "inline-styles"}  | the node as JSX (or as HTML)         |
inline constexpr std::array<ToolShape, 4> tool_table = {{
    {Ask::Files, "list_resources", "", "", "", ""},
    {Ask::Tokens, "get_tokens", "fileId", "", "", ""},
    {Ask::Selection, "get_selection", "fileId", "", "", ""},
    {Ask::Frame, "get_jsx", "fileId", "nodeId", "format", "inline-styles"},
}};

const ToolShape& tool_for(Ask ask);

// The arguments of one call as the table shapes them.
nlohmann::ordered_json arguments_for(const ToolShape& shape, std::optional<std::string_view> file_id = std::nullopt,
                                     std::optional<std::string_view> node_id = std::nullopt);

}  // namespace olvik::paper
