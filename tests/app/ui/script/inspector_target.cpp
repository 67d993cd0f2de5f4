// The `inspector` target: the Design panel of a design opened from an HTML file (`--open FIXTURE.html`,
// its elements marked with `data-probe`), the whole window being the panel. With `--core` the panel is
// the inspector's core alone with one section of a Field for every key of its table; with `--fonts` the
// design knows the machine's installed families (else none).
//   select PROBE...      (selects the elements with those data-probe values, in that order)
//   pick ID LABEL        (opens the popup ID and picks the option labelled LABEL)
//   scrub KEY DX         (drags the caption of the Field of KEY by DX px)
//   color KEY TEXT       (types TEXT into the Field of KEY and presses Enter)
//   undo
// Its dumps: "ui" (the Fields' ids, texts, placeholders, errors and disabled flags, the popups' labels),
// "styles" (each probe's declarations), "doc" (the document as HTML), "undo" (depth and the last merge key),
// "boxes" (each probe's laid-out border box, relative to its canvas root), "lines" (the middle of each
// line of a text probe, from the top of its box), "export" (the HTML export of
// every top-level layer, one page), "picture PATH" (the first top-level layer alone rendered at scale 1,
// written as a PNG).
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <charconv>

#include "app/export/editor_render.h"
#include "app/export/html_export.h"
#include "app/images/encode.h"
#include "design-core/html/writer.h"
#include "app/inspector/inspector.h"
#include "design-core/ops/insert.h"
#include "input.h"
#include "script.h"

