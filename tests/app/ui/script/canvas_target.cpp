// The `canvas` target: the canvas of a new design filling the window (element id "design-canvas"), with
// input at view points of the canvas:
//   canvas-page FILE            the HTML fragment in FILE inserted as canvas roots (the stored form's
//                               conventions: style attributes, data-canvas-x/y as the places)
//   canvas-camera PAN_X PAN_Y ZOOM
//   canvas-wheel X Y DY [DX] [pixels] [ctrl] [meta] [shift]   lines of 120 eighths, or pixels with "pixels"
//   canvas-pinch X Y DELTA
//   canvas-press X Y [left|right|middle] / canvas-move X Y / canvas-release X Y [BUTTON]
//   canvas-key-down KEY / canvas-key-up KEY    ("space"; "repeat" after it for an auto-repeated one)
//   canvas-tool move|hand|frame|rectangle|ellipse|line|pen|text
//   canvas-fps on|off
//   canvas-grab FILE            the canvas's own picture as a PNG
// and the common `ime` steps for the open text edit: ime preedit TEXT [cursor N], ime commit TEXT [from F
// len L], ime cancel, ime query.
// Dumps: "camera" (pan, zoom, whether it moved lately), "statistics" (frames, fps, paint, peak and layout
// ms, kept tiles and their bytes, tiles made by the last frame), "cursor" (the cursor's Qt name), "fields"
// (gesture, hover, space bar, text edit, pen, vector edit, the actions seen), "selection" (the selected
// and the hovered layers' names, the gesture, and the overlay rectangles as x, y, w, h, border), "gesture"
// (the gesture's name and fields, the latest click count), "overlays" (the three lists: quads with fill,
// border and radius, paths with their window points and width, labels with text, origin and clip),
// "resize" (the latest step of a resize under way: its canvas rectangle, the axes it writes, its guides;
// null without one),
// "pen" (null while the pen draws nothing; else its points, closed flag, preview point and container),
// "vector-edit" (null without one; else the edited layer, its points, the selected point, the points
// showing handles and the box origin),
// "text-edit" (whether one is open; its text, range, reversed flag, composition, goal x and created-at
// version; the undo depth).
#include <QFile>

#include <cmath>
#include <string>

#include "app/canvas/canvas_view.h"
#include "app/canvas/frame/overlays.h"
#include "app/canvas/frame/pictures.h"
#include "app/kit/grab.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "input.h"
#include "script.h"

