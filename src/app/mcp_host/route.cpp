#include "app/mcp_host/route.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>

#include "app/async/oneshot.h"
#include "app/disk/paths.h"
#include "app/documents/list.h"
#include "app/documents/save.h"
#include "app/keys/installed.h"
#include "app/mcp_documents/open.h"
#include "app/mcp_tools/output.h"
#include "app/mcp_documents/revision.h"
#include "app/mcp_host/handle.h"
#include "app/mcp_host/registry.h"

namespace olvik::mcp_host {

namespace {

using json = nlohmann::ordered_json;
using documents::OpenDoc;

std::optional<std::uint64_t> parse_number(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

void record_call(const OpenDoc& doc, std::string_view name) {
    Editor& editor = *doc.editor;
    Editor::Update update(editor);
    editor.agent.record_call(name, editor.now());
    editor.notify();
}

std::string trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(space) - first + 1));
}

std::optional<std::string> canonical(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

}  // namespace

std::optional<std::uint64_t> parse_document_arg(std::string_view text) {
    while (!text.empty() && text.front() == 'd') text.remove_prefix(1);
    return parse_number(text);
}

std::optional<std::uint64_t> parse_document_key(std::string_view text) {
    if (text.empty() || text.front() != 'd') return std::nullopt;
    return parse_number(text.substr(1));
}

std::string duration_text(std::uint64_t seconds) {
    if (seconds < 60) return "under a minute";
    return std::to_string(seconds / 60) + " min";
}

Items with_document_block(Items items, std::uint64_t doc_id, std::uint64_t revision, std::uint64_t current_revision) {
    // The last JSON item is the data; no JSON item stays in the list.
    std::optional<json> data;
    Items kept;
    kept.reserve(items.size() + 1);
    for (ToolContent& item : items) {
        if (auto* value = std::get_if<ToolContent::Json>(&item.item)) {
            data = std::move(value->value);
        } else {
            kept.push_back(std::move(item));
        }
    }
    // Otherwise the first text, as JSON when it reads as JSON.
    if (!data) {
        for (const ToolContent& item : kept) {
            const auto* text = std::get_if<ToolContent::Text>(&item.item);
            if (text == nullptr) continue;
            json parsed = json::parse(text->text, nullptr, false);
            data = parsed.is_discarded() ? json{{"summary", text->text}} : std::move(parsed);
            break;
        }
    }
    // The document block: its id, the revisions, whether the call saw a change, the data.
    json block = json::object();
    block["document"] = "d" + std::to_string(doc_id);
    block["revision"] = revision;
    block["current_revision"] = current_revision;
    block["changed_during_call"] = revision != current_revision;
    block["data"] = data ? std::move(*data) : json(nullptr);
    kept.push_back(ToolContent::json(std::move(block)));
    return kept;
}

ToolResult finished_working(const OpenDoc& doc, const json& arguments) {
    // The agent's summary, trimmed; an empty one counts as none.
    std::optional<std::string> summary;
    if (arguments.is_object()) {
        if (auto given = arguments.find("summary"); given != arguments.end() && given->is_string()) {
            std::string text = trimmed(given->get_ref<const std::string&>());
            if (!text.empty()) summary = std::move(text);
        }
    }
    // Whether the document is the front tab.
    const std::optional<OpenDoc> active = documents::Documents::active();
    const bool in_front = active && active->id == doc.id;
    // The agent's task ends; a tab in the back is marked as finished work.
    Editor& editor = *doc.editor;
    std::optional<FinishedTask> finished;
    std::string title;
    {
        Editor::Update update(editor);
        finished = editor.agent.finish(editor.now());
        if (finished && !in_front) editor.finished_work = true;
        editor.notify();
        title = editor.title();
    }
    // A finished task tells the window, with its duration.
    std::optional<std::uint64_t> seconds;
    if (finished) {
        seconds = std::uint64_t(std::max<std::int64_t>(
            0, std::chrono::duration_cast<std::chrono::seconds>(finished->duration).count()));
        const std::string message = summary ? "Agent finished in \u201C" + title + "\u201D: " + *summary + " (" +
                                                  duration_text(*seconds) + ")"
                                            : "Agent finished in \u201C" + title + "\u201D (" +
                                                  duration_text(*seconds) + ")";
        documents::notify(doc.window, kit::Notice{NoticeKind::Success, message});
    }
    // The report of the task.
    json object = json::object();
    object["document"] = "d" + std::to_string(doc.id);
    object["finished"] = finished.has_value();
    object["duration_seconds"] = seconds ? json(*seconds) : json(nullptr);
    object["calls"] = finished ? json(finished->calls) : json(nullptr);
    object["summary"] = summary ? json(*summary) : json(nullptr);
    return structured(object);
}

