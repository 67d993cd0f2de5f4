#pragma once
// The local picture files of one synchronous agent call, read on the background executor before the call
// reaches the editor: at most 256 MiB a file and 512 MiB a call, and only bytes that hold a picture.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "app/async/task.h"
#include "app/editor/editor.h"
#include "app/mcp_tools/local_images.h"

namespace olvik::mcp_host {

inline constexpr std::uint64_t max_local_image_bytes = 256ull << 20;
// One call naming many large files would otherwise hold gigabytes; sources past this count as missing.
inline constexpr std::uint64_t max_local_images_per_call = 512ull << 20;

// Empty for every tool but write_html, batch_edit and update_nodes, and when nothing needs reading.
async::Task<mcp_tools::LocalImages> local_images(EditorHandle editor, std::string name,
                                                 nlohmann::ordered_json arguments);

// The reading job: each (source, path) read in order while the call's total stays within the cap.
mcp_tools::LocalImages read_local_images(const std::vector<std::pair<std::string, std::string>>& files,
                                         std::uint64_t per_file = max_local_image_bytes,
                                         std::uint64_t per_call = max_local_images_per_call);

}  // namespace olvik::mcp_host
