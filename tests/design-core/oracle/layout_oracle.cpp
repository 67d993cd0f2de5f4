// design-core-layout-oracle [FILE|FOLDER]... [--random N --seed S] [--known FILE] [--boxes FILE] [--show]:
// whole documents laid out by the layout engine and by headless Chromium.
//
// A fixture is HTML in the stored form's conventions (tests/design-core/support/html_fragment.h; a folder
// gives its .html files; a whole page gives the children of its body): every top-level element is a
// canvas root at its data-canvas-x/-y. The roots are inserted into a document and laid out by
// `LayoutEngine::update` with the font-file shaper, the default family "DejaVu Sans", and natural sizes
// that answer a `canvas` element's width and height attributes. The document is written back with a
// data-oracle-id on every element and handed to Chromium (chromium_layout_boxes.mjs) under the stored
// form's base style sheet, each root absolutely positioned at its canvas position (`width: max-content`
// where its width is automatic, as the engine lays a root out in a max-content width). Every element's
// border box from `LayoutEngine::get` must match getBoundingClientRect within 0.05 px, and within 0.5 px
// where a text's baseline places the box (inline objects and what they hold).
//
// Cases that cannot agree by design, kept out of the generated documents:
// - `line-height: normal`: Chromium rounds the normal line height of a font to whole pixels; the engine
//   keeps the font's fractional ascent, descent and line gap on its device-pixel grid;
// - inline-level siblings in block flow (inline-block boxes, images, canvases between block boxes): the
//   engine gives each its own row; Chromium puts neighbours on one line box.
// The generator puts absolutely positioned boxes only under positioned parents, so that a seed names the
// tree it named before; boxes placed from the flow of a parent that is not their containing block are
// covered by the fixture data/layout/static_position.html.
//
// With --hit, the fixtures and generated documents (overlapping positioned and static siblings with
// z-indexes, nested clipping containers, text) are hit-tested instead: `LayoutEngine::hit_test` at 1,000
// seeded points a document against Chromium's elementFromPoint (a hit on a bare text counts as its
// parent, as in the browser), at every point farther than a pixel from an edge of a box or clip (Chromium hit-tests at whole pixels). That run
// ends "N documents, P points, K points differ from Chromium".
//
// With --floats the generated documents are documents of floats (left and right stacking, clear, boxes
// with their own formatting context beside floats, enclosing roots, paragraphs flowing around floats),
// compared at 0.5 px: the engine settles floats over layout passes.
//
// With --markers the fixtures and generated documents are lists of every list-style-type with start,
// reversed and value attributes; each list item's marker text (a bullet by its shape) must match the name
// Chromium's accessibility tree gives its marker (chromium_markers.mjs). That run ends "N fixtures, M
// markers compared, K fixtures differ from Chromium".
//
// With --tables DIR each fixture holds a table twice: in the stored form's grid conversion, then, after a
// line "<!-- chromium -->", as a real <table> for Chromium (automatic layout, separate borders); cells
// are paired by their id attributes, and their border boxes must agree within 1 px.
//
// --known FILE lists fixtures (one name a line, `#` comments) that still differ; any other difference
// fails, and so does a listed fixture that agrees, named so that it comes off the list. --boxes FILE
// prints every node's layout box as JSON. Ends with "N fixtures, M boxes compared, K fixtures differ from
// Chromium"; exits 1 when an unlisted fixture differs or a listed one agrees, and 2 when the input or
// Chromium could not be read.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../oracle_run.h"
#include "design-core/document/document.h"
#include "design-core/layout/engine.h"
#include "font_shaper.h"
#include "fragment_text.h"
#include "html_fragment.h"
#include "html_write.h"
#include "layout_generator.h"

using namespace design_core;
using nlohmann::json;
using testing::escape_html;
using testing::rich_text_html;

