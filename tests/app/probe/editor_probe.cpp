// olvik-probe's editor commands:
//   camera fit --viewport W H --bounds X Y W H --max M
//   camera zoom --viewport W H --pan X Y --zoom Z --to Z2          both print "zoom Z pan X Y"
//   undo-steps --key K --at T1,T2,...      the undo steps left by commits at those times (seconds)
//   agent --calls T1,T2,... --finish T     "task CALLS SECONDS" or "none"
//   reorder --siblings N --select I,J --direction D     the sibling order (A, B, ...) afterwards
//   pages --names 'A,B' add                the new page's name
//   image-jobs URL...                      "URL ready WxH" or "URL failed: MESSAGE" per URL
#include <QApplication>
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/async/clock.h"
#include "app/editor/editor.h"
#include "commands.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "qt_loop.h"

namespace probe {

namespace {

using olvik::Editor;
using olvik::EditorHandle;

std::string shortest(double value) {
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

bool number(std::string_view text, double& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// The numbers after `flag`, `count` of them.
bool numbers_after(const Arguments& args, std::string_view flag, std::size_t count, std::vector<double>& out) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] != flag) continue;
        if (i + count >= args.size()) return false;
        out.resize(count);
        for (std::size_t k = 0; k < count; ++k)
            if (!number(args[i + 1 + k], out[k])) return false;
        return true;
    }
    return false;
}

std::optional<std::string> text_after(const Arguments& args, std::string_view flag) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == flag) return args[i + 1];
    return std::nullopt;
}

std::optional<std::vector<double>> list_after(const Arguments& args, std::string_view flag) {
    auto text = text_after(args, flag);
    if (!text) return std::nullopt;
    std::vector<double> out;
    std::string_view rest = *text;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        double v = 0;
        if (!number(rest.substr(0, comma), v)) return std::nullopt;
        out.push_back(v);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return out;
}

int usage(const char* text) {
    std::fprintf(stderr, "usage: olvik-probe %s\n", text);
    return 2;
}

void print_camera(const olvik::Camera& c) {
    std::printf("zoom %s pan %s %s\n", shortest(c.zoom).c_str(), shortest(c.pan_x).c_str(), shortest(c.pan_y).c_str());
}

// The application's clock, held still for the editors of a probe run.
olvik::async::FakeClock& still_clock() {
    static const std::shared_ptr<olvik::async::FakeClock> clock = [] {
        auto held = std::make_shared<olvik::async::FakeClock>();
        olvik::async::install_clock(held);
        return held;
    }();
    return *clock;
}

EditorHandle new_editor() {
    olvik::testing::qt_application();
    still_clock().set(olvik::Instant{} + std::chrono::hours(1));
    return Editor::create(olvik::EditorSetup{std::vector<std::string>{}});
}

std::vector<design_core::NodeId> add(Editor& editor, const std::string& html) {
    auto parsed = design_core::testing::read_html_fragment(html);
    if (!parsed) return {};
    auto ids = design_core::ops::insert_nodes(editor.document, std::nullopt, design_core::ops::InsertMode::Append,
                                              parsed.value(), {0, 0});
    return ids ? ids.value() : std::vector<design_core::NodeId>{};
}

}  // namespace

int camera(const Arguments& args) {
    std::vector<double> viewport;
    if (args.empty() || !numbers_after(args, "--viewport", 2, viewport))
        return usage("camera fit|zoom --viewport W H ...");
    const olvik::Viewport view{static_cast<float>(viewport[0]), static_cast<float>(viewport[1])};
    if (args[0] == "fit") {
        std::vector<double> b, largest;
        if (!numbers_after(args, "--bounds", 4, b) || !numbers_after(args, "--max", 1, largest))
            return usage("camera fit --viewport W H --bounds X Y W H --max M");
        const design_core::Rect bounds{float(b[0]), float(b[1]), float(b[2]), float(b[3])};
        print_camera(olvik::fit_camera(bounds, view, float(largest[0])).value_or(olvik::Camera{}));
        return 0;
    }
    if (args[0] == "zoom") {
        std::vector<double> pan, zoom, to;
        if (!numbers_after(args, "--pan", 2, pan) || !numbers_after(args, "--zoom", 1, zoom) ||
            !numbers_after(args, "--to", 1, to))
            return usage("camera zoom --viewport W H --pan X Y --zoom Z --to Z2");
        const olvik::Camera from{float(pan[0]), float(pan[1]), float(zoom[0])};
        print_camera(olvik::zoom_about_centre(from, view, float(to[0])));
        return 0;
    }
    return usage("camera fit|zoom ...");
}

