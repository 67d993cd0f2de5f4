#pragma once
// The JSX evaluator's host for one conversion: the project's files (inside the project's root only,
// 16 MiB at most), icons from a package CDN and shadcn/ui registry components, both kept for the whole
// run in process-wide caches and the registry's also on disk, and the theme of a pasted snippet from
// the Paper application.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/paper_client/session.h"
#include "design-core/jsx/host.h"
#include "design-core/base/result.h"

namespace olvik::file {

// The Paper application's open files and their tokens, as its local MCP server answers them.
using PaperFile = paper::PaperFile;
class PaperSession {
public:
    virtual ~PaperSession() = default;
    virtual std::vector<PaperFile> files() = 0;
    virtual std::optional<std::string> theme(const std::string& file_id) = 0;
};

// A session with Paper's local MCP server at `paper::endpoint()`, or null when Paper does not answer.
// A failing call later answers no files and no tokens.
std::unique_ptr<PaperSession> paper_session();

class ProjectFiles : public design_core::jsx::JsxHost {
public:
    static constexpr std::uint64_t read_limit = 16u << 20;

    using Get = std::function<design_core::Result<std::vector<std::uint8_t>, std::string>(const std::string& url)>;

    struct Options {
        std::optional<std::string> theme;
        bool fetch = false;
        // The file being converted: its project root (the nearest ancestor folder with package.json,
        // else its own folder) bounds `read` and `exists`. Without one, no project file is served.
        std::optional<std::string> entry_path;
        std::string cdn_base = "https://cdn.jsdelivr.net/npm";
        std::string registry_base = "https://ui.shadcn.com";
        // Where registry items are kept on disk; by default olvik/shadcn in the XDG cache folder.
        std::optional<std::string> cache_dir;
        // The GET of the program's HTTP client with its default agent.
        Get get;
        // Opens a session with a running Paper application, or answers null; by default a session with
        // Paper's local MCP server (`paper_session`).
        std::function<std::unique_ptr<PaperSession>()> start_paper;
    };

    explicit ProjectFiles(Options options);

    std::optional<std::string> read(const std::string& path) override;
    bool exists(const std::string& path) override;
    std::optional<std::string> icon(std::string_view set, std::string_view name) override;
    std::optional<std::string> snippet_theme(std::string_view source) override;
    std::optional<std::string> registry_item(std::string_view name) override;

    // Empties the process-wide caches (tests).
    static void forget_caches();

private:
    // The real path of `path` when it lies inside the project root.
    std::optional<std::string> inside_root(std::string_view path) const;

    Options options_;
    std::optional<std::string> root_;
};

}  // namespace olvik::file
