#include "design-core/compute/text_extras.h"

#include <algorithm>
#include <array>
#include <span>

#include "design-core/css/length.h"
#include "design-core/css/value.h"
#include "design-core/style/style.h"

namespace design_core {

namespace {

// The text properties among the style's rendered extras: the last 19 of them, from font-feature-settings on.
std::span<const std::string_view> text_extra_properties() {
    return std::span<const std::string_view>(RENDERED_EXTRAS).last(19);
}

// The trimmed value of the node's first extra declaration of that name; empty when absent.
std::string_view extra(const Style& style, std::string_view name) {
    for (const auto& [n, v] : style.extras) {
        if (n == name) return trim_ws(v);
    }
    return {};
}

// A length in px with percentages and em relative to the node's font size; nothing for keywords and
// parse failures.
std::optional<float> font_relative(std::string_view text, const LengthContext& font) {
    auto dim = Dim::parse_css(text);
    if (!dim) return std::nullopt;
    return dim.value().resolve(font, font.font_size);
}

// The features of step 1: the working list is copied from the parent's only when a setting is made.
class FeatureWork {
  public:
    explicit FeatureWork(const TextExtras& parent) : parent_(parent) {}

    void set(std::string_view tag, std::uint32_t value) {
        if (!list_) {
            auto inherited = parent_.feature_list();
            list_.emplace(inherited.begin(), inherited.end());
        }
        set_feature(*list_, tag, value);
    }

    // The parent's shared list when nothing changed its content, else a new shared list.
    Shared<FontFeatures> result() const {
        if (!list_) return parent_.features;
        auto inherited = parent_.feature_list();
        if (std::equal(list_->begin(), list_->end(), inherited.begin(), inherited.end())) return parent_.features;
        if (list_->empty()) return {};
        return Shared<FontFeatures>::make(*list_);
    }

