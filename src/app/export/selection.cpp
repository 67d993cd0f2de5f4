/*
 * Writes the selected layers to disk. export_selection settles the layers, format, scale and file
 * names while the editor is at hand, opens a dialog, and passes it all to a detached coroutine,
 * export_job. The job waits for the chosen path, then renders or builds, encodes and writes one
 * layer at a time, pairing ids with names by index. It holds the editor weakly and locks it afresh
 * for each layer. The first failure ends the job with an error notice and leaves the files already
 * written in place; otherwise finish sends the closing notice.
 */
#include "app/export/selection.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "app/async/executor.h"
#include "app/async/task.h"
#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/export/editor_render.h"
#include "app/export/html_export.h"
#include "app/export/notify.h"
#include "app/export/render.h"
#include "app/kit/file_dialog.h"
#include "app/settings/settings.h"
#include "design-core/css/value.h"
#include "design-core/ops/insert.h"
#include "design-core/react/export.h"

namespace olvik::exports {

namespace {

using design_core::NodeId;

// Scales this close count as equal.
constexpr float kScaleTolerance = 0.01f;

// Scale matters only to these formats: they are rendered and encoded, and their names may carry a
// scale mark.
bool is_picture(Format format) { return format == Format::Png || format == Format::Jpg; }

// React never reaches the default branch from numbered_file_name, which returns its ".tsx" name
// earlier.
std::string_view extension(Format format) {
    switch (format) {
        case Format::Png: return "png";
        case Format::Jpg: return "jpg";
        default: return "html";
    }
}

// The name with every character but letters, digits, spaces, "-" and "_" made a space, white space runs
// joined to one space, cut to `kMaxBaseName` characters; "Export" when nothing is left.
std::string base_name(std::string_view name) {
    // Starts with one empty word so that back() is valid from the first character. "Card / Hero!"
    // gathers "Card", "Hero" and a trailing empty word, which the join skips, giving "Card Hero".
    std::vector<std::string> words(1);
    const auto* data = reinterpret_cast<const std::uint8_t*>(name.data());
    const auto length = static_cast<std::int32_t>(name.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c = 0;
        // Moves i past the whole UTF-8 sequence, so the loop has no step of its own. Malformed
        // bytes give a negative c and so count as separators.
        U8_NEXT(data, i, length, c);
        const bool kept = c >= 0 && (u_isalnum(c) || c == '-' || c == '_');
        if (!kept) {
            // A new word is opened only after a non-empty one, which is how a run of separators
            // becomes one space.
            if (!words.back().empty()) words.emplace_back();
            continue;
        }
        words.back().append(name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    std::string joined;
    for (const std::string& word : words) {
        if (word.empty()) continue;
        if (!joined.empty()) joined += ' ';
        joined += word;
    }
    if (joined.empty()) return "Export";
    // The first characters, not bytes.
    const auto* text = reinterpret_cast<const std::uint8_t*>(joined.data());
    const auto size = static_cast<std::int32_t>(joined.size());
    std::int32_t at = 0;
    // Steps over whole code points, so the cut cannot split a UTF-8 sequence: 60 two-byte letters
    // keep all 120 bytes.
    for (std::size_t count = 0; count < kMaxBaseName && at < size; ++count) U8_FWD_1(text, at, size);
    joined.resize(static_cast<std::size_t>(at));
    return joined;
}

// Goes through QString so that letters beyond ASCII are lowered too. The result is only a key for
// comparing names; the file keeps its own letter case.
std::string lower(const std::string& name) { return QString::fromStdString(name).toLower().toStdString(); }

// Converts by number alone, so both enums must give each format the same value; a change to one
// needs the same change to the other.
Format format_of(export_::Format format) { return static_cast<Format>(static_cast<std::uint8_t>(format)); }

// Sets `failure` on an error and never clears it, so a caller with two writes must check it in
// between.
void write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::optional<std::string>& failure) {
    auto written = file::write_atomic(path, bytes);
    if (!written.ok()) failure = written.error();
}

// A view, not a copy: `text` must outlive the write that uses it.
std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// "Exported Card.png" or "Exported 3 layers", and the note on lowered scales.
void finish(const NotifySink& notify, int written, const std::string& first_path, const std::vector<float>& lowered) {
    if (!notify) return;
    std::string message = written == 1 ? "Exported " + file::file_name(first_path)
                                       : "Exported " + std::to_string(written) + " layers";
    const std::string limit = std::to_string(kMaxPictureSide);
    if (lowered.empty()) {
        notify(NoticeKind::Success, std::move(message));
    } else if (lowered.size() == 1) {
        notify(NoticeKind::Warning, message + ". " + (written == 1 ? "It was" : "One layer was") + " rendered at " +
                                        design_core::fmt_num(lowered.front()) + "\u00D7, the most that fits in " +
                                        limit + " pixels.");
    } else {
        notify(NoticeKind::Warning, message + ". " + std::to_string(lowered.size()) +
                                        " layers were rendered at a lower scale to fit in " + limit + " pixels.");
    }
}

// What the job needs after the command has returned, held by value. `ids` and `names` run in
// parallel, and `one` tells whether the dialog's answer is a file path or a folder.
struct Job {
    WeakEditor editor;
    std::vector<NodeId> ids;
    std::vector<std::string> names;
    Format format;
    float scale;
    bool one;
    NotifySink notify;
};

// Takes its arguments by value so that they live in the coroutine frame across each wait.
async::Task<async::Done> export_job(ChosenPaths chosen, Job job) {
    auto answer = co_await chosen;
    // A cancelled dialog ends the job without a notice; the empty check also guards the front()
    // calls below.
    if (!answer.ok() || answer.value().empty()) co_return async::Done{};
    std::vector<std::string> paths;
    if (job.one) {
        // The path is used as the dialog gave it. The format stays the job's, even if another
        // extension was typed.
        paths.push_back(answer.value().front());
    } else {
        const std::filesystem::path folder(answer.value().front());
        for (const std::string& name : job.names) paths.push_back((folder / name).string());
    }
    int written = 0;
    std::vector<float> lowered;
    // Each caller returns right after this, so an error notice is never followed by a success
    // notice.
    const auto fail = [&](const std::string& path, const std::string& why) {
        if (job.notify) job.notify(NoticeKind::Error, "Could not export " + file::display(path) + ": " + why);
    };
    for (std::size_t i = 0; i < std::min(paths.size(), job.ids.size()); ++i) {
        const std::string& path = paths[i];
        EditorHandle editor = job.editor.lock();
        // The design has gone with the program: the job ends quietly.
        if (!editor) co_return async::Done{};
        std::optional<std::string> failure;
        if (is_picture(job.format)) {
            // Each layer is read when it is rendered, so edits made meanwhile are exported.
            auto rendering = render(editor, job.ids[i], job.scale, true);
            // Let go before the wait, so that this job's own handle does not keep the design alive
            // during the render.
            editor.reset();
            auto rendered = co_await std::move(rendering);
            if (!rendered.ok()) {
                fail(path, rendered.error());
                co_return async::Done{};
            }
            // With scale 2 and a layer 5000 pixels wide, the bound gives 8192 / 5000 = 1.638,
            // which is noted for the closing notice.
            if (std::fabs(rendered.value().scale - job.scale) > kScaleTolerance) {
                lowered.push_back(rendered.value().scale);
            }
            auto encoded = encode(std::move(rendered).value().picture, job.format);
            if (!encoded.ok()) {
                fail(path, encoded.error());
                co_return async::Done{};
            }
            write_file(path, encoded.value(), failure);
        } else if (job.format == Format::Html) {
            // Gathered while the editor is held, then built after it is released. The lambda
            // shares ownership, so the prepared page outlives the background work.
            auto prepared = std::make_shared<HtmlExport>(HtmlExport::of_layer(
                HtmlExportSource{editor->document, editor->images, editor->web_fonts, editor->default_family},
                job.ids[i]));
            editor.reset();
            // NOTE: the awaitable is a named local: GCC 12 destroys some temporaries of a co_await twice.
            auto building = async::background([prepared] { return std::move(*prepared).build(); });
            const std::string page = co_await building;
            write_file(path, bytes_of(page), failure);
        } else {
            // Nothing is awaited in this branch, so the editor is held until the text exists and
            // released before the disk is touched.
            const design_core::react::ReactExport react =
                design_core::react::layer_to_react(editor->document, job.ids[i], editor->default_family);
            editor.reset();
            const std::string theme = (std::filesystem::path(path).parent_path() / "theme.css").string();
            // The stylesheet goes first, and the component follows only if that worked, so a
            // failed stylesheet leaves no new component importing it.
            write_file(theme, bytes_of(react.css), failure);
            if (!failure) write_file(path, bytes_of(react.tsx), failure);
        }
        if (failure) {
            fail(path, *failure);
            co_return async::Done{};
        }
        ++written;
    }
    finish(job.notify, written, paths.front(), lowered);
    co_return async::Done{};
}

// A design without a path, or whose path has no folder part, starts in the settings folder.
std::filesystem::path start_folder(const Editor& editor) {
    if (editor.path && editor.path->has_parent_path()) return editor.path->parent_path();
    return Settings::folder();
}

}  // namespace

// The number is added after the base name has been cut, so a long name cannot lose it. React names
// drop the space before the number and carry no scale.
std::string numbered_file_name(std::string_view name, int n, Format format, float scale) {
    const std::string number = n < 2 ? std::string() : " " + std::to_string(n);
    if (format == Format::React) {
        return design_core::react::component_name(name) + (number.empty() ? "" : number.substr(1)) + ".tsx";
    }
    std::string file = base_name(name) + number;
    if (is_picture(format) && std::fabs(scale - 1.0f) > kScaleTolerance) file += "@" + design_core::fmt_num(scale) + "x";
    return file + "." + std::string(extension(format));
}

std::vector<std::string> file_names(const Editor& editor, std::span<const NodeId> ids, float scale, Format format) {
    std::unordered_set<std::string> used;
    std::vector<std::string> names;
    names.reserve(ids.size());
    for (const NodeId id : ids) {
        const design_core::Node* node = editor.document.get(id);
        // An id no longer in the document still gets a name, which keeps names and ids aligned.
        const std::string name = node != nullptr ? node->display_name() : "Export";
        float effective = scale;
        // Asked for 2, a layer of 5000 × 1000 gets min(2, 1.638, 8.192) = 1.638 in its name.
        // Without a layout or a box the requested scale stands.
        if (editor.layout) {
            if (std::optional<design_core::Rect> rect = capture_rect(editor.document, *editor.layout, id)) {
                effective = export_scale(scale, *rect);
            }
        }
        // Tries 1, 2, 3 and so on until the lowered name is new: layers "Card", "card", "Card"
        // become "Card.png", "card 2.png", "Card 3.png". Case is ignored because some file systems
        // treat such names as one file.
        for (int n = 1;; ++n) {
            std::string candidate = numbered_file_name(name, n, format, effective);
            if (used.insert(lower(candidate)).second) {
                names.push_back(std::move(candidate));
                break;
            }
        }
    }
    return names;
}

ExportDialogs toolkit_dialogs() {
    ExportDialogs dialogs;
    dialogs.save_file = [](QWidget* parent, const std::filesystem::path& folder, const std::string& suggested) {
        kit::FileRequest request;
        request.choice = kit::FileChoice::SaveFile;
        request.title = "Export Selection";
        // The filter follows the suggested name's extension; a name without a known kind leaves
        // the filters unset.
        if (std::optional<kit::FileFilter> kind = kit::filter_for_name(suggested)) request.filters = {*kind};
        request.folder = folder;
        request.name = suggested;
        return kit::choose_files(parent, std::move(request));
    };
    dialogs.choose_folder = [](QWidget* parent, const std::filesystem::path& folder, const std::string& accept) {
        kit::FileRequest request;
        request.choice = kit::FileChoice::Folder;
        request.title = "Export Selection";
        request.accept = accept;
        request.folder = folder;
        return kit::choose_files(parent, std::move(request));
    };
    return dialogs;
}

// The layout is brought up to date first because file_names measures the layers' boxes with it.
// The empty check must precede names.front().
void export_selection(const EditorHandle& editor, QPointer<kit::WindowRoot> window, const ExportDialogs& dialogs,
                      NotifySink notify) {
    editor->ensure_layout();
    std::vector<NodeId> ids = design_core::ops::normalize_selection(editor->document, editor->selection);
    if (ids.empty()) return;
    // Format and scale are fixed here, so changing them while the dialog is open does not affect
    // this export.
    const Format format = format_of(editor->export_format);
    const float scale = editor->export_scale;
    std::vector<std::string> names = file_names(*editor, ids, scale, format);
    const std::filesystem::path folder = start_folder(*editor);
    const bool one = ids.size() == 1;
    ChosenPaths chosen = one ? dialogs.save_file(window.data(), folder, names.front())
                             : dialogs.choose_folder(window.data(), folder,
                                                     "Export " + std::to_string(ids.size()) + " Layers");
    // Nobody awaits the detached job, so its outcome is seen only through `notify`. The moves come
    // last, after the dialog has used the names and the count.
    export_job(std::move(chosen), Job{editor->weak(), std::move(ids), std::move(names), format, scale, one,
                                      std::move(notify)})
        .detach();
}

void export_selection(const EditorHandle& editor, QPointer<kit::WindowRoot> window) {
    // The QPointer becomes null if the window closes before the job ends, where a plain pointer
    // would dangle.
    export_selection(editor, window, toolkit_dialogs(),
                     [window](NoticeKind kind, std::string text) { notify(window, kind, std::move(text)); });
}

}  // namespace olvik::exports