namespace {

// Chromium's answer to `input` from the oracle script: a list of `count` items, or null, said on stderr,
// when the script gave none.
json ask_chromium(const char* script, const json& input, std::size_t count, const char* what) {
    json theirs = json::parse(oracle::run_node(script, input.dump()), nullptr, false);
    if (theirs.is_array() && theirs.size() == count) return theirs;
    std::cerr << "Chromium gave no " << what << " (node, playwright-core and /usr/bin/chromium are needed)\n";
    return nullptr;
}

constexpr const char* kFamily = "DejaVu Sans";
constexpr std::string_view kPlaceholder = "\xEF\xBF\xBC";
// How far a box may be from Chromium's: 0.5 px in runs of floats, whose corrections settle in passes.
float box_tolerance = 0.05f;

struct Fixture {
    std::string name;
    std::string source;
    std::vector<ParsedNode> nodes;
};

// A `canvas` is replaced content: its width and height attributes are its natural size.
void canvases_as_replaced(std::vector<ParsedNode>& nodes) {
    for (ParsedNode& n : nodes) {
        if (n.tag == "canvas") {
            n.content.payload = ParsedContent::Image{""};
            continue;
        }
        if (auto* kids = std::get_if<ParsedContent::Children>(&n.content.payload)) canvases_as_replaced(kids->nodes);
    }
}

const std::string* attribute(const Attributes& attrs, std::string_view name) {
    for (const auto& [k, v] : attrs)
        if (k == name) return &v;
    return nullptr;
}

float attribute_number(const Attributes& attrs, std::string_view name, float fallback) {
    const std::string* v = attribute(attrs, name);
    if (!v) return fallback;
    float out = 0;
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), out);
    return ec == std::errc() ? out : fallback;
}

class CanvasSizes final : public ReplacedSizes {
  public:
    std::optional<NaturalSize> natural_size(const Document& doc, NodeId id) override {
        const Node* n = doc.get(id);
        if (!n || n->tag != "canvas") return std::nullopt;
        return NaturalSize{attribute_number(n->attributes, "width", 300), attribute_number(n->attributes, "height", 150)};
    }
};

// The document written back as HTML with an oracle id on every element; `ids` gets the node of each id.
class Writer {
  public:
    Writer(const Document& doc, const LayoutEngine& engine) : doc_(doc) {
        for (const auto& [object, owner] : engine.inline_owners()) objects_[owner.first].emplace(owner.second, object);
        for (const auto& [text, list] : objects_)
            for (const auto& [k, object] : list) is_object_.insert(object);
    }

    std::string root(NodeId id, std::vector<NodeId>& ids) {
        std::string html;
        element(id, true, html, ids);
        return html;
    }

  private:
    void element(NodeId id, bool root, std::string& html, std::vector<NodeId>& ids) {
        const Node* n = doc_.get(id);
        if (!n) return;
        if (n->tag.empty()) {
            text_run(*n, html, ids);
            return;
        }
        std::string css = n->style.to_css();
        if (root) {
            const Point at = doc_.root_position(id);
            const Dim* width = n->style.width();
            css += std::string(css.empty() ? "" : "; ") + "position: absolute; left: " + fmt_num(at.x) +
                   "px; top: " + fmt_num(at.y) + "px; margin: 0";
            if (!width || width->is_auto()) css += "; width: max-content";
        }
        html += "<" + n->tag + " data-oracle-id=\"" + std::to_string(ids.size()) + "\"";
        ids.push_back(id);
        for (const auto& [k, v] : n->attributes) html += " " + k + "=\"" + escape_html(v, true) + "\"";
        if (!css.empty()) html += " style=\"" + escape_html(css, true) + "\"";
        html += ">";
        if (n->tag == "input" || n->tag == "hr" || n->tag == "br") return;
        if (const std::string* text = n->content.text_value()) {
            html += with_breaks(rich_text_html(*text, n->spans));
        } else if (const std::vector<NodeId>* kids = n->content.child_ids()) {
            for (NodeId c : *kids)
                if (!is_object_.contains(c)) element(c, false, html, ids);
        }
        html += "</" + n->tag + ">";
    }