  private:
    const TextExtras& parent_;
    std::optional<FontFeatures> list_;
};

void apply_variant_numeric(FeatureWork& work, std::string_view value) {
    if (value.empty() || value == "normal") return;
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> WORDS = {{
        {"ordinal", "ordn"},
        {"lining-nums", "lnum"},
        {"tabular-nums", "tnum"},
        {"slashed-zero", "zero"},
        {"oldstyle-nums", "onum"},
        {"proportional-nums", "pnum"},
        {"stacked-fractions", "afrc"},
        {"diagonal-fractions", "frac"},
    }};
    for (std::string_view word : split_ws(value)) {
        for (const auto& [w, tag] : WORDS) {
            if (word == w) work.set(tag, 1);
        }
    }
}

void apply_variant_ligatures(FeatureWork& work, std::string_view value) {
    for (std::string_view word : split_ws(value)) {
        if (word == "none") {
            work.set("liga", 0);
            work.set("clig", 0);
            work.set("calt", 0);
        } else if (word == "common-ligatures") {
            work.set("liga", 1);
        } else if (word == "no-common-ligatures") {
            work.set("liga", 0);
            work.set("clig", 0);
        } else if (word == "discretionary-ligatures") {
            work.set("dlig", 1);
        } else if (word == "historical-ligatures") {
            work.set("hlig", 1);
        } else if (word == "no-contextual") {
            work.set("calt", 0);
        }
    }
}

void apply_variant_caps(FeatureWork& work, std::string_view value) {
    if (value == "small-caps") {
        work.set("smcp", 1);
    } else if (value == "all-small-caps") {
        work.set("smcp", 1);
        work.set("c2sc", 1);
    } else if (value == "petite-caps") {
        work.set("pcap", 1);
    } else if (value == "titling-caps") {
        work.set("titl", 1);
    } else if (value == "unicase") {
        work.set("unic", 1);
    }
}

std::string_view trim_quotes(std::string_view word) {
    auto quote = [](char c) { return c == '"' || c == '\''; };
    while (!word.empty() && quote(word.front())) word.remove_prefix(1);
    while (!word.empty() && quote(word.back())) word.remove_suffix(1);
    return word;
}

void apply_feature_settings(FeatureWork& work, std::string_view value) {
    if (value.empty() || value == "normal") return;
    for (std::string_view item : split_commas(value)) {
        std::vector<std::string_view> words = split_ws(item);
        if (words.empty()) continue;
        std::string_view tag = trim_quotes(words[0]);
        if (tag.size() != 4) continue;
        std::uint32_t v = 1;
        if (words.size() > 1) {
            std::string_view w = words[1];
            if (w == "off") {
                v = 0;
            } else if (w != "on") {
                v = parse_u32(w).value_or(1);
            }
        }
        work.set(tag, v);
    }
}

DecorationStyle decoration_style_of(std::string_view value) {
    if (value == "wavy") return DecorationStyle::Wavy;
    if (value == "double") return DecorationStyle::Double;
    if (value == "dotted") return DecorationStyle::Dotted;
    if (value == "dashed") return DecorationStyle::Dashed;
    return DecorationStyle::Solid;
}

// Step 9: the column count of column-count, else the first number word of columns.
std::optional<std::uint32_t> column_count(const Style& style) {
    std::string_view count = extra(style, "column-count");
    if (!count.empty()) return parse_u32(count);
    for (std::string_view word : split_ws(extra(style, "columns"))) {
        if (auto n = parse_u32(word)) return n;
    }
    return std::nullopt;
}

float column_gap(const Style& style, const LengthContext& font) {
    if (const Dim* gap = style.column_gap()) return gap->resolve(font, font.font_size).value_or(font.font_size);
    return font.font_size;
}

}  // namespace

bool operator==(const TextExtras& a, const TextExtras& b) {
    if (!(a.text_shadows == b.text_shadows && a.decoration_thickness == b.decoration_thickness &&
          a.underline_offset == b.underline_offset && a.line_clamp == b.line_clamp && a.columns == b.columns &&
          a.word_spacing == b.word_spacing && a.text_indent == b.text_indent && a.rtl == b.rtl &&
          a.ellipsis == b.ellipsis && a.decoration_style == b.decoration_style)) {
        return false;
    }
    if (a.features.same(b.features)) return true;
    auto fa = a.feature_list();
    auto fb = b.feature_list();
    return std::equal(fa.begin(), fa.end(), fb.begin(), fb.end());
}

const Shared<TextExtras>& TextExtras::shared_default() {
    static const Shared<TextExtras> record = Shared<TextExtras>::make();
    return record;
}

bool is_text_extra_property(std::string_view name) {
    const auto names = text_extra_properties();
    return std::find(names.begin(), names.end(), name) != names.end();
}

void set_feature(FontFeatures& features, std::string_view tag, std::uint32_t value) {
    if (tag.size() != 4) return;
    std::erase_if(features, [&](const FontFeature& f) { return f.tag.size() == 4 && f.tag == tag; });
    features.push_back(FontFeature{std::string(tag), value});
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t n = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + static_cast<std::uint64_t>(c - '0');
        if (n > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(n);
}

std::optional<std::uint32_t> line_clamp_of(const Style& style) {
    std::string_view clamp = extra(style, "-webkit-line-clamp");
    if (clamp.empty()) clamp = extra(style, "line-clamp");
    if (clamp.empty()) return std::nullopt;
    auto n = parse_u32(clamp);
    return n && *n >= 1 ? n : std::nullopt;
}

Shared<TextExtras> text_extras(const Style& style, bool is_element, const Shared<TextExtras>& parent_record,
                               const LengthContext& font) {
    const Shared<TextExtras>& p_shared = parent_record ? parent_record : TextExtras::shared_default();
    const TextExtras& p = *p_shared;

    bool declares = false;
    for (const auto& entry : style.extras) {
        if (is_text_extra_property(entry.first)) {
            declares = true;
            break;
        }
    }
    const TextOverflow* overflow = style.text_overflow();
    bool own_ellipsis = overflow && *overflow == TextOverflow::Ellipsis;
    bool element_resets = is_element && (p.ellipsis || p.line_clamp || p.columns);
    if (!declares && !element_resets && !own_ellipsis) return p_shared;

    TextExtras e = p;
    if (is_element) {
        e.line_clamp.reset();
        e.columns.reset();
        e.ellipsis = own_ellipsis;
    } else {
        e.ellipsis = p.ellipsis || own_ellipsis;
    }
    if (!declares) return Shared<TextExtras>::make(std::move(e));

    // Features.
    FeatureWork work(p);
    apply_variant_numeric(work, extra(style, "font-variant-numeric"));
    apply_variant_ligatures(work, extra(style, "font-variant-ligatures"));
    std::string_view caps = extra(style, "font-variant-caps");
    apply_variant_caps(work, caps.empty() ? extra(style, "font-variant") : caps);
    if (extra(style, "font-kerning") == "none") work.set("kern", 0);
    apply_feature_settings(work, extra(style, "font-feature-settings"));
    e.features = work.result();

    // Word spacing and text indent.
    if (std::string_view v = extra(style, "word-spacing"); !v.empty()) {
        e.word_spacing = v == "normal" ? 0.0f : font_relative(v, font).value_or(0.0f);
    }
    if (std::string_view v = extra(style, "text-indent"); !v.empty()) {
        std::vector<std::string_view> words = split_ws(v);
        e.text_indent = words.empty() ? 0.0f : font_relative(words[0], font).value_or(0.0f);
    }
    // Decoration style, thickness and underline offset.
    if (std::string_view v = extra(style, "text-decoration-style"); !v.empty()) {
        e.decoration_style = decoration_style_of(v);
    }
    if (std::string_view v = extra(style, "text-decoration-thickness"); !v.empty()) {
        e.decoration_thickness = font_relative(v, font);
    }
    if (std::string_view v = extra(style, "text-underline-offset"); !v.empty()) {
        e.underline_offset = font_relative(v, font);
    }
    // Text shadows: a value that does not parse drops the inherited ones.
    if (std::string_view v = extra(style, "text-shadow"); !v.empty()) {
        auto shadows = Shadows::parse_css(v);
        e.text_shadows = shadows ? std::move(shadows.value().shadows) : std::vector<Shadow>{};
    }
    // Direction.
    if (std::string_view v = extra(style, "direction"); !v.empty()) e.rtl = v == "rtl";
    // Line clamp.
    if (!extra(style, "-webkit-line-clamp").empty() || !extra(style, "line-clamp").empty()) {
        e.line_clamp = line_clamp_of(style);
    }
    // Columns.
    if (auto count = column_count(style); count && *count >= 2) {
        e.columns = TextColumns{*count, column_gap(style, font)};
    }
    return Shared<TextExtras>::make(std::move(e));
}

}  // namespace design_core