async::Task<ToolResult> save_document(OpenDoc doc, json arguments) {
    Editor& editor = *doc.editor;
    const std::optional<std::string> own =
        editor.path ? std::optional<std::string>(editor.path->string()) : std::nullopt;
    // The destination: the path given, or the document's own .olvik file.
    std::string destination;
    const auto given = arguments.is_object() ? arguments.find("path") : arguments.end();
    if (given != arguments.end() && given->is_string()) {
        auto checked = mcp_tools::output_path(given->get_ref<const std::string&>(), {"olvik"}, own);
        if (!checked.ok()) co_return design_core::err(checked.error());
        destination = std::move(checked).value();
    } else if (own && file::is_olvik_path(*own)) {
        destination = *own;
    } else {
        co_return design_core::err(std::string("Supply an absolute .olvik path on first save."));
    }
    // Only a .olvik path.
    if (!file::is_olvik_path(destination)) co_return design_core::err(std::string("save_document requires a .olvik path"));
    // Something else already at the destination needs `overwrite`.
    struct stat info {};
    const bool exists = ::stat(destination.c_str(), &info) == 0;
    std::optional<std::string> canonical_destination = canonical(destination);
    const std::optional<std::string> canonical_own = own ? canonical(*own) : std::nullopt;
    const bool is_own = canonical_own && canonical_destination && *canonical_own == *canonical_destination;
    if (exists && !is_own) {
        const auto overwrite = arguments.find("overwrite");
        if (overwrite == arguments.end() || !overwrite->is_boolean() || !overwrite->get<bool>()) {
            co_return design_core::err(std::string("destination exists; pass overwrite=true to replace it"));
        }
    }
    // NOTE: two tabs owning one file would save and autosave over each other.
    if (!is_own) {
        if (auto other = documents::open_doc_for(destination); other && other->id != doc.id) {
            co_return design_core::err("that file is open in another tab (d" + std::to_string(other->id) +
                                       "); save elsewhere or close it first");
        }
    }
    // A save never writes an unencrypted file.
    if (!keys::has_key() && !editor.key_slot) {
        co_return design_core::err(std::string("Set up your encryption key in Olvik before saving."));
    }
    // The save, through the save queue, quiet; the design's window hears what the cloud says of it
    // (a version changed elsewhere, kept as a copy).
    auto saving =
        documents::write_document_result(doc.editor, destination, documents::window_side(doc.window), true);
    documents::SaveAnswer outcome = co_await std::move(saving);
    if (!outcome.ok()) co_return design_core::err(outcome.error());
    // The document as it now stands.
    co_return structured(mcp_documents::info(doc));
}

async::Task<ToolResult> route(std::string name, json arguments) {
    // A name the table does not hold goes the synchronous road, whose dispatcher answers it.
    const ToolEntry* tool = find_tool(name);
    const Stage stage = tool != nullptr ? tool->stage : Stage::Synchronous;
    // The document-level tools that need no document.
    // NOTE: co_await results are held in named locals, never in conditions or conditional expressions,
    // whose temporaries GCC 12 destroys twice inside coroutines.
    if (stage == Stage::Documents) {
        ToolResult first = co_await std::get<DocumentsHandler>(tool->handler)(std::move(arguments));
        if (first.ok()) {
            for (const ToolContent& item : first.value()) {
                const auto* value = std::get_if<ToolContent::Json>(&item.item);
                if (value == nullptr || !value->value.is_object()) continue;
                const auto key = value->value.find("document");
                if (key == value->value.end() || !key->is_string()) continue;
                const auto id = parse_document_key(key->get_ref<const std::string&>());
                if (!id) continue;
                if (auto doc = documents::Documents::by_id(*id)) record_call(*doc, name);
                break;
            }
        }
        co_return first;
    }
    // The document named, or the front tab.
    std::optional<OpenDoc> doc;
    const auto named = arguments.is_object() ? arguments.find("document") : arguments.end();
    if (named != arguments.end() && named->is_string()) {
        const std::string& text = named->get_ref<const std::string&>();
        if (auto id = parse_document_arg(text)) doc = documents::Documents::by_id(*id);
        if (!doc) co_return design_core::err("no open document `" + text + "`; get_document lists the open ones");
    } else {
        doc = documents::Documents::active();
        if (!doc) co_return design_core::err(std::string("no document is open"));
    }
    // Finishing a task needs no transaction.
    if (stage == Stage::Finishing) co_return std::get<FinishingHandler>(tool->handler)(*doc, arguments);
    // Before the revision check, so that a refused call still counts as work.
    record_call(*doc, name);
    // A stale `if_revision` changes nothing.
    const std::uint64_t start = doc->editor->document.version();
    if (auto checked = mcp_documents::check_revision(start, arguments); !checked.ok()) {
        co_return design_core::err(checked.error());
    }
    // The tool runs; a failure goes back as it is.
    std::optional<ToolResult> ran;
    if (stage == Stage::Saving) {
        ToolResult saved = co_await std::get<DocumentHandler>(tool->handler)(*doc, arguments);
        ran.emplace(std::move(saved));
    } else {
        ToolResult handled = co_await handle(*doc, name, arguments);
        ran.emplace(std::move(handled));
    }
    ToolResult result = std::move(*ran);
    if (!result.ok()) co_return result;
    // The document block, at the revision the tool names.
    const std::uint64_t current = doc->editor->document.version();
    const bool at_start = tool != nullptr && tool->revision_at_start;
    co_return with_document_block(std::move(result).value(), doc->id, at_start ? start : current, current);
}

}  // namespace olvik::mcp_host