    // A bare text with its inline objects written where their placeholders stand.
    void text_run(const Node& n, std::string& html, std::vector<NodeId>& ids) {
        const std::string* text = n.content.text_value();
        if (!text) return;
        std::string run = with_breaks(rich_text_html(*text, n.spans));
        const auto found = objects_.find(n.id);
        std::size_t k = 0;
        for (std::size_t at = run.find(kPlaceholder); at != std::string::npos; at = run.find(kPlaceholder, at)) {
            std::string object;
            if (found != objects_.end()) {
                if (auto o = found->second.find(k); o != found->second.end()) element(o->second, false, object, ids);
            }
            run.replace(at, kPlaceholder.size(), object);
            at += object.size();
            ++k;
        }
        html += run;
    }

    static std::string with_breaks(std::string s) {
        for (std::size_t at; (at = s.find('\n')) != std::string::npos;) s.replace(at, 1, "<br>");
        return s;
    }

    const Document& doc_;
    std::unordered_map<NodeId, std::map<std::size_t, NodeId>> objects_;
    std::unordered_set<NodeId> is_object_;
};

// One fixture laid out by the engine.
struct Laid {
    Document doc;
    std::unique_ptr<LayoutEngine> engine;
    std::string html;
    std::vector<NodeId> ids;
};

void lay_out(const Fixture& f, TextShaper& shaper, Laid& out) {
    std::vector<ParsedNode> nodes = f.nodes;
    std::erase_if(nodes, [](const ParsedNode& n) {
        return n.tag.empty() || n.tag == "head" || n.tag == "style" || n.tag == "script" || n.tag == "title" ||
               n.tag == "meta" || n.tag == "link";
    });
    canvases_as_replaced(nodes);
    insert_parsed(out.doc, std::nullopt, std::nullopt, {0, 0}, nodes);
    out.engine = std::make_unique<LayoutEngine>(kFamily);
    CanvasSizes sizes;
    out.engine->update(out.doc, shaper, sizes);
    Writer writer(out.doc, *out.engine);
    for (NodeId root : out.doc.roots()) out.html += writer.root(root, out.ids);
}

json rect_json(const Rect& r) { return json::array({r.x, r.y, r.w, r.h}); }

json box_json(const Document& doc, const LayoutEngine& engine, NodeId id) {
    const LayoutBox* b = engine.get(id);
    json out;
    out["id"] = id.to_string();
    out["tag"] = doc.get(id)->tag;
    if (!b) return out;
    out["rect"] = rect_json(b->rect);
    out["bounds"] = rect_json(b->bounds);
    out["border"] = b->border;
    out["padding"] = b->padding;
    out["margin"] = b->margin;
    out["radii"] = b->radii;
    if (b->elliptical_radii) out["elliptical_radii"] = *b->elliptical_radii;
    if (b->clip) out["clip"] = rect_json(*b->clip);
    if (b->round_clip) out["round_clip"] = {{"radii", b->round_clip->radii}, {"rect", rect_json(b->round_clip->rect)}};
    if (b->transform) {
        const Affine& t = *b->transform;
        out["transform"] = {t.a, t.b, t.c, t.d, t.e, t.f};
    }
    if (b->text) {
        json lines = json::array();
        for (const TextLine& l : b->text->layout->lines)
            lines.push_back({{"start", l.start}, {"end", l.end}, {"top", l.top}, {"height", l.height},
                             {"baseline", l.baseline}, {"x", l.x}, {"width", l.width}});
        out["text"] = {{"x", b->text->x}, {"y", b->text->y}, {"width", b->text->width},
                       {"ellipses", b->text->layout->ellipses.size()}, {"lines", lines}};
    }
    if (b->marker) {
        if (const TextBox* t = b->marker->text())
            out["marker"] = {{"text", *t->text}, {"x", t->x}, {"y", t->y}, {"width", t->width}};
        else if (const ListMarker::Bullet* bullet = b->marker->bullet())
            out["marker"] = {{"bullet", static_cast<int>(bullet->shape)}, {"rect", rect_json(bullet->rect)}};
    }
    return out;
}