namespace olvik::ui_script {

namespace {

// The panel built last by the target. The QPointer turns null by itself when the window deletes
// the panel, so a later dump or step gets an error and not a dangling pointer.
QPointer<inspector::Inspector> current;

// The guard that the dumps and steps here go through before they touch the editor. It gives null
// when the panel is gone or sits in a window other than the run's, and the callers turn that into
// an error.
inspector::Inspector* inspector_of(Run& run) {
    if (!current || current->window() != run.window) return nullptr;
    return current;
}

// Rebuilt from the document at each call, so it follows edits and undo. Nodes without a data-probe
// attribute are left out.
std::vector<std::pair<std::string, design_core::NodeId>> probes(const Editor& editor) {
    std::vector<std::pair<std::string, design_core::NodeId>> all;
    for (design_core::NodeId id : editor.document.nodes().keys()) {
        const design_core::Node* node = editor.document.get(id);
        if (node == nullptr) continue;
        if (auto name = node->attr("data-probe")) all.push_back({std::string(*name), id});
    }
    // Pairs compare by name and then by id, which makes the result independent of the order in
    // which the document hands out its keys.
    std::sort(all.begin(), all.end());
    return all;
}

// Takes the first match in sorted order, so of two elements with the same data-probe value the one
// with the lower id is selected. The dumps keyed by name keep the last one they write, so fixtures
// need distinct values for both to mean the same element.
std::optional<design_core::NodeId> probe(const Editor& editor, std::string_view name) {
    for (const auto& [probe_name, id] : probes(editor))
        if (probe_name == name) return id;
    return std::nullopt;
}

// The canvas root above a node.
design_core::NodeId root_of(const Editor& editor, design_core::NodeId id) {
    // Climbs until a node has no parent. A text in a frame in a top-level layer gives the id of
    // that layer, a top-level layer gives its own id, and an id without a node comes back
    // unchanged.
    for (;;) {
        const design_core::Node* node = editor.document.get(id);
        if (node == nullptr || !node->parent) return id;
        id = *node->parent;
    }
}

// Reads the file whole and returns its bytes as they are. An empty file is a good result with
// empty text; only a failed open is an error.
Result<std::string> read_text_file(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return design_core::err("could not read " + path);
    return file.readAll().toStdString();
}

// Declared ahead because the target's table below calls both functions, while their bodies come
// after it.
Result<Json> select_probes(Run& run, const Args& args);
Result<Json> picture_of(Run& run, const Args& args);

const TargetRegistration inspector_target(Target{
    "inspector",
    "the Design panel of a design opened from --open FIXTURE.html (--core: the core's Fields of every key)",
    [](Run& run) -> std::unique_ptr<QWidget> {
        auto window = std::make_unique<QWidget>();
        window->setObjectName("window");
        // The machine's installed families with --fonts, else none.
        EditorHandle editor = Editor::create(run.flags.count("fonts") > 0 ? EditorSetup{}
                                                                          : EditorSetup{std::vector<std::string>{}});
        // A fake clock is put to its starting value before the fixture goes in, so the time at
        // which a run begins doesn't depend on the machine.
        if (run.fake_clock) run.fake_clock->set(Instant{});
        if (!run.open.empty()) {
            // The factory can only return a widget, so a file that can't be read leaves the design
            // empty. It shows up later, when "select" finds no element of the given name.
            Result<std::string> html = read_text_file(run.open);
            if (html.ok()) {
                // Lives to the end of this block, so both the insertion and the changed() call
                // happen while the update is open.
                Editor::Update update(*editor);
                (void)design_core::ops::insert_html(editor->document, std::nullopt,
                                                    design_core::ops::InsertMode::Append, html.value(), {0, 0});
                // The insertion works on the document directly and is not given the editor, so the
                // editor has to be told of the change here.
                editor->changed();
            }
        }
        // A plain pointer that owns nothing. It stays right after the return, since moving the
        // unique_ptr out doesn't move the widget.
        editor->window = window.get();
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        if (run.flags.count("core") > 0) {
            // The window is passed as the parent, so it owns the panel and deletes it; nothing
            // here may delete it as well.
            current = new inspector::Inspector(inspector::Inspector::Bare{}, editor, window.get());
            inspector::Section* section = current->section("Fields");
            for (const inspector::FieldSpec& spec : inspector::FIELD_SPECS) {
                // Converted with its explicit size, because the key is a view and need not end in
                // a zero byte.
                const QString key = QString::fromUtf8(spec.key.data(), static_cast<int>(spec.key.size()));
                // The key itself is the row's label. The Field's own caption is "W" for "w", "H"
                // for "h" and "#" for the other keys, and it is what "scrub" drags.
                section->add_row(current->labeled(key, current->field(spec.key, key == "w" ? "W" : key == "h" ? "H" : "#")));
            }
        } else {
            current = new inspector::Inspector(editor, nullptr, {}, nullptr, window.get());
        }
        layout->addWidget(current);
        // Run by hand once the fixture is loaded and the panel is in its layout, so the Fields are
        // filled from the design before the first step or dump.
        current->sync();
        return window;
    },
    {{"ui",
      [](Run& run, const Args&) -> Result<Json> {
          inspector::Inspector* panel = inspector_of(run);
          if (panel == nullptr) return design_core::err("the window is not the inspector target");
          Json fields = Json::array();
          // Walks the table and not the widgets, so the Fields come out in table order. One key
          // can have several Fields, and each gets its own entry.
          for (const inspector::FieldSpec& spec : inspector::FIELD_SPECS) {
              for (const QPointer<inspector::Field>& field : panel->fields_of(spec.key)) {
                  // The panel's list can still hold Fields that have been deleted; their pointers
                  // are null by now.
                  if (!field) continue;
                  // Hidden Fields are listed too, so a script has to look at "visible" to know
                  // what a user would see. A Field without an error gives an empty text, not null.
                  fields.push_back(Json{{"id", field->id().toStdString()},
                                        {"text", field->input()->text().toStdString()},
                                        {"placeholder", field->input()->placeholderText().toStdString()},
                                        {"error", field->error().value_or(QString()).toStdString()},
                                        {"disabled", field->disabled()},
                                        {"visible", field->isVisible()},
                                        {"focused", field->input()->hasFocus()}});
              }
          }
          Json popups = Json::array();
          // Searches the whole tree below the panel and also finds hidden popups. The id is the
          // object name, the same one that "pick" looks up.
          for (inspector::Popup* popup : panel->findChildren<inspector::Popup*>())
              popups.push_back(Json{{"id", popup->objectName().toStdString()}, {"label", popup->label().toStdString()}});
          return Json{{"fields", fields}, {"popups", popups}, {"syncs", panel->syncs()}};
      }},
     {"styles",
      [](Run& run, const Args&) -> Result<Json> {
          inspector::Inspector* panel = inspector_of(run);
          if (panel == nullptr) return design_core::err("the window is not the inspector target");
          Json out = Json::object();
          // The id comes from a listing made just now from the same document, so the node is there
          // and needs no null check.
          for (const auto& [name, id] : probes(*panel->editor()))
              out[name] = panel->editor()->document.get(id)->style.to_css();
          return out;
      }},
     {"doc",
      [](Run& run, const Args&) -> Result<Json> {
          inspector::Inspector* panel = inspector_of(run);
          if (panel == nullptr) return design_core::err("the window is not the inspector target");
          const Editor& editor = *panel->editor();
          return Json(design_core::html::document_to_html(editor.document, {}, editor.default_family, "doc", false));
      }},
     {"undo",
      [](Run& run, const Args&) -> Result<Json> {
          inspector::Inspector* panel = inspector_of(run);
          if (panel == nullptr) return design_core::err("the window is not the inspector target");
          const Editor& editor = *panel->editor();
          // The key is null when the editor holds no last edit. Together with the depth it shows
          // whether edits were merged: two edits that leave the depth as it was after the first
          // went into one undo step.
          return Json{{"depth", editor.document.undo_steps().size()},
                      {"key", editor.last_edit ? Json(editor.last_edit->key) : Json()}};
      }},
     {"boxes",
      [](Run& run, const Args&) -> Result<Json> {
          inspector::Inspector* panel = inspector_of(run);
          if (panel == nullptr) return design_core::err("the window is not the inspector target");
          Editor& editor = *panel->editor();
          // Brings the layout up to date first, as the boxes read below would otherwise be those
          // from before the latest edit.
          editor.ensure_layout();
          Json out = Json::object();
          for (const auto& [name, id] : probes(editor)) {
              const design_core::LayoutBox* box = editor.layout->get(id);
              const design_core::LayoutBox* root = editor.layout->get(root_of(editor, id));
              // A probe without a laid-out box is left out of the result, so a missing name means
              // no box and not a box of size zero.
              if (box == nullptr || root == nullptr) continue;
              // Subtracting the root's corner makes the numbers independent of where the layer
              // lies on the canvas. A box at 120, 80 of 40 by 20 under a root at 100, 50 gives
              // [20, 30, 40, 20], and a probe that is itself a root starts at 0, 0.
              out[name] = Json::array({box->rect.x - root->rect.x, box->rect.y - root->rect.y, box->rect.w, box->rect.h});
          }
          return out;
      }},
     {"lines",
      [](Run& run, const Args&) -> Result<Json> {
          inspector::Inspector* panel = inspector_of(run);
          if (panel == nullptr) return design_core::err("the window is not the inspector target");
          Editor& editor = *panel->editor();
          editor.ensure_layout();
          // Each text probe's line boxes: the middle of each line from the top of the probe's border box.
          Json out = Json::object();
          for (const auto& [name, id] : probes(editor)) {
              const design_core::LayoutBox* box = editor.layout->get(id);
              // Probes that aren't text, or whose text has no layout, are skipped and have no
              // entry.
              if (box == nullptr || !box->text || !box->text->layout) continue;
              Json middles = Json::array();
              // A line's top counts from the start of the text, so the text's own offset in the
              // box is added. With the box at y 100, the text at 108 and a line of top 20 and
              // height 20, the middle is 8 + 20 + 10 = 38.
              for (const design_core::TextLine& line : box->text->layout->lines)
                  middles.push_back(box->text->y - box->rect.y + line.top + line.height / 2);
              out[name] = middles;
          }
          return out;
      }},
     {"export",
      [](Run& run, const Args&) -> Result<Json> {
          inspector::Inspector* panel = inspector_of(run);
          if (panel == nullptr) return design_core::err("the window is not the inspector target");
          const Editor& editor = *panel->editor();
          exports::HtmlExportSource source{editor.document, editor.images, editor.web_fonts, editor.default_family};
          return Json(exports::HtmlExport::make(source, std::nullopt, {}, "Export").build());
      }},
     {"picture", [](Run& run, const Args& args) { return picture_of(run, args); }}},
    {{"select", [](Run& run, const Args& args) { return select_probes(run, args); }}},
});

// Waits for the render here, so the step returns only once the file is written or something has
// failed. The render, the encoding and the writing each have their own error.
Result<Json> picture_of(Run& run, const Args& args) {
    inspector::Inspector* panel = inspector_of(run);
    if (panel == nullptr) return design_core::err("the window is not the inspector target");
    if (args.size() != 1) return design_core::err("picture needs the path of the PNG to write");
    auto task = exports::render(panel->editor(), std::nullopt, 1.0f, true);
    bool finished = false;
    // The callback only raises the flag. The result is read from the task after the wait, so the
    // task has to outlive the loop.
    task.start([&] { finished = true; });
    // Measured on the steady clock, so neither a change of the system time nor the run's fake
    // clock can stretch or cut the 20 seconds.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!finished && std::chrono::steady_clock::now() < end) {
        // Each turn runs a nested event loop for about 2 ms, so events and timers are still
        // delivered while this function waits. Sleeping here instead would hold up any part of the
        // render that needs this thread.
        QEventLoop turn;
        QTimer::singleShot(2, &turn, &QEventLoop::quit);
        turn.exec();
    }
    if (!finished) return design_core::err("the render did not finish");
    const auto& rendered = task.result();
    if (!rendered.ok()) return design_core::err(rendered.error());
    auto png = exports::encode(rendered.value().picture, exports::Format::Png);
    if (!png.ok()) return design_core::err(png.error());
    QFile file(QString::fromStdString(args[0]));
    // The number of bytes written is compared with the size of the PNG, so a write that stops
    // halfway is reported as an error too.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(png.value().data()), qint64(png.value().size())) != qint64(png.value().size()))
        return design_core::err("could not write " + args[0]);
    return Json{{"path", args[0]}, {"width", rendered.value().picture.width}, {"height", rendered.value().picture.height}};
}

// Gives the first Field of the key that is visible, as real input can't reach a hidden one. An
// unknown key and a key with no visible Field both give null, and the callers report them with the
// same message.
inspector::Field* field_of(inspector::Inspector& panel, const std::string& key) {
    if (inspector::find_spec(key) == nullptr) return nullptr;
    for (const QPointer<inspector::Field>& field : panel.fields_of(key)) {
        if (!field || !field->isVisible()) continue;
        // Finding the Field also scrolls the panel, so the mouse events that the caller sends next
        // land inside the visible part.
        scroll_into_view(field);
        return field;
    }
    return nullptr;
}

// All names are resolved before the editor is touched, so one unknown name leaves the selection as
// it was. With no names at all, the editor is given an empty selection.
Result<Json> select_probes(Run& run, const Args& args) {
    inspector::Inspector* panel = inspector_of(run);
    if (panel == nullptr) return design_core::err("the window is not the inspector target");
    std::vector<design_core::NodeId> ids;
    for (const std::string& name : args) {
        auto id = probe(*panel->editor(), name);
        if (!id) return design_core::err("no element with data-probe=\"" + name + "\"");
        ids.push_back(*id);
    }
    panel->editor()->select(ids);
    ui_test::settle();
    return Json();
}

const StepRegistration pick_step("pick", "pick ID LABEL", [](Run& run, const Args& args) -> Result<Json> {
    inspector::Inspector* panel = inspector_of(run);
    if (panel == nullptr) return design_core::err("the window is not the inspector target");
    if (args.size() != 2) return design_core::err("pick needs a popup id and a label");
    // Looks the popup up by object name, as listed under "popups" in the "ui" dump. That dump
    // lists hidden popups as well, but here a hidden one is refused like a missing one.
    auto* popup = panel->findChild<inspector::Popup*>(QString::fromStdString(args[0]));
    if (popup == nullptr || !popup->isVisible()) return design_core::err("no popup " + args[0]);
    scroll_into_view(popup);
    // A real click opens the menu, and only then is there an open menu for choose_menu to search
    // for the label.
    ui_test::click(popup);
    auto chosen = ui_test::choose_menu(args[1]);
    if (!chosen.ok()) return design_core::err(chosen.error());
    ui_test::settle();
    return Json();
});

const StepRegistration scrub_step("scrub", "scrub KEY DX", [](Run& run, const Args& args) -> Result<Json> {
    inspector::Inspector* panel = inspector_of(run);
    if (panel == nullptr) return design_core::err("the window is not the inspector target");
    if (args.size() != 2) return design_core::err("scrub needs a key and a distance");
    inspector::Field* field = field_of(*panel, args[0]);
    if (field == nullptr) return design_core::err("no Field of the key " + args[0] + " is shown");
    Result<int> dx = parse_int(args[1], "distance");
    if (!dx.ok()) return design_core::err(dx.error());
    QWidget* caption = field->caption();
    // The drag starts in the middle of the caption, and all later points are counted from there,
    // so the distance moved is exactly DX.
    const QPoint start(caption->width() / 2, caption->height() / 2);
    ui_test::press(caption, Qt::LeftButton, start);
    // The sign lets one loop drag both ways, as "moved" counts in the direction of DX.
    const int sign = dx.value() < 0 ? -1 : 1;
    for (int moved = 0; moved != dx.value();) {
        // Moves at most 5 px at a time and shortens the last move to land on DX exactly, which the
        // loop's end condition relies on. For -12 the offsets are -5, -10 and -12; for 0 the loop
        // doesn't run, leaving a press and a release on the same spot.
        moved += sign * std::min(5, std::abs(dx.value() - moved));
        ui_test::hover(caption, start + QPoint(moved, 0));
    }
    // Released where the last move ended, so the release adds no distance of its own.
    ui_test::release(caption, Qt::LeftButton, start + QPoint(dx.value(), 0));
    ui_test::settle();
    return Json();
});

// Nothing here is particular to colours: the step types into the visible Field of whatever key it
// is given.
const StepRegistration color_step("color", "color KEY TEXT", [](Run& run, const Args& args) -> Result<Json> {
    inspector::Inspector* panel = inspector_of(run);
    if (panel == nullptr) return design_core::err("the window is not the inspector target");
    if (args.size() != 2) return design_core::err("color needs a key and a text");
    inspector::Field* field = field_of(*panel, args[0]);
    if (field == nullptr) return design_core::err("no Field of the key " + args[0] + " is shown");
    // The typing below names no widget, so the click has to put the focus in this input first.
    ui_test::click(field->input());
    // Comes after the click, because a click in a line edit drops its selection. With everything
    // selected, the typed text replaces the old value and isn't inserted into it.
    field->input()->selectAll();
    ui_test::type(QString::fromStdString(args[1]));
    (void)ui_test::key("enter");
    // The step succeeds whether or not the Field accepted the text; the "error" entry of the "ui"
    // dump shows what the Field made of it.
    ui_test::settle();
    return Json();
});

// Calls the editor's undo directly and not through a key press, so it works wherever the focus is
// and doesn't test the shortcut.
const StepRegistration undo_step("undo", "undo", [](Run& run, const Args&) -> Result<Json> {
    inspector::Inspector* panel = inspector_of(run);
    if (panel == nullptr) return design_core::err("the window is not the inspector target");
    panel->editor()->undo();
    ui_test::settle();
    return Json();
});

}  // namespace

}  // namespace olvik::ui_script
