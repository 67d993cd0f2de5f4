/*
 * Numbers list items and attaches a bullet or text marker to the left of each item's box. Control
 * runs through `place_marker`: it tests the node, looks up the inherited type and position, takes
 * the item's number from a count of the whole list, turns type and number into a string, and
 * stores a drawn shape or a laid-out text in the box. The item must already have an entry in
 * `boxes_` and a computed style, or nothing is placed. Counts are shared between siblings through
 * `marker_values_`, keyed by the parent node.
 */
#include "design-core/layout/list_marker.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "design-core/css/value.h"
#include "design-core/layout/engine.h"
#include "design-core/text/paragraph.h"

namespace design_core {

namespace {

// The first match wins. The pointer refers into the node's own style, so it must not outlive a
// change to those declarations.
const std::string* extra(const Node& node, std::string_view name) {
    for (const auto& [k, v] : node.style.extras)
        if (k == name) return &v;
    return nullptr;
}

const std::string* attribute(const Node& node, std::string_view name) {
    for (const auto& [k, v] : node.attributes)
        if (k == name) return &v;
    return nullptr;
}

// A sum overflows only when both operands have the same sign, so the sign of `b` alone tells which
// limit was passed.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_add_overflow(a, b, &out)) return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return out;
}

// css-counter-styles-3 §6.1 alphabetic: 1 a, 26 z, 27 aa; 0 and below as 1.
std::string alphabetic(std::int64_t value, char a) {
    std::uint64_t n = static_cast<std::uint64_t>(std::max<std::int64_t>(value, 1));
    std::string out;
    while (n > 0) {
        // The letters have no zero digit, so each round shifts 1..26 to 0..25 first. For 28: 27
        // gives 'b' and leaves 1, then 0 gives 'a', and the reversed result is "ab". Without the
        // shift, 26 would come out as two letters.
        --n;
        out.push_back(static_cast<char>(a + static_cast<char>(n % 26)));
        n /= 26;
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// css-counter-styles-3 §6.1 additive roman, within 1 to 3999.
std::string roman(std::int64_t value, bool upper) {
    // Must stay in descending order with the subtractive pairs included: the greedy loop below
    // relies on it to turn 1994 into m, cm, xc, iv.
    static constexpr std::pair<int, const char*> TABLE[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"},
                                                            {100, "c"},  {90, "xc"},  {50, "l"},  {40, "xl"},
                                                            {10, "x"},   {9, "ix"},   {5, "v"},   {4, "iv"},
                                                            {1, "i"}};
    // Values outside the range take the nearest end, so 0 reads "i" and 5000 reads as 3999.
    std::int64_t n = std::min<std::int64_t>(std::max<std::int64_t>(value, 1), 3999);
    std::string out;
    for (const auto& [v, symbol] : TABLE) {
        while (n >= v) {
            out += symbol;
            n -= v;
        }
    }
    if (upper)
        for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

}  // namespace

bool is_list_item(const Node& node) {
    // A declaration found here decides alone: any other value makes even an `li` a plain node.
    if (const std::string* display = extra(node, "display")) return trim_ws(*display) == "list-item";
    return node.tag == "li" && !node.style.display();
}

std::optional<std::int64_t> attribute_integer(std::string_view text) {
    text = trim_ws(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches both blank text and a lone sign, which would otherwise parse as 0.
    if (text.empty()) return std::nullopt;
    std::int64_t out = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        if (__builtin_mul_overflow(out, 10, &out)) return std::nullopt;
        // Digits of a negative number are subtracted as they are read ("-12" goes -1, -12),
        // because the lowest 64-bit value has no positive counterpart to negate at the end.
        if (__builtin_add_overflow(out, negative ? -digit : digit, &out)) return std::nullopt;
    }
    return out;
}

std::optional<std::string> inherited_declaration(const Document& doc, NodeId id, std::string_view property) {
    std::optional<NodeId> at = id;
    // The depth bound ends the walk even if the parent links never reach a root.
    for (std::size_t depth = 0; at && depth <= MAX_NESTING; ++depth) {
        const Node* node = doc.get(*at);
        if (!node) break;
        if (const std::string* v = extra(*node, property)) return std::string(trim_ws(*v));
        at = node->parent;
    }
    return std::nullopt;
}

std::vector<std::pair<NodeId, std::int64_t>> list_item_values(const Document& doc, NodeId list) {
    std::vector<std::pair<NodeId, std::int64_t>> out;
    const Node* parent = doc.get(list);
    if (!parent) return out;
    std::vector<NodeId> items;
    // Children that are not list items get no number and do not count towards the starting value
    // of a reversed list.
    for (NodeId child : doc.children(list))
        if (const Node* n = doc.get(child); n && is_list_item(*n)) items.push_back(child);
    // AD-HOC: `start` and `reversed` are attributes of `ol` only (HTML §4.4.5); a `ul` or any other parent
    // that carries them counts up from 1, as browsers do.
    const bool ordered = parent->tag == "ol";
    const bool reversed = ordered && attribute(*parent, "reversed") != nullptr;
    const std::int64_t step = reversed ? -1 : 1;
    std::optional<std::int64_t> start;
    if (const std::string* s = attribute(*parent, "start"); s && ordered) start = attribute_integer(*s);
    // A missing or unparsable `start` falls back to the default: three reversed items count 3, 2,
    // 1.
    std::int64_t counter = start ? *start : reversed ? static_cast<std::int64_t>(items.size()) : 1;
    out.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        // The first item takes the starting value unstepped. A valid `value` then overrides the
        // step, and later items go on from it: with 7 on the second of three items the list reads
        // 1, 7, 8. An invalid one leaves the stepped counter.
        if (i > 0) counter = saturating_add(counter, step);
        if (const std::string* v = attribute(*doc.get(items[i]), "value"))
            if (std::optional<std::int64_t> value = attribute_integer(*v)) counter = *value;
        out.emplace_back(items[i], counter);
    }
    return out;
}

// Recounts the whole list on each call, so numbering every item this way is quadratic;
// `place_marker` keeps the counts instead. A child that is not a list item also gets 1.
std::int64_t list_item_value(const Document& doc, NodeId item) {
    const Node* node = doc.get(item);
    if (!node || !node->parent || !doc.get(*node->parent)) return 1;
    for (const auto& [id, value] : list_item_values(doc, *node->parent))
        if (id == item) return value;
    return 1;
}

std::string marker_text(std::string_view type, std::int64_t value) {
    if (type.empty() || type == "disc") return "\xE2\x80\xA2 ";
    if (type == "circle") return "\xE2\x97\xA6 ";
    if (type == "square") return "\xE2\x96\xAA ";
    if (type == "decimal") return std::to_string(value) + ". ";
    if (type == "decimal-leading-zero") {
        std::string digits = std::to_string(value);
        // The sign counts as a character: 7 becomes "07", while -5 stays as it is.
        if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
        return digits + ". ";
    }
    if (type == "lower-alpha" || type == "lower-latin") return alphabetic(value, 'a') + ". ";
    if (type == "upper-alpha" || type == "upper-latin") return alphabetic(value, 'A') + ". ";
    if (type == "lower-roman") return roman(value, false) + ". ";
    if (type == "upper-roman") return roman(value, true) + ". ";
    // A quoted type is the marker itself, without number or added suffix. The empty type has
    // returned above, so `front()` is valid here.
    if (type.front() == '"' || type.front() == '\'') {
        while (!type.empty() && (type.front() == '"' || type.front() == '\'')) type.remove_prefix(1);
        while (!type.empty() && (type.back() == '"' || type.back() == '\'')) type.remove_suffix(1);
        return std::string(type);
    }
    return "\xE2\x80\xA2 ";
}

void LayoutEngine::place_marker(const Document& doc, NodeId id, TextShaper& shaper) {
    // A list item with a type and an outside position.
    const Node* node = doc.get(id);
    if (!node || !is_list_item(*node)) return;
    const std::optional<std::string> type = inherited_declaration(doc, id, "list-style-type");
    // Without a declaration on the item or an ancestor there is no marker at all; the disc for an
    // empty type applies only to a declared empty value. These early returns leave `box.marker`
    // untouched.
    if (!type || *type == "none") return;
    if (inherited_declaration(doc, id, "list-style-position") == "inside") return;
    const auto found = boxes_.find(id);
    const Computed* c = computed(id);
    if (found == boxes_.end() || !c) return;
    // The counter, from one walk of the list per placement pass.
    std::int64_t value = 1;
    if (node->parent && doc.get(*node->parent)) {
        auto memo = marker_values_.find(*node->parent);
        // The cached counts hold only while the list's children and attributes stay the same.
        if (memo == marker_values_.end()) {
            std::unordered_map<NodeId, std::int64_t> values;
            for (const auto& [item, v] : list_item_values(doc, *node->parent)) values.emplace(item, v);
            memo = marker_values_.emplace(*node->parent, std::move(values)).first;
        }
        if (const auto v = memo->second.find(id); v != memo->second.end()) value = v->second;
    }
    // The text.
    const std::string text = marker_text(*type, value);
    // The ascent in device pixels.
    const TextStyle& style = c->text;
    const FontMetrics metrics = shaper.metrics(style);
    const float s = env_.pixel_scale;
    const float ascent = font_height(metrics, s).ascent;
    const float scaled = std::round(ascent * s);
    // Converting an out-of-range float or NaN to an integer is undefined, so those cases are
    // settled first. As a float, 2147483647 rounds up to 2^31, hence `>=`.
    const std::int32_t b = std::isnan(scaled) ? 0
                           : scaled >= 2147483647.0f ? 2147483647
                           : scaled <= -2147483648.0f ? std::numeric_limits<std::int32_t>::min()
                                                      : static_cast<std::int32_t>(scaled);
    LayoutBox& box = found->second;
    const std::optional<float> baseline = first_baseline(doc, id);
    const float content_top = box.rect.y + box.border[0] + box.padding[0];
    // Bullets, drawn in device pixels.
    static const std::pair<std::string_view, BulletShape> BULLETS[] = {
        {"\xE2\x80\xA2 ", BulletShape::Disc}, {"\xE2\x97\xA6 ", BulletShape::Circle}, {"\xE2\x96\xAA ", BulletShape::Square}};
    // The match is on the text, not the type, so unknown types and a quoted string equal to a
    // bullet are drawn as shapes too.
    for (const auto& [bullet, shape] : BULLETS) {
        if (text != bullet) continue;
        // Integer device pixels, widened so that doubling cannot overflow. For an ascent of 16:
        // `q` is 10, `side` 5 and `e` 9, so at scale 1 the bullet starts 17 left of the box and
        // spans from 7 to 2 above the baseline.
        const std::int64_t q = (2 * static_cast<std::int64_t>(b)) / 3;
        const std::int64_t side = (q + 1) / 2;
        const std::int64_t e = (3 * (static_cast<std::int64_t>(b) - q)) / 2;
        const float y = baseline.value_or(content_top + ascent);
        const Rect rect{box.rect.x - static_cast<float>(q + 7) / s, y - static_cast<float>(b) / s + static_cast<float>(e) / s,
                        static_cast<float>(side) / s, static_cast<float>(side) / s};
        box.marker = ListMarker{ListMarker::Bullet{rect, style.color, shape}};
        return;
    }
    // Text, ending at the border box.
    TextLayout layout = layout_text(text, style, false, shaper, std::numeric_limits<float>::infinity(), s);
    float width = layout.shaped.empty() || !layout.shaped.front() ? layout.width : layout.shaped.front()->advance();
    std::size_t characters = 0;
    // Counts UTF-8 code points by skipping continuation bytes: "→ " is four bytes but two
    // characters, so it gets letter spacing twice.
    for (unsigned char ch : text) characters += (ch & 0xC0) != 0x80;
    width += style.letter_spacing * static_cast<float>(characters);
    const float first = layout.lines.empty() ? 0.0f : layout.lines.front().baseline;
    const float y = baseline ? *baseline : content_top + first;
    TextBox marker;
    marker.text = Shared<std::string>::make(text);
    marker.style = Shared<TextStyle>::make(style);
    // The layout is moved away here, so `width` and `first` have to be read from it beforehand.
    marker.layout = Shared<TextLayout>::make(std::move(layout));
    marker.inline_boxes = Shared<std::vector<InlineBox>>::make();
    marker.x = box.rect.x - width;
    // Puts the marker's first baseline on the item's; without an item baseline this reduces to the
    // top of the content box.
    marker.y = y - first;
    marker.width = width;
    box.marker = ListMarker{std::move(marker)};
}

}  // namespace design_core
