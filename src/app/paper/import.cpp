#include "app/paper/import.h"

#include "app/async/executor.h"
#include "app/async/task.h"
#include "app/editor/editor.h"
#include "app/file/project_files.h"
#include "app/settings/settings.h"
#include "design-core/jsx/page.h"

namespace olvik::paper {

using design_core::err;

std::string failure_notice(const std::string& why) { return "Could not import from Paper: " + why; }

namespace {

// The HTML of one frame's code: JSX evaluated with the file's tokens as the snippet's theme, HTML with
// them as a style sheet in front.
Result<std::string> page_of(const std::string& code, const std::optional<std::string>& tokens, bool fetch) {
    if (design_core::jsx::looks_like_jsx(code)) {
        file::ProjectFiles::Options options;
        options.theme = tokens;
        options.fetch = fetch;
        file::ProjectFiles host(std::move(options));
        auto page = design_core::jsx::jsx_to_html(code, std::nullopt, host);
        if (!page.ok()) return err("Paper's frame could not be read: " + page.error());
        return std::move(page).value();
    }
    if (!tokens) return code;
    return "<style>" + *tokens + "</style>" + code;
}

}  // namespace

Result<std::vector<Frame>> fetch_frames(Session& session, std::string file_id,
                                                   std::vector<std::string> node_ids, bool fetch) {
    if (file_id.empty()) {
        auto files = session.files();
        if (!files) return err(std::move(files).error());
        for (const PaperFile& file : *files) {
            if (!file.active) continue;
            file_id = file.id;
            break;
        }
        if (file_id.empty()) return err(std::string("no file is open in Paper"));
    }
    if (node_ids.empty()) {
        auto selected = session.selection(file_id);
        if (!selected) return err(std::move(selected).error());
        if (selected->empty()) return err(std::string("nothing is selected in Paper"));
        node_ids = std::move(selected).value();
    }
    auto tokens = session.theme(file_id);
    if (!tokens) return err(std::move(tokens).error());
    std::vector<Frame> frames;
    for (const std::string& node : node_ids) {
        auto code = session.frame_code(file_id, node);
        if (!code) return err(std::move(code).error());
        auto page = page_of(*code, *tokens, fetch);
        if (!page) return err(std::move(page).error());
        file::PageImport frame = file::import_page(*page, std::nullopt, file::PagePlacement::Frame, fetch);
        if (frame.nodes.empty()) return err("Paper's frame " + node + " holds nothing to import");
        frames.push_back({node, std::move(frame)});
    }
    return frames;
}

}  // namespace olvik::paper

namespace olvik::file {
namespace {

using Frames = paper::Result<std::vector<paper::Frame>>;

async::Task<async::Done> import_frames(WeakEditor weak, std::string file_id, std::vector<std::string> node_ids,
                                       std::shared_ptr<WindowSide> window) {
    const bool fetch = Settings::fetch_from_web();
    const paper::Endpoint where = paper::endpoint();
    // NOTE: the awaitable is a named local: g++ 12 destroys a lambda temporary inside a co_await twice.
    auto fetching = async::background([where, file_id, node_ids, fetch]() -> Frames {
        auto session = paper::Session::start(where);
        if (!session) return design_core::err(std::move(session).error());
        return paper::fetch_frames(**session, file_id, node_ids, fetch);
    });
    Frames frames = co_await fetching;
    EditorHandle editor = weak.lock();
    if (!editor) co_return async::Done{};
    std::vector<std::string> failures;
    if (frames.ok()) {
        std::vector<std::string> names;
        std::vector<FileImport> imports;
        for (paper::Frame& frame : frames.value()) {
            names.push_back(frame.node_id);
            imports.emplace_back(std::move(frame.page));
        }
        for (const std::string& line : place_page_imports(*editor, names, std::move(imports), std::nullopt))
            failures.push_back(paper::failure_notice(line));
    } else {
        failures.push_back(paper::failure_notice(frames.error()));
    }
    if (failures.empty() || !window || !window->alive()) co_return async::Done{};
    std::string text;
    for (const std::string& line : failures) text += (text.empty() ? "" : "\n") + line;
    window->notify(NoticeKind::Error, std::move(text));
    co_return async::Done{};
}

}  // namespace

void import_from_paper(EditorHandle editor, std::shared_ptr<WindowSide> window) {
    import_frames(editor->weak(), {}, {}, std::move(window)).detach();
}

void import_paper_link(EditorHandle editor, paper::Link link, std::shared_ptr<WindowSide> window) {
    import_frames(editor->weak(), std::move(link.file_id), {std::move(link.node_id)}, std::move(window)).detach();
}

}  // namespace olvik::file
