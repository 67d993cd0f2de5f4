#pragma once
// Whole documents for agents: the information object every document-level tool answers with, and
// `open_document`, which opens a design file, an HTML page or a React component into a new tab without
// ever asking anything (an encrypted design opens only with the passphrase already set up).

#include <memory>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/documents/list.h"
#include "app/file/bundle.h"
#include "app/file/import.h"
#include "app/mcp_tools/format.h"
#include "design-file/key.h"

namespace olvik::mcp_documents {

// What the background load hands back to the UI thread: an imported page, or an opened design with the
// key that opened it.
struct Loaded {
    struct Bundle {
        std::unique_ptr<file::PreparedBundle> prepared;
        design_file::FileKey key;
        std::uint64_t generation = 0;  // of the keyring passphrase that opened it
    };
    std::variant<file::PageImport, Bundle> value;
};

// "document", "title", "path", "revision", "saved_revision", "dirty", "active", "artboards", "layers".
nlohmann::ordered_json info(const documents::OpenDoc& doc);

// The body of `open_document`: the information of the opened (or already open) document.
async::Task<mcp_tools::ToolResult> open(nlohmann::ordered_json arguments);

// The background load of a resolved path: a page, or a design opened with `passphrase`.
design_core::Result<Loaded, std::string> load(const std::string& path, bool fetch, std::optional<design_file::SecretBytes> passphrase);

}  // namespace olvik::mcp_documents
