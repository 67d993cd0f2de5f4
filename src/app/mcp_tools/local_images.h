#pragma once
// The local picture files one agent call names (absolute paths and "file://" addresses in its HTML and
// image sources), read off the UI thread before the call reaches the editor, owned by the call, and
// stored in the document's image store only when the call succeeds; with them, the HTML a write_html
// call inserts, parsed off the UI thread too.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "design-core/ops/parsed_insertion.h"
#include "images/image_store.h"

namespace olvik {
class Editor;
}

namespace olvik::mcp_tools {

struct LocalImages {
    // Source text → the file's bytes, or nothing when the file was missing or no picture.
    std::map<std::string, std::optional<images::SharedBytes>> pictures;
    // write_html's HTML, parsed off the UI thread with the pictures read (the call's own, not a batch's).
    std::optional<design_core::ops::ParsedInsertion> html;

    // The local picture sources the arguments of `tool` name: the `html` of write_html, each update's
    // `image_src` of update_nodes, and the same for every operation of a batch_edit.
    static std::vector<std::string> sources(std::string_view tool, const nlohmann::ordered_json& arguments);
    // The sources, sorted and without repeats, that resolve to a local file through the editor's image
    // store, with the file path to read for each.
    static std::vector<std::pair<std::string, std::string>> files(const Editor& editor, std::string_view tool,
                                                                  const nlohmann::ordered_json& arguments,
                                                                  std::vector<std::string> sources);
    // Stores the pictures that were read in the editor's image store under their sources.
    static void commit(LocalImages images, Editor& editor);
};

}  // namespace olvik::mcp_tools
