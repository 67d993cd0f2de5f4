/*
 * Gathers the pictures on disk that a call's arguments name, so that the edit itself need not wait
 * for the disk. The coroutine collects the sources in one background job, resolves them to paths
 * against the editor between the jobs, and reads those paths in a second job. Neither job captures
 * the editor.
 */
#include "app/mcp_host/local_images.h"

#include <algorithm>
#include <cstdio>

#include "app/async/executor.h"
#include "app/disk/disk.h"
#include "images/decode.h"

namespace olvik::mcp_host {

mcp_tools::LocalImages read_local_images(const std::vector<std::pair<std::string, std::string>>& files,
                                         std::uint64_t per_file, std::uint64_t per_call) {
    mcp_tools::LocalImages out;
    std::uint64_t total = 0;
    for (const auto& [source, path] : files) {
        // A file that would pass the call's total is not read at all.
        const std::uint64_t room = per_call - std::min(total, per_call);
        // The limit shrinks as the call fills up: at the default caps, after two files of 200 MiB
        // the next may have at most 512 - 400 = 112 MiB.
        auto bytes = file::read_bounded(path, std::min(per_file, room));
        if (!bytes.ok() || !images::is_image(bytes.value())) {
            if (!bytes.ok() && room < per_file) {
                std::fprintf(stderr, "agent call: %s left out, past the %llu MiB the call may read\n", source.c_str(),
                             static_cast<unsigned long long>(per_call >> 20));
            }
            // The source stays in the map without bytes, so a picture that could not be used
            // differs from one never asked for.
            out.pictures.emplace(source, std::nullopt);
            continue;
        }
        total += bytes.value().size();
        out.pictures.emplace(source, std::make_shared<const images::Bytes>(std::move(bytes).value()));
    }
    return out;
}

async::Task<mcp_tools::LocalImages> local_images(EditorHandle editor, std::string name,
                                                 nlohmann::ordered_json arguments) {
    if (name != "write_html" && name != "batch_edit" && name != "update_nodes") co_return mcp_tools::LocalImages{};
    auto job = async::background(
        [name, arguments] { return mcp_tools::LocalImages::sources(name, arguments); });
    std::vector<std::string> sources = co_await std::move(job);
    auto files = mcp_tools::LocalImages::files(*editor, name, arguments, std::move(sources));
    if (files.empty()) co_return mcp_tools::LocalImages{};
    auto job2 = async::background([files = std::move(files)] { return read_local_images(files); });
    co_return co_await std::move(job2);
}

}  // namespace olvik::mcp_host