bool read_fixture(const std::filesystem::path& path, std::vector<Fixture>& out) {
    std::ifstream in(path);
    if (!in) {
        std::cerr << path.string() << ": cannot be read\n";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto nodes = testing::read_html_fragment(text.str());
    if (!nodes) {
        std::cerr << path.string() << ": " << nodes.error() << "\n";
        return false;
    }
    out.push_back(Fixture{path.filename().string(), text.str(), std::move(nodes).value()});
    return true;
}

bool read_inputs(const std::filesystem::path& path, std::vector<Fixture>& out) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path, ec)) return read_fixture(path, out);
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(path, ec))
        if (e.path().extension() == ".html") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        if (!read_fixture(f, out)) return false;
    return true;
}

std::optional<std::set<std::string>> read_known(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::set<std::string> out;
    for (std::string line; std::getline(in, line);) {
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.front()))) line.erase(0, 1);
        if (!line.empty()) out.insert(line);
    }
    return out;
}

template <typename T>
std::optional<T> number(std::string_view text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

int usage() {
    std::cerr << "usage: design-core-layout-oracle [FILE|FOLDER]... [--random N --seed S] [--known FILE] "
                 "[--boxes FILE] [--hit] [--floats] [--markers] [--tables DIR] [--show]\n";
    return 2;
}

// Is the node an inline object, or inside one?
bool placed_by_baseline(const Document& doc, const LayoutEngine& engine, NodeId id) {
    for (std::optional<NodeId> at = id; at; at = doc.get(*at) ? doc.get(*at)->parent : std::nullopt)
        if (engine.inline_owners().contains(*at)) return true;
    return false;
}

bool displayed(const Document& doc, const LayoutEngine& engine, NodeId id) {
    for (std::optional<NodeId> at = id; at; at = doc.get(*at) ? doc.get(*at)->parent : std::nullopt) {
        const Computed* c = engine.computed(*at);
        if (!c || c->paint.display_none) return false;
    }
    return true;
}

// The elements whose border boxes differ from Chromium's `theirs` (by oracle id); `boxes` counts those
// compared.
std::vector<std::string> box_differences(const Laid& l, const json& theirs, std::size_t& boxes) {
    std::vector<std::string> differences;
    for (std::size_t k = 0; k < l.ids.size(); ++k) {
        const NodeId id = l.ids[k];
        if (!displayed(l.doc, *l.engine, id)) continue;
        const std::string key = std::to_string(k);
        const LayoutBox* ours = l.engine->get(id);
        if (!theirs.contains(key) || !ours) {
            differences.push_back("element " + key + " has no box");
            continue;
        }
        ++boxes;
        const json& t = theirs[key];
        const float tolerance = placed_by_baseline(l.doc, *l.engine, id) ? 0.5f : box_tolerance;
        const float mine[4] = {ours->rect.x, ours->rect.y, ours->rect.x + ours->rect.w, ours->rect.y + ours->rect.h};
        const double other[4] = {t[0].get<double>(), t[1].get<double>(), t[0].get<double>() + t[2].get<double>(),
                                 t[1].get<double>() + t[3].get<double>()};
        bool same = true;
        for (int e = 0; e < 4; ++e) same = same && std::fabs(mine[e] - other[e]) <= tolerance;
        if (!same) {
            char buf[256];
            std::snprintf(buf, sizeof buf, "%s <%s> ours (%.3f, %.3f, %.3f, %.3f), Chromium (%.3f, %.3f, %.3f, %.3f)",
                          id.to_string().c_str(), l.doc.get(id)->tag.c_str(), ours->rect.x, ours->rect.y, ours->rect.w,
                          ours->rect.h, other[0], other[1], other[2] - other[0], other[3] - other[1]);
            differences.push_back(buf);
        }
    }
    return differences;
}

// Is the point within a pixel of an edge of any box or clip of the document? Chromium hit-tests at whole
// pixels, so a point nearer than that may fall on the other side of a fractional edge there.
bool near_an_edge(const Document& doc, const LayoutEngine& engine, float x, float y) {
    constexpr float e = 1.0f;
    auto near = [&](const Rect& r) {
        const bool in_x = x >= r.x - e && x <= r.x + r.w + e;
        const bool in_y = y >= r.y - e && y <= r.y + r.h + e;
        return (in_y && (std::fabs(x - r.x) <= e || std::fabs(x - r.x - r.w) <= e)) ||
               (in_x && (std::fabs(y - r.y) <= e || std::fabs(y - r.y - r.h) <= e));
    };
    for (NodeId root : doc.roots())
        for (NodeId id : doc.descendants(root))
            if (const LayoutBox* b = engine.get(id); b && (near(b->rect) || (b->clip && near(*b->clip)))) return true;
    return false;
}

int run_hits(const std::vector<Fixture>& fixtures, TextShaper& shaper, std::uint32_t seed, bool show,
             const std::set<std::string>& known) {
    std::vector<Laid> laid(fixtures.size());
    std::vector<std::vector<std::pair<float, float>>> points(fixtures.size());
    json input = {{"family", std::string("'") + kFamily + "'"}, {"documents", json::array()}};
    std::mt19937 rng(seed);
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        lay_out(fixtures[i], shaper, laid[i]);
        Rect area{NAN, NAN, NAN, NAN};
        for (NodeId root : laid[i].doc.roots())
            if (const LayoutBox* b = laid[i].engine->get(root)) area = rect_join(area, b->bounds);
        area = rect_intersect(rect_join(area, area), Rect{0, 0, 1439, 899});  // elementFromPoint sees the viewport only
        json list = json::array();
        std::uniform_real_distribution<float> ux(area.x, area.x + area.w);
        std::uniform_real_distribution<float> uy(area.y, area.y + area.h);
        while (points[i].size() < 1000 && !std::isnan(area.w) && area.w > 0 && area.h > 0) {
            // NOTE: whole pixels, as Chromium hit-tests elementFromPoint's point rounded to them.
            const float x = std::round(ux(rng));
            const float y = std::round(uy(rng));
            if (near_an_edge(laid[i].doc, *laid[i].engine, x, y)) continue;
            points[i].emplace_back(x, y);
            list.push_back({x, y});
        }
        input["documents"].push_back({{"html", laid[i].html}, {"points", list}});
    }
    json theirs = ask_chromium(OLVIK_HITS_ORACLE_SCRIPT, input, fixtures.size(), "hits");
    if (theirs.is_null()) return 2;
    std::size_t compared = 0;
    std::size_t differ = 0;
    std::size_t unlisted = 0;
    std::size_t laid_out_otherwise = 0;
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        const Laid& l = laid[i];
        // A document whose boxes Chromium lays out otherwise says nothing about hit testing.
        std::size_t boxes = 0;
        if (!box_differences(l, theirs[i]["boxes"], boxes).empty()) {
            ++laid_out_otherwise;
            continue;
        }
        std::unordered_map<NodeId, std::size_t> index;
        for (std::size_t k = 0; k < l.ids.size(); ++k) index.emplace(l.ids[k], k);
        std::size_t here = 0;
        for (std::size_t p = 0; p < points[i].size(); ++p) {
            const auto [x, y] = points[i][p];
            std::optional<NodeId> hit = l.engine->hit_test(l.doc, {}, x, y);
            if (hit && l.doc.get(*hit)->tag.empty()) hit = l.doc.get(*hit)->parent;
            const std::string ours = hit && index.contains(*hit) ? std::to_string(index.at(*hit)) : "none";
            const json& t = theirs[i]["hits"][p];
            const std::string other = t.is_string() ? t.get<std::string>() : "none";
            ++compared;
            if (ours == other) continue;
            const bool listed = known.contains(fixtures[i].name);
            if (here++ == 0)
                std::printf("%s%s:\n%s\n", fixtures[i].name.c_str(), listed ? " (known)" : "", show ? l.html.c_str() : "");
            ++differ;
            if (!listed) ++unlisted;
            if (here > 5) continue;
            auto describe = [&](const std::string& key) {
                if (key == "none") return std::string("none");
                const LayoutBox* b = l.engine->get(l.ids[std::stoul(key)]);
                char buf[160];
                std::snprintf(buf, sizeof buf, "%s (%.2f, %.2f, %.2f, %.2f; bounds %.2f, %.2f, %.2f, %.2f)", key.c_str(),
                              b->rect.x, b->rect.y, b->rect.w, b->rect.h, b->bounds.x, b->bounds.y, b->bounds.w,
                              b->bounds.h);
                return std::string(buf);
            };
            std::printf("  (%.4f, %.4f): ours %s, Chromium %s\n", x, y, describe(ours).c_str(), describe(other).c_str());
        }
    }
    if (laid_out_otherwise > 0)
        std::printf("%zu documents left out: Chromium lays their boxes out otherwise\n", laid_out_otherwise);
    std::printf("%zu documents, %zu points, %zu points differ from Chromium\n", fixtures.size() - laid_out_otherwise,
                compared, differ);
    return unlisted > 0 ? 1 : 0;
}