int undo_steps(const Arguments& args) {
    auto key = text_after(args, "--key");
    auto times = list_after(args, "--at");
    if (!key || !times) return usage("undo-steps --key K --at T1,T2,...");
    EditorHandle editor = new_editor();
    auto ids = add(*editor, "<div style='width:1px;height:1px'></div>");
    int width = 1;
    for (double t : *times) {
        still_clock().set(olvik::Instant{} + std::chrono::hours(1) + olvik::async::seconds(t));
        editor->set_styles_merged(ids, {{"width", std::to_string(++width) + "px"}}, *key);
    }
    std::printf("%zu\n", editor->document.undo_steps().size());
    return 0;
}

int agent(const Arguments& args) {
    auto calls = list_after(args, "--calls");
    std::vector<double> finish;
    if (!calls || !numbers_after(args, "--finish", 1, finish)) return usage("agent --calls T1,T2,... --finish T");
    const olvik::Instant t0 = olvik::Instant{} + std::chrono::hours(1);
    olvik::AgentActivity activity;
    for (double t : *calls) activity.record_call("probe", t0 + olvik::async::seconds(t));
    auto task = activity.finish(t0 + olvik::async::seconds(finish[0]));
    if (!task) {
        std::printf("none\n");
        return 0;
    }
    std::printf("task %llu %s\n", static_cast<unsigned long long>(task->calls),
                shortest(std::chrono::duration<double>(task->duration).count()).c_str());
    return 0;
}

int reorder(const Arguments& args) {
    std::vector<double> n, direction;
    auto select = list_after(args, "--select");
    if (!numbers_after(args, "--siblings", 1, n) || !select || !numbers_after(args, "--direction", 1, direction) ||
        n[0] < 1 || n[0] > 26)
        return usage("reorder --siblings N(1-26) --select I,J --direction 0|1|2|3");
    EditorHandle editor = new_editor();
    std::string html = "<div>";
    for (int i = 0; i < int(n[0]); ++i) html += "<p>" + std::string(1, char('A' + i)) + "</p>";
    html += "</div>";
    const auto frame = add(*editor, html).at(0);
    const auto children = editor->document.children(frame);
    const std::vector<design_core::NodeId> original(children.begin(), children.end());
    std::vector<design_core::NodeId> chosen;
    for (double i : *select)
        if (i >= 0 && i < double(original.size())) chosen.push_back(original[std::size_t(i)]);
    editor->select(chosen);
    editor->reorder_selection(static_cast<std::uint8_t>(direction[0]));
    std::string line;
    for (design_core::NodeId id : editor->document.children(frame)) {
        const auto at = std::find(original.begin(), original.end(), id) - original.begin();
        if (!line.empty()) line += ' ';
        line += char('A' + at);
    }
    std::printf("%s\n", line.c_str());
    return 0;
}

int pages(const Arguments& args) {
    auto names = text_after(args, "--names");
    if (!names || args.empty() || args.back() != "add") return usage("pages --names 'A,B' add");
    EditorHandle editor = new_editor();
    std::vector<std::string> list;
    std::string_view rest = *names;
    for (;;) {
        const std::size_t comma = rest.find(',');
        list.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    editor->document.rename_page(0, list[0]);
    for (std::size_t i = 1; i < list.size(); ++i) editor->document.add_page(list[i], std::nullopt);
    const std::size_t index = editor->add_page();
    std::printf("%s\n", editor->document.pages()[index].name.c_str());
    return 0;
}

int image_jobs(const Arguments& args) {
    if (args.empty()) return usage("image-jobs URL...");
    EditorHandle editor = new_editor();
    std::vector<std::pair<std::string, design_core::NodeId>> nodes;
    for (const std::string& url : args) {
        const design_core::NodeId id = editor->document.create("img", design_core::Style{}, design_core::Content::image(url));
        editor->document.attach(id, std::nullopt, std::nullopt, {0, 0});
        nodes.emplace_back(url, id);
    }
    editor->ensure_layout();
    const bool settled = olvik::testing::run_until(
        [&] {
            if (editor->images_in_flight > 0 || !editor->image_queue.empty()) return false;
            return std::none_of(editor->images.rasters.begin(), editor->images.rasters.end(), [](const auto& entry) {
                return std::holds_alternative<olvik::images::Loading>(entry.second.state);
            });
        },
        std::chrono::seconds(60));
    if (!settled) std::fprintf(stderr, "image jobs did not finish\n");
    for (const auto& [url, id] : nodes) {
        auto entry = editor->images.rasters.find(url);
        if (entry == editor->images.rasters.end()) {
            std::printf("%s failed: not requested\n", url.c_str());
        } else if (const auto* ready = std::get_if<olvik::images::Ready>(&entry->second.state)) {
            std::printf("%s ready %sx%s\n", url.c_str(), shortest(ready->size.width).c_str(),
                        shortest(ready->size.height).c_str());
        } else if (const auto* failed = std::get_if<olvik::images::Failed>(&entry->second.state)) {
            std::printf("%s failed: %s\n", url.c_str(), failed->message.c_str());
        } else {
            std::printf("%s failed: still loading\n", url.c_str());
        }
    }
    return settled ? 0 : 1;
}

}  // namespace probe