namespace olvik::ui_script {

namespace {

// Builds a single canvas view over a new editor, feeds it input, and reports its state as JSON.
// The target's factory must run first: it leaves the view in `current`, which the dumps and all
// steps but the two key ones reach through view_of, returning its error when there is no view.
// Dumps read the view and its editor and change neither. Pointer steps check their arguments and
// hand the event to a ui_test helper, while the camera, tool, fps and page steps work on the
// editor or its document directly. The registrations are namespace-level constants, so they are
// made during static initialisation, before any script runs.
canvas::CanvasView* current = nullptr;
// A second hold on the editor beside the one handed to the view. It is set by the factory and
// dropped when the view is destroyed, together with `current`.
EditorHandle current_editor;

// Turns the non-owning pointer into a Result, so a step run before the factory, or after the view
// has gone, gets an error message and not a null pointer. The Run is not consulted; the answer
// depends on `current` alone.
Result<canvas::CanvasView*> view_of(Run&) {
    if (current == nullptr) return design_core::err("the window is not the canvas target");
    return current;
}

// Accepts the text when strtod consumes all of it: "1.5" gives 1.5, while "1.5x" stops at the x
// and is refused. `what` names the argument in the error message.
Result<double> parse_number(const std::string& text, const char* what) {
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The empty text needs its own test: strtod leaves `end` at the start, which for a length of 0
    // is also the end, so the second test alone would let it through as 0.
    if (text.empty() || end != text.c_str() + text.size())
        return design_core::err(std::string("not a number for ") + what + ": \"" + text + "\"");
    return value;
}

// Reads two whole numbers starting at index `at` as a position in the view. When both are bad, the
// error for x is the one returned.
Result<QPoint> point_of(const Args& args, std::size_t at) {
    // Checked before any indexing. With `at` 0 the list must hold at least 2 words; further words
    // are left for the caller to read.
    if (args.size() < at + 2) return design_core::err("a view point needs X and Y");
    Result<int> x = parse_int(args[at], "x");
    Result<int> y = parse_int(args[at + 1], "y");
    if (!x.ok()) return design_core::err(x.error());
    if (!y.ok()) return design_core::err(y.error());
    return QPoint(x.value(), y.value());
}

// A missing word means the left button, so "canvas-press 10 20" with `at` 2 has size 2 and gives
// left. Any word outside the three names is an error and does not fall back to left.
Result<Qt::MouseButton> button_of(const Args& args, std::size_t at) {
    if (args.size() <= at || args[at] == "left") return Qt::LeftButton;
    if (args[at] == "right") return Qt::RightButton;
    if (args[at] == "middle") return Qt::MiddleButton;
    return design_core::err("unknown button \"" + args[at] + "\"");
}

// Looks at the first word alone; the optional "repeat" after it is read by the two key steps
// themselves. A further key needs a line here before scripts can use it.
Result<Qt::Key> key_of(const Args& args) {
    if (args.empty()) return design_core::err("a key is needed");
    if (args[0] == "space") return Qt::Key_Space;
    return design_core::err("unknown key \"" + args[0] + "\"");
}

// Gives scripts a stable word for each shape listed. A shape without a case reads as "other", so
// two such shapes cannot be told apart in the dump until they get cases here.
std::string cursor_name(Qt::CursorShape shape) {
    switch (shape) {
        case Qt::ArrowCursor:
            return "arrow";
        case Qt::OpenHandCursor:
            return "open-hand";
        case Qt::ClosedHandCursor:
            return "closed-hand";
        case Qt::CrossCursor:
            return "crosshair";
        case Qt::IBeamCursor:
            return "i-beam";
        case Qt::SizeVerCursor:
            return "resize-up-down";
        case Qt::SizeHorCursor:
            return "resize-left-right";
        // Qt's B diagonal runs like a slash, from bottom left to top right, and its F diagonal
        // like a backslash; the two names spell out those directions.
        case Qt::SizeBDiagCursor:
            return "resize-up-right-down-left";
        case Qt::SizeFDiagCursor:
            return "resize-up-left-down-right";
        default:
            return "other";
    }
}

// Uses the index of the alternative the variant holds as an index into the table, so index 2 gives
// "marquee". The names must stay in the order in which Gesture lists its alternatives, with one
// for each: adding or moving an alternative there needs the same change here, and the compiler
// does not check it.
const char* gesture_name(const canvas::Gesture& gesture) {
    static const char* names[] = {"idle",   "pan",        "marquee",   "move",       "resize",
                                  "create", "pen-handle", "path-drag", "text-select"};
    return names[gesture.index()];
}

// JSON has no way to write infinity or NaN, so such a value becomes null and the dump stays valid.
// The parameter is a float, so a double passed in is narrowed first.
Json number(float value) {
    return std::isfinite(value) ? Json(value) : Json();
}

// An array [x, y], not an object. A coordinate that is not finite becomes null in its own place,
// so the other keeps its position.
Json point(design_core::Point p) {
    return Json{number(p.x), number(p.y)};
}
// Scripts read the four values by position: x, y, width, height. As with points, a value that is
// not finite leaves null in its slot.
Json rect(design_core::Rect r) {
    return Json{number(r.x), number(r.y), number(r.w), number(r.h)};
}
// The alpha comes first in this format: opaque red is "#ffff0000", and the same red at alpha 0x80
// is "#80ff0000".
Json colour(const QColor& c) {
    return Json(c.name(QColor::HexArgb).toStdString());
}
// Null stands for two cases: no id at all, and an id that the document does not hold. A dump can
// therefore be taken while a gesture still names a layer that has been deleted. Layers with the
// same display name look alike in the result.
Json node(const Editor& e, std::optional<design_core::NodeId> id) {
    const design_core::Node* n = id ? e.document.get(*id) : nullptr;
    return n ? Json(n->display_name()) : Json();
}

// The gesture's fields, node ids by their layers' names.
// A path's points: each anchor with its handles (null when absent).
Json path_points(const design_core::VectorPath& path) {
    // Made an array from the start, so a path without points dumps as [] and not as null.
    Json out = Json::array();
    for (const design_core::Anchor& a : path.points) {
        // The three keys are present for each anchor, and the entries keep the path's order, so a
        // position in this list is the anchor's index in the path.
        out.push_back(Json{{"point", point(a.point)},
                           {"in", a.in_handle ? point(*a.in_handle) : Json()},
                           {"out", a.out_handle ? point(*a.out_handle) : Json()}});
    }
    return out;
}

// Tries the alternatives in turn with get_if, which gives null for those not held, so at most one
// branch fills the result. A gesture that has no branch here leaves the empty object; its name is
// still reported beside the fields by the "gesture" dump.
Json gesture_fields(const Editor& e, const canvas::Gesture& gesture) {
    Json out = Json::object();
    if (const auto* pan = std::get_if<canvas::Pan>(&gesture)) {
        out["last"] = point(pan->last);
    } else if (const auto* m = std::get_if<canvas::Marquee>(&gesture)) {
        // Goes through node() for each id, so a layer missing from the document shows as null in
        // its place and the list keeps the length of the base.
        Json base = Json::array();
        for (design_core::NodeId id : m->base) base.push_back(node(e, id));
        out = Json{{"start", point(m->start)},
                   {"current", point(m->current)},
                   {"base", base},
                   {"scope", node(e, m->scope)},
                   {"click_select", node(e, m->click_select)}};
    } else if (const auto* mv = std::get_if<canvas::Move>(&gesture)) {
        // The items are given by their number, not by name; "dragging" and "duplicate" are the
        // gesture's own flags, copied as they are.
        out = Json{{"dragging", mv->dragging},  {"duplicate", mv->duplicate},
                   {"start", point(mv->start)}, {"current", point(mv->current)},
                   {"items", mv->items.size()}, {"click_select", node(e, mv->click_select)}};
    } else if (const auto* r = std::get_if<canvas::Resize>(&gesture)) {
        // The handle is written as the number of its enumerator, so reordering that enum changes
        // the dump and any script that compares it.
        out = Json{{"handle", int(r->handle)},
                   {"dragging", r->dragging},
                   {"start", point(r->start)},
                   {"bounds", rect(r->bounds)},
                   {"items", r->items.size()}};
    } else if (const auto* c = std::get_if<canvas::Create>(&gesture)) {
        // The tool is an enumerator number here, unlike in the canvas-tool step, which takes a
        // name. The parent is null when the gesture has none.
        out = Json{{"tool", int(c->tool)},
                   {"start", point(c->start)},
                   {"current", point(c->current)},
                   {"parent", node(e, c->parent)}};
    } else if (const auto* h = std::get_if<canvas::PenHandle>(&gesture)) {
        out = Json{{"start", point(h->start)}};
    } else if (const auto* d = std::get_if<canvas::PathDrag>(&gesture)) {
        out = Json{{"start", point(d->start)}, {"merge_key", d->merge_key}, {"part", int(d->part)},
                   {"index", d->index}};
    }
    return out;
}

// Registers the name, the description, the factory and the list of dumps. The steps are registered
// one by one further down and find the view through `current`, not through this object.
const TargetRegistration canvas_target(Target{
    "canvas",
    "the canvas of a new design filling the window, with input at its view points",
    [](Run&) -> std::unique_ptr<QWidget> {
        // Made before the view, because the view's constructor takes the handle. Each run of the
        // factory starts from a new editor, so nothing carries over from an earlier design.
        current_editor = Editor::create();
        auto view = std::make_unique<canvas::CanvasView>(current_editor);
        // Taken before ownership passes to the caller. Moving the unique_ptr does not move the
        // widget, so the raw pointer stays good until the widget is destroyed.
        current = view.get();
        // Qt emits this signal from the base class destructors, after CanvasView's own destructor
        // has run. Until then the handle here keeps the editor alive; afterwards view_of reports
        // an error where it would otherwise hand out a dangling pointer.
        QObject::connect(view.get(), &QObject::destroyed, [] {
            current = nullptr;
            current_editor.reset();
        });
        return view;
    },
    {{"camera",
      [](Run& run, const Args&) -> Result<Json> {
          auto view = view_of(run);
          if (!view.ok()) return design_core::err(view.error());
          const Editor& e = *view.value()->editor();
          // The inner braces hold two numbers and so make an array, pan x before pan y. "moving"
          // says just that zoomed_at holds a value; no clock is compared here, so it turns false
          // when the editor clears that field.
          return Json{{"pan", {number(e.camera.pan_x), number(e.camera.pan_y)}},
                      {"zoom", number(e.camera.zoom)},
                      {"moving", e.zoomed_at.has_value()}};
      }},
     {"statistics",
      [](Run& run, const Args&) -> Result<Json> {
          auto view = view_of(run);
          if (!view.ok()) return design_core::err(view.error());
          // The frame counters and times come from the editor, the tile figures from the view's
          // pictures. Reading resets nothing here, so a script can dump before and after an action
          // and compare the two.
          const Editor& e = *view.value()->editor();
          const canvas::Pictures& pictures = view.value()->pictures();
          return Json{{"frames", e.frames},
                      {"fps", e.fps},
                      {"paint_ms", e.paint_ms},
                      {"peak_ms", e.peak_paint_ms},
                      {"layout_ms", e.layout_ms},
                      {"tiles", pictures.tiles()},
                      {"tile_bytes", pictures.bytes()},
                      {"tiles_made", pictures.last().made},
                      {"frame_pending", view.value()->frame_pending()}};
      }},
     {"cursor",
      [](Run& run, const Args&) -> Result<Json> {
          auto view = view_of(run);
          if (!view.ok()) return design_core::err(view.error());
          // QWidget::cursor() gives the cursor set on the view, or the one it inherits when none
          // is set. It does not depend on where the real pointer is.
          return Json(cursor_name(view.value()->cursor().shape()));
      }},
     {"selection",
      [](Run& run, const Args&) -> Result<Json> {
          auto view = view_of(run);
          if (!view.ok()) return design_core::err(view.error());
          const canvas::CanvasView& v = *view.value();
          const Editor& e = *v.editor();
          // Does the work of node() for an id that is known to be present. An id the document does
          // not hold gives null.
          const auto name = [&e](design_core::NodeId id) {
              const design_core::Node* node = e.document.get(id);
              return node ? Json(node->display_name()) : Json();
          };
          Json selected = Json::array();
          // Keeps the order and the length of the editor's selection, since a missing layer adds a
          // null and is not skipped.
          for (design_core::NodeId id : e.selection) selected.push_back(name(id));
          Json overlays = Json::array();
          // Takes the quads alone; paths and labels are found in the "overlays" dump, along with
          // the quads' colours and radii.
          for (const canvas::OverlayQuad& q : canvas::overlay_quads(v)) {
              // Adds one array of five to the list: a quad at 10, 20 of 100 by 50 with a border of
              // 1 becomes [10, 20, 100, 50, 1].
              overlays.push_back(
                  {number(q.rect.x), number(q.rect.y), number(q.rect.w), number(q.rect.h), number(q.border)});
          }
          // The hovered id is tested before the lambda is called, because the lambda takes a plain
          // id and dereferencing an empty optional is undefined.
          return Json{{"selected", selected},
                      {"hovered", e.hovered ? name(*e.hovered) : Json()},
                      {"gesture", gesture_name(v.gesture())},
                      {"overlays", overlays}};
      }},
     {"gesture",
      [](Run& run, const Args&) -> Result<Json> {
          auto view = view_of(run);
          if (!view.ok()) return design_core::err(view.error());
          const canvas::CanvasView& v = *view.value();
          // The name tells a script which fields to expect, since the set of keys in "fields"
          // differs from gesture to gesture.
          return Json{{"name", gesture_name(v.gesture())},
                      {"fields", gesture_fields(*v.editor(), v.gesture())},
                      {"click_count", v.click_count()}};
      }},
     {"overlays",
      [](Run& run, const Args&) -> Result<Json> {
          auto view = view_of(run);
          if (!view.ok()) return design_core::err(view.error());
          // Asks for the overlays at the time of the dump, so the lists follow the view's present
          // state and need no paint in between.
          const canvas::Overlays shown = canvas::build_overlays(*view.value());
          // Declared as arrays so that a list without entries is [] in the dump, which lets
          // scripts take its length without a special case for null.
          Json quads = Json::array(), paths = Json::array(), labels = Json::array();
          for (const canvas::OverlayQuad& q : shown.quads) {
              quads.push_back(Json{{"rect", rect(q.rect)},
                                   {"fill", colour(q.fill)},
                                   {"border", number(q.border)},
                                   {"border_colour", colour(q.border_color)},
                                   {"radius", number(q.radius)}});
          }
          for (const canvas::OverlayPath& p : shown.paths) {
              // Collected per path, so separate paths are not joined and each keeps its own width
              // and colour.
              Json points = Json::array();
              for (design_core::Point at : p.points) points.push_back(point(at));
              paths.push_back(
                  Json{{"points", points}, {"width", number(p.width)}, {"colour", colour(p.colour)}});
          }
          for (const canvas::OverlayLabel& l : shown.labels) {
              // toStdString gives UTF-8, the encoding JSON text needs, so labels with letters
              // outside ASCII survive.
              labels.push_back(Json{{"text", l.text.toStdString()},
                                    {"origin", point(l.origin)},
                                    {"clip", rect(l.clip)},
                                    {"colour", colour(l.colour)}});
          }
          return Json{{"quads", quads}, {"paths", paths}, {"labels", labels}};
      }},
     {"resize",
      [](Run& run, const Args&) -> Result<Json> {
          auto view = view_of(run);
          if (!view.ok()) return design_core::err(view.error());
          // A reference into the view, not a copy. It is read at once and turned into JSON before
          // the lambda returns, so no later event can change it halfway.
          const std::optional<canvas::ResizeStep>& step = view.value()->last_resize();
          if (!step) return Json();
          Json guides = Json::array();
          for (const canvas::Guide& g : step->guides) {
              guides.push_back(Json{{"position", number(g.position)}, {"start", number(g.start)},
                                    {"end", number(g.end)}, {"vertical", g.vertical}});
          }
          // "width" and "height" are flags that say whether the step writes that axis; the sizes
          // themselves are the third and fourth values of "rect". A step that changes the width
          // alone shows true and false here, with both sizes still in the rectangle.
          return Json{{"rect", rect(step->rect)}, {"width", step->set_width}, {"height", step->set_height},
                      {"guides", guides}};
      }},
     {"fields", [](Run& run, const Args&) -> Result<Json> {
          auto view = view_of(run);
          if (!view.ok()) return design_core::err(view.error());
          const canvas::CanvasView& v = *view.value();
          Json seen = Json::array();
          // Written by name and in the order the view lists them, so a script can check a sequence
          // of actions without knowing their numbers.
          for (actions::ActionId id : v.actions_seen()) seen.push_back(std::string(actions::info(id).name));
          // "hover" is the id kept by the view, written as text, whereas "hovered" in the
          // "selection" dump is the editor's field given as a layer name. The three edit entries
          // tell just whether such a state exists; its details are in the dumps of their own.
          return Json{{"gesture", gesture_name(v.gesture())},
                      {"hover", v.hover() ? Json(v.hover()->to_string()) : Json()},
                      {"space_held", v.space_held()},
                      {"text_edit", v.text_edit().has_value()},
                      {"pen", v.pen().has_value()},
                      {"vector_edit", v.vector_edit().has_value()},
                      {"bounds", {v.bounds().x, v.bounds().y, v.bounds().w, v.bounds().h}},
                      {"actions", seen}};
      }},
     {"pen",
      [](Run& run, const Args&) -> Result<Json> {
          auto view = view_of(run);
          if (!view.ok()) return design_core::err(view.error());
          const std::optional<canvas::PenPath>& pen = view.value()->pen();
          if (!pen) return Json();
          // The preview point is kept apart from "points", so the length of that list is the
          // number of anchors in the path, without the point still following the pointer.
          return Json{{"points", path_points(pen->path)},
                      {"closed", pen->path.closed},
                      {"preview", point(pen->preview)},
                      {"parent", node(*view.value()->editor(), pen->parent)}};
      }},
     {"vector-edit",
      [](Run& run, const Args&) -> Result<Json> {
          auto view = view_of(run);
          if (!view.ok()) return design_core::err(view.error());
          const std::optional<canvas::VectorEdit>& edit = view.value()->vector_edit();
          if (!edit) return Json();
          // "selected" tests whether there is a selection, not its value, so choosing the first
          // point gives 0 and choosing none gives null. Scripts must keep those two apart.
          return Json{{"node", node(*view.value()->editor(), edit->node)},
                      {"points", path_points(edit->path)},
                      {"closed", edit->path.closed},
                      {"selected", edit->selected ? Json(*edit->selected) : Json()},
                      {"handles", edit->with_handles()},
                      {"origin", point(edit->origin)}};
      }},
     {"text-edit",
      [](Run& run, const Args&) -> Result<Json> {
          auto view = view_of(run);
          if (!view.ok()) return design_core::err(view.error());
          const canvas::CanvasView& v = *view.value();
          // Read before the test for an open edit, so both answers carry it. A script can compare
          // the depth before, during and after an edit to see how many undo steps it left.
          const std::size_t depth = v.editor()->document.undo_steps().size();
          if (!v.text_edit()) return Json{{"open", false}, {"undo_depth", depth}};
          const canvas::TextEdit& t = *v.text_edit();
          // The optional parts are null when unset, which differs from a zero: a composition at
          // the start of the text still dumps as a pair of numbers, and a goal x of 0 as 0.
          return Json{{"open", true},
                      {"text", t.text},
                      {"range", {t.start, t.end}},
                      {"reversed", t.reversed},
                      {"marked", t.marked ? Json{t.marked->first, t.marked->second} : Json()},
                      {"goal_x", t.goal_x ? number(*t.goal_x) : Json()},
                      {"created_at", t.created_at ? Json(*t.created_at) : Json()},
                      {"undo_depth", depth}};
      }}},
});

// Reads, parses, inserts, then announces the change. A missing argument, an unreadable file or a
// fragment that does not parse returns before the document is touched.
const StepRegistration page_step("canvas-page", "canvas-page FILE",
                                 [](Run& run, const Args& args) -> Result<Json> {
                                     auto view = view_of(run);
                                     if (!view.ok()) return design_core::err(view.error());
                                     if (args.empty()) return design_core::err("canvas-page needs a file");
                                     QFile file(QString::fromStdString(args[0]));
                                     if (!file.open(QIODevice::ReadOnly))
                                         return design_core::err("could not read " + args[0]);
                                     // The bytes are passed on as read, with no text decoding or
                                     // change of line ends.
                                     const std::string html = file.readAll().toStdString();
                                     auto parsed = design_core::testing::read_html_fragment(html);
                                     if (!parsed.ok()) return design_core::err(parsed.error());
                                     Editor& e = *view.value()->editor();
                                     // With no parent given, the parsed nodes are appended as
                                     // roots of the canvas. This works on the document itself and
                                     // not through the editor, which is why the editor has to be
                                     // told next.
                                     auto placed = design_core::ops::insert_nodes(
                                         e.document, std::nullopt, design_core::ops::InsertMode::Append,
                                         parsed.value(), {0, 0});
                                     if (!placed.ok()) return design_core::err(placed.error().message);
                                     // Must come after the insertion and before settle(), so that
                                     // the work this notice sets off has its chance to finish
                                     // before the step answers.
                                     e.changed();
                                     ui_test::settle();
                                     // The size of the list that insert_nodes gave back, so a
                                     // script can see that something was placed.
                                     return Json(placed.value().size());
                                 });

// Sets the camera outright, without wheel or pinch input, so a test can start from a known view.
// Unlike canvas-tool it does not settle before it returns.
const StepRegistration camera_step(
    "canvas-camera", "canvas-camera PAN_X PAN_Y ZOOM", [](Run& run, const Args& args) -> Result<Json> {
        auto view = view_of(run);
        if (!view.ok()) return design_core::err(view.error());
        if (args.size() < 3) return design_core::err("canvas-camera needs a pan and a zoom");
        Result<double> x = parse_number(args[0], "pan x"), y = parse_number(args[1], "pan y"),
                       z = parse_number(args[2], "zoom");
        // All three numbers are parsed first, then the leftmost bad one is reported: for "a b 1"
        // the message is about pan x. Nothing has been changed by then.
        if (!x.ok() || !y.ok() || !z.ok())
            return design_core::err(!x.ok() ? x.error() : !y.ok() ? y.error() : z.error());
        Editor& e = *view.value()->editor();
        // A scope guard: it is made before the camera is written and ends when the lambda returns,
        // after notify(), so both happen inside one update.
        Editor::Update update(e);
        // Narrowed from double to float, so a zoom of 0.5 reads back exactly but 0.1 comes back
        // slightly off; compare with a tolerance. The step itself applies no limits to the values.
        e.camera = Camera{float(x.value()), float(y.value()), float(z.value())};
        e.notify();
        return Json();
    });

const StepRegistration wheel_step("canvas-wheel", "canvas-wheel X Y DY [DX] [pixels] [ctrl] [meta] [shift]",
                                  [](Run& run, const Args& args) -> Result<Json> {
                                      auto view = view_of(run);
                                      if (!view.ok()) return design_core::err(view.error());
                                      Result<QPoint> at = point_of(args, 0);
                                      if (!at.ok()) return design_core::err(at.error());
                                      // point_of has already made sure of two words, so this asks
                                      // just for the third.
                                      if (args.size() < 3) return design_core::err("canvas-wheel needs DY");
                                      Result<int> dy = parse_int(args[2], "dy");
                                      if (!dy.ok()) return design_core::err(dy.error());
                                      int dx = 0;
                                      bool pixels = false;
                                      Qt::KeyboardModifiers keys;
                                      // The words after DY may come in any order. One that is not
                                      // a known flag is taken as DX, so a misspelt flag fails with
                                      // an error about dx, and if two numbers are given the last
                                      // one counts.
                                      for (std::size_t i = 3; i < args.size(); ++i) {
                                          if (args[i] == "pixels")
                                              pixels = true;
                                          else if (args[i] == "ctrl")
                                              keys |= Qt::ControlModifier;
                                          else if (args[i] == "meta")
                                              keys |= Qt::MetaModifier;
                                          else if (args[i] == "shift")
                                              keys |= Qt::ShiftModifier;
                                          else {
                                              Result<int> n = parse_int(args[i], "dx");
                                              if (!n.ok()) return design_core::err(n.error());
                                              dx = n.value();
                                          }
                                      }
                                      // A wheel line is 120 in Qt's unit of eighths of a degree,
                                      // so DY -3 becomes an angle of (0, -360). With "pixels" the
                                      // numbers go in unscaled: DY 30 gives (0, 30).
                                      const QPoint angle = pixels ? QPoint(dx, dy.value())
                                                                  : QPoint(dx * 120, dy.value() * 120);
                                      // The second point is the pixel delta. It stays null for
                                      // line scrolling, as Qt reports for a mouse without pixel
                                      // data, and repeats the angle's numbers for pixel scrolling.
                                      ui_test::wheel(view.value(), angle,
                                                     pixels ? QPoint(dx, dy.value()) : QPoint(), keys,
                                                     at.value());
                                      return Json();
                                  });

const StepRegistration pinch_step("canvas-pinch", "canvas-pinch X Y DELTA",
                                  [](Run& run, const Args& args) -> Result<Json> {
                                      auto view = view_of(run);
                                      if (!view.ok()) return design_core::err(view.error());
                                      Result<QPoint> at = point_of(args, 0);
                                      if (!at.ok()) return design_core::err(at.error());
                                      if (args.size() < 3)
                                          return design_core::err("canvas-pinch needs DELTA");
                                      // Parsed as a double, unlike the wheel's whole numbers,
                                      // because useful pinch steps are fractions such as 0.1. The
                                      // sign is kept and the value is passed on unscaled.
                                      Result<double> delta = parse_number(args[2], "delta");
                                      if (!delta.ok()) return design_core::err(delta.error());
                                      ui_test::pinch(view.value(), delta.value(), at.value());
                                      return Json();
                                  });

// Sends the press alone. The gesture it starts stays under way across later steps, so dumps can
// look at it before canvas-release ends it.
const StepRegistration press_step("canvas-press", "canvas-press X Y [BUTTON]",
                                  [](Run& run, const Args& args) -> Result<Json> {
                                      auto view = view_of(run);
                                      if (!view.ok()) return design_core::err(view.error());
                                      Result<QPoint> at = point_of(args, 0);
                                      // Index 2 is the word after X and Y. Both results are
                                      // computed before either is tested, and a bad point is
                                      // reported ahead of a bad button.
                                      Result<Qt::MouseButton> button = button_of(args, 2);
                                      if (!at.ok()) return design_core::err(at.error());
                                      if (!button.ok()) return design_core::err(button.error());
                                      ui_test::press(view.value(), button.value(), at.value());
                                      return Json();
                                  });

// Takes no button: a drag is written as canvas-press, one or more of these moves, then
// canvas-release, and a move without a press is plain hovering.
const StepRegistration move_step("canvas-move", "canvas-move X Y",
                                 [](Run& run, const Args& args) -> Result<Json> {
                                     auto view = view_of(run);
                                     if (!view.ok()) return design_core::err(view.error());
                                     Result<QPoint> at = point_of(args, 0);
                                     if (!at.ok()) return design_core::err(at.error());
                                     ui_test::hover(view.value(), at.value());
                                     return Json();
                                 });

// The button pressed earlier is not remembered here. After "canvas-press 10 20 right" the release
// has to say "right" too, or it is sent for the left button.
const StepRegistration release_step("canvas-release", "canvas-release X Y [BUTTON]",
                                    [](Run& run, const Args& args) -> Result<Json> {
                                        auto view = view_of(run);
                                        if (!view.ok()) return design_core::err(view.error());
                                        Result<QPoint> at = point_of(args, 0);
                                        Result<Qt::MouseButton> button = button_of(args, 2);
                                        if (!at.ok()) return design_core::err(at.error());
                                        if (!button.ok()) return design_core::err(button.error());
                                        ui_test::release(view.value(), button.value(), at.value());
                                        return Json();
                                    });

// Does not ask for the view: the helper gets a key and no widget. The repeat flag is set just when
// the second word is "repeat"; any other second word is ignored. The key stays down until
// canvas-key-up.
const StepRegistration key_down_step("canvas-key-down", "canvas-key-down KEY [repeat]",
                                     [](Run&, const Args& args) -> Result<Json> {
                                         Result<Qt::Key> key = key_of(args);
                                         if (!key.ok()) return design_core::err(key.error());
                                         ui_test::key_down(key.value(),
                                                           args.size() > 1 && args[1] == "repeat");
                                         return Json();
                                     });

// Takes "repeat" as well because Qt can mark releases as auto-repeated while a key is held, so a
// script can send such a release and then check that "space_held" has not changed.
const StepRegistration key_up_step("canvas-key-up", "canvas-key-up KEY [repeat]",
                                   [](Run&, const Args& args) -> Result<Json> {
                                       Result<Qt::Key> key = key_of(args);
                                       if (!key.ok()) return design_core::err(key.error());
                                       ui_test::key_up(key.value(), args.size() > 1 && args[1] == "repeat");
                                       return Json();
                                   });

const StepRegistration tool_step("canvas-tool", "canvas-tool NAME",
                                 [](Run& run, const Args& args) -> Result<Json> {
                                     auto view = view_of(run);
                                     if (!view.ok()) return design_core::err(view.error());
                                     // The names scripts use, tied to the enumerators themselves
                                     // and not to their numbers, so reordering the Tool enum does
                                     // not upset this table. A new tool needs a row here.
                                     static const std::pair<const char*, Tool> tools[] = {
                                         {"move", Tool::Move},       {"hand", Tool::Hand},
                                         {"frame", Tool::Frame},     {"rectangle", Tool::Rectangle},
                                         {"ellipse", Tool::Ellipse}, {"line", Tool::Line},
                                         {"pen", Tool::Pen},         {"text", Tool::Text}};
                                     for (const auto& [name, tool] : tools) {
                                         // The test for an empty list stands inside the loop, so a
                                         // step without a name matches no row and ends in the same
                                         // "unknown tool" error as a wrong name.
                                         if (!args.empty() && args[0] == name) {
                                             // Goes through set_tool and not a field write, so the
                                             // switch takes the editor's own path; settle() then
                                             // runs before the step answers.
                                             view.value()->editor()->set_tool(tool);
                                             ui_test::settle();
                                             return Json();
                                         }
                                     }
                                     return design_core::err("unknown tool");
                                 });

const StepRegistration fps_step("canvas-fps", "canvas-fps on|off",
                                [](Run& run, const Args& args) -> Result<Json> {
                                    auto view = view_of(run);
                                    if (!view.ok()) return design_core::err(view.error());
                                    Editor& e = *view.value()->editor();
                                    Editor::Update update(e);
                                    // Just the word "on" turns the display on; anything else, a
                                    // missing word included, turns it off without an error.
                                    e.show_fps = !args.empty() && args[0] == "on";
                                    e.notify();
                                    return Json();
                                });

// Saves a picture of the view as an image file and reports failure when it cannot be written, so a
// script does not go on with a stale or missing picture.
const StepRegistration grab_step(
    "canvas-grab", "canvas-grab FILE", [](Run& run, const Args& args) -> Result<Json> {
        auto view = view_of(run);
        if (!view.ok()) return design_core::err(view.error());
        if (args.empty()) return design_core::err("canvas-grab needs a file");
        // The format is fixed, so the file holds PNG data whatever the ending of its name.
        if (!kit::grab_window(view.value()).save(QString::fromStdString(args[0]), "PNG"))
            return design_core::err("could not write " + args[0]);
        return Json();
    });

}  // namespace

}  // namespace olvik::ui_script