// The text Chromium's accessibility tree names a marker by: bullets by their shape.
std::string marker_name(const ListMarker& m) {
    if (const TextBox* t = m.text()) return *t->text;
    switch (m.bullet()->shape) {
        case BulletShape::Disc: return "\u2022 ";
        case BulletShape::Circle: return "\u25E6 ";
        case BulletShape::Square: return "\u25A0 ";
    }
    return "";
}

int run_markers(const std::vector<Fixture>& fixtures, TextShaper& shaper, bool show) {
    std::vector<Laid> laid(fixtures.size());
    json input = {{"family", std::string("'") + kFamily + "'"}, {"documents", json::array()}};
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        lay_out(fixtures[i], shaper, laid[i]);
        input["documents"].push_back(laid[i].html);
    }
    json theirs = ask_chromium(OLVIK_MARKERS_ORACLE_SCRIPT, input, fixtures.size(), "markers");
    if (theirs.is_null()) return 2;
    std::size_t markers = 0;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        const Laid& l = laid[i];
        std::vector<std::string> differences;
        for (std::size_t k = 0; k < l.ids.size(); ++k) {
            const LayoutBox* b = l.engine->get(l.ids[k]);
            const std::string key = std::to_string(k);
            const std::string ours = b && b->marker ? marker_name(*b->marker) : "(none)";
            const std::string other = theirs[i].contains(key) ? theirs[i][key].get<std::string>() : "(none)";
            if (ours == "(none)" && other == "(none)") continue;
            ++markers;
            if (ours != other)
                differences.push_back("element " + key + " <" + l.doc.get(l.ids[k])->tag + ">: ours \"" + ours +
                                      "\", Chromium \"" + other + "\"");
        }
        if (differences.empty()) continue;
        ++differ;
        std::printf("%s:\n%s\n", fixtures[i].name.c_str(), show ? l.html.c_str() : "");
        for (const std::string& d : differences) std::printf("  %s\n", d.c_str());
    }
    std::printf("%zu fixtures, %zu markers compared, %zu fixtures differ from Chromium\n", fixtures.size(), markers, differ);
    return differ > 0 ? 1 : 0;
}

int run_tables(const std::filesystem::path& folder, TextShaper& shaper, const std::set<std::string>& known) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec))
        if (e.path().extension() == ".html") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) return usage();
    std::vector<Laid> laid(files.size());
    json input = {{"family", std::string("'") + kFamily + "'"}, {"fixtures", json::array()}};
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::ifstream in(files[i]);
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        const std::size_t split = all.find("<!-- chromium -->");
        if (split == std::string::npos) {
            std::cerr << files[i].string() << ": no \"<!-- chromium -->\" line\n";
            return 2;
        }
        auto nodes = testing::read_html_fragment(all.substr(0, split));
        if (!nodes) {
            std::cerr << files[i].string() << ": " << nodes.error() << "\n";
            return 2;
        }
        lay_out(Fixture{files[i].filename().string(), all, std::move(nodes).value()}, shaper, laid[i]);
        std::string chromium = all.substr(split);
        for (std::size_t at; (at = chromium.find(" id=\"")) != std::string::npos;) chromium.replace(at, 5, " data-oracle-id=\"");
        input["fixtures"].push_back({{"id", files[i].filename().string()}, {"html", chromium}});
    }
    json theirs = ask_chromium(OLVIK_LAYOUT_ORACLE_SCRIPT, input, files.size(), "boxes");
    if (theirs.is_null()) return 2;
    std::size_t cells = 0;
    std::size_t differ = 0;
    std::size_t unlisted = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const Laid& l = laid[i];
        std::vector<std::string> differences;
        for (NodeId root : l.doc.roots()) {
            for (NodeId id : l.doc.descendants(root)) {
                const std::string* cell = attribute(l.doc.get(id)->attributes, "id");
                const LayoutBox* b = l.engine->get(id);
                if (!cell || !b) continue;
                ++cells;
                if (!theirs[i].contains(*cell)) {
                    differences.push_back("cell " + *cell + " is not in Chromium's table");
                    continue;
                }
                const json& t = theirs[i][*cell];
                const double x = t[0], y = t[1], w = t[2], h = t[3];
                if (std::fabs(b->rect.x - x) > 1 || std::fabs(b->rect.y - y) > 1 ||
                    std::fabs(b->rect.x + b->rect.w - x - w) > 1 || std::fabs(b->rect.y + b->rect.h - y - h) > 1) {
                    char buf[200];
                    std::snprintf(buf, sizeof buf, "cell %s ours (%.2f, %.2f, %.2f, %.2f), Chromium (%.2f, %.2f, %.2f, %.2f)",
                                  cell->c_str(), b->rect.x, b->rect.y, b->rect.w, b->rect.h, x, y, w, h);
                    differences.push_back(buf);
                }
            }
        }
        const bool listed = known.contains(files[i].filename().string());
        if (differences.empty()) {
            if (listed) {
                std::printf("%s: agrees with Chromium now; take it off the known list\n", files[i].filename().string().c_str());
                ++unlisted;
            }
            continue;
        }
        ++differ;
        if (!listed) ++unlisted;
        std::printf("%s%s:\n", files[i].filename().string().c_str(), listed ? " (known)" : "");
        for (const std::string& d : differences) std::printf("  %s\n", d.c_str());
    }
    std::printf("%zu fixtures, %zu cells compared, %zu fixtures differ from Chromium\n", files.size(), cells, differ);
    return unlisted > 0 ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Fixture> fixtures;
    std::size_t random = 0;
    std::uint32_t seed = 1;
    std::optional<std::string> known_path;
    std::optional<std::string> boxes_path;
    std::optional<std::string> tables_path;
    bool show = false;
    bool hits = false;
    bool floats = false;
    bool markers = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--random" || a == "--seed") {
            if (i + 1 >= argc) return usage();
            auto n = number<std::uint32_t>(argv[++i]);
            if (!n || (a == "--random" && *n > 1000000)) return usage();
            if (a == "--random") random = *n;
            else seed = *n;
        } else if (a == "--tables") {
            if (i + 1 >= argc) return usage();
            tables_path = argv[++i];
        } else if (a == "--known" || a == "--boxes") {
            if (i + 1 >= argc) return usage();
            (a == "--known" ? known_path : boxes_path) = argv[++i];
        } else if (a == "--show") {
            show = true;
        } else if (a == "--hit") {
            hits = true;
        } else if (a == "--floats") {
            floats = true;
        } else if (a == "--markers") {
            markers = true;
        } else if (!read_inputs(argv[i], fixtures)) {
            return 2;
        }
    }
    testing::FontShaper fonts(true);
    testing::CheckedFontShaper shaper(fonts);
    if (boxes_path) {
        std::vector<Fixture> one;
        if (!read_fixture(*boxes_path, one)) return 2;
        Laid laid;
        lay_out(one.front(), shaper, laid);
        json out = json::array();
        for (NodeId root : laid.doc.roots())
            for (NodeId id : laid.doc.descendants(root)) out.push_back(box_json(laid.doc, *laid.engine, id));
        std::cout << out.dump(2) << "\n";
        return 0;
    }
    testing::LayoutGenerator generator(seed);
    for (std::size_t i = 0; i < random; ++i) {
        std::string html = hits      ? generator.hit_document()
                           : floats  ? generator.float_document()
                           : markers ? generator.list_document()
                                     : generator.document();
        auto nodes = testing::read_html_fragment(html);
        if (!nodes) {
            std::cerr << "generated document " << i << ": " << nodes.error() << "\n";
            return 2;
        }
        fixtures.push_back(Fixture{std::string(floats ? "random floats " : markers ? "random lists " : "random ") + std::to_string(i) + " seed " +
                                       std::to_string(seed),
                                   html,
                                   std::move(nodes).value()});
    }
    if (fixtures.empty() && !tables_path) return usage();
    if (floats) box_tolerance = 0.5f;
    std::set<std::string> known;
    if (known_path) {
        auto list = read_known(*known_path);
        if (!list) {
            std::cerr << *known_path << ": cannot be read\n";
            return 2;
        }
        known = std::move(*list);
    }
    if (tables_path) return run_tables(*tables_path, shaper, known);
    if (hits) return run_hits(fixtures, shaper, seed, show, known);
    if (markers) return run_markers(fixtures, shaper, show);

    std::vector<Laid> laid(fixtures.size());
    json input = {{"family", std::string("'") + kFamily + "'"}, {"fixtures", json::array()}};
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        lay_out(fixtures[i], shaper, laid[i]);
        input["fixtures"].push_back({{"id", fixtures[i].name}, {"html", laid[i].html}});
    }
    if (shaper.error()) {
        std::cerr << "design-core-layout-oracle: " << *shaper.error() << "\n";
        return 2;
    }
    json theirs = ask_chromium(OLVIK_LAYOUT_ORACLE_SCRIPT, input, fixtures.size(), "boxes");
    if (theirs.is_null()) return 2;
    std::size_t boxes = 0;
    std::size_t differ = 0;
    std::size_t unlisted = 0;
    for (std::size_t i = 0; i < fixtures.size(); ++i) {
        const Laid& l = laid[i];
        const std::vector<std::string> differences = box_differences(l, theirs[i], boxes);
        const bool listed = known.contains(fixtures[i].name);
        if (differences.empty()) {
            if (listed) {
                std::printf("%s: agrees with Chromium now; take it off the known list\n", fixtures[i].name.c_str());
                ++unlisted;
            }
            continue;
        }
        ++differ;
        if (listed && !show) continue;
        if (!listed) ++unlisted;
        std::printf("%s%s:\n%s\n", fixtures[i].name.c_str(), listed ? " (known)" : "", l.html.c_str());
        for (const std::string& d : differences) std::printf("  %s\n", d.c_str());
    }
    std::printf("%zu fixtures, %zu boxes compared, %zu fixtures differ from Chromium\n", fixtures.size(), boxes, differ);
    return unlisted > 0 ? 1 : 0;
}
