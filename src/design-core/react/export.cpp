#include "design-core/react/export.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "design-core/css/value.h"
#include "design-core/html/script_free.h"
#include "design-core/html/entities.h"
#include "design-core/compute/text_extras.h"
#include "design-core/html/shader_runtime.h"
#include "design-core/html/standalone.h"
#include "design-core/html/writer.h"
#include "design-core/import/convert.h"
#include "design-core/import/html_parser.h"
#include "design-core/react/classes.h"

namespace design_core::react {

namespace {

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_html_ws(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// A JSON string literal (RFC 8259 §7): quote and reverse solidus escaped, the short escapes for
// backspace, tab, line feed, form feed and carriage return, \u00XX for the other controls; everything
// else as it is.
void append_json_string(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    constexpr char HEX[] = "0123456789abcdef";
                    out += "\\u00";
                    out += HEX[(c >> 4) & 0xF];
                    out += HEX[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// A number rounded to six decimals: an integer below 10^15 in magnitude, otherwise the shortest decimal
// text that reads back as the same number, never an exponent.
std::string jsx_number(double x) {
    if (!std::isfinite(x)) return "0";
    const double rounded = std::round(x * 1e6) / 1e6;
    // Fixed notation at its shortest prints an integral number without a fraction.
    std::array<char, 400> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), rounded == 0 ? 0.0 : rounded,
                                   std::chars_format::fixed);
    return ec == std::errc{} ? std::string(buf.data(), end) : "0";
}

// The compact JSON text of a value, strings escaped as `append_json_string` does.
void append_json(std::string& out, const nlohmann::json& value) {
    if (value.is_string()) {
        append_json_string(out, value.get_ref<const std::string&>());
    } else if (value.is_number()) {
        out += jsx_number(value.get<double>());
    } else if (value.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i) out += ',';
            append_json(out, value[i]);
        }
        out += ']';
    } else if (value.is_object()) {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first) out += ',';
            first = false;
            append_json_string(out, key);
            out += ':';
            append_json(out, item);
        }
        out += '}';
    } else {
        out += value.dump();
    }
}

std::string shader_prop(const std::string& name, const nlohmann::json& value) {
    std::string out = name;
    if (value.is_number()) {
        out += "={" + jsx_number(value.get<double>()) + "}";
    } else if (value.is_string()) {
        out += "=" + jsx_string(value.get_ref<const std::string&>());
    } else {
        out += "={";
        append_json(out, value);
        out += '}';
    }
    return out;
}

// A name JSX reads as one attribute: an identifier of letters, digits, "_", "$" and "-", with at most
// one ":" namespace. Anything else (braces, dots, quotes) would change what the source says.
bool is_jsx_attribute_name(std::string_view name) {
    if (name.empty() || name.front() == ':' || name.back() == ':' || is_ascii_digit(name.front()) ||
        name.front() == '-') {
        return false;
    }
    int colons = 0;
    for (char c : name) {
        if (c == ':') {
            ++colons;
        } else if (!is_ascii_letter(c) && !is_ascii_digit(c) && c != '_' && c != '$' && c != '-') {
            return false;
        }
    }
    return colons <= 1;
}

bool is_tag_char(char c) { return is_ascii_letter(c) || is_ascii_digit(c) || c == '-' || c == ':'; }

constexpr std::array<std::string_view, 8> VOID_TAGS = {"br", "hr", "img", "wbr", "meta", "link", "input", "source"};

constexpr std::array<std::string_view, 21> BOOLEAN_ATTRIBUTES = {
    "open", "loop", "muted", "defer", "async", "inert", "hidden", "checked", "default", "disabled",
    "readonly", "required", "multiple", "selected", "controls", "autoplay", "reversed", "autofocus",
    "novalidate", "playsinline", "allowfullscreen"};

constexpr std::array<std::pair<std::string_view, std::string_view>, 15> RENAMED = {{
    {"for", "htmlFor"}, {"srcset", "srcSet"}, {"colspan", "colSpan"}, {"rowspan", "rowSpan"},
    {"tabindex", "tabIndex"}, {"readonly", "readOnly"}, {"maxlength", "maxLength"}, {"minlength", "minLength"},
    {"autofocus", "autoFocus"}, {"xml:space", "xmlSpace"}, {"xlink:href", "xlinkHref"},
    {"crossorigin", "crossOrigin"}, {"xmlns:xlink", "xmlnsXlink"}, {"autocomplete", "autoComplete"},
    {"contenteditable", "contentEditable"},
}};

constexpr std::array<std::string_view, 17> NUMERIC_PROPS = {
    "border", "colSpan", "cols", "high", "low", "marginHeight", "marginWidth", "maxLength", "minLength",
    "optimum", "results", "rowSpan", "rows", "size", "span", "start", "tabIndex"};

// An optional "-" and at most fifteen digits, without leading zeros: a number JavaScript reads exactly.
bool is_decimal_integer(std::string_view text) {
    if (text.starts_with('-')) text.remove_prefix(1);
    if (text.empty() || text.size() > 15 || (text.size() > 1 && text.front() == '0')) return false;
    return std::all_of(text.begin(), text.end(), is_ascii_digit);
}

template <std::size_t N>
bool among(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string camel_case(std::string_view name) {
    std::string out;
    bool upper = false;
    for (char c : name) {
        if (c == '-' || c == ':') {
            upper = true;
            continue;
        }
        out += upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
        upper = false;
    }
    return out;
}

// The prop an attribute becomes, or nothing.
std::optional<std::string> attribute_prop(std::string_view tag, bool in_svg, std::string_view name,
                                          std::string_view value) {
    const std::string lower = ascii_lower(name);
    if (lower.starts_with("data-") || lower == "class") return std::nullopt;
    if (lower == "style") {
        std::vector<std::string> classes = classes_for(value);
        if (classes.empty()) return std::nullopt;
        std::string joined;
        for (const std::string& c : classes) joined += (joined.empty() ? "" : " ") + c;
        return "className=" + jsx_string(joined);
    }
    if (!is_jsx_attribute_name(name)) return std::nullopt;
    std::string prop(name);
    if (lower == "value" && (tag == "input" || tag == "select" || tag == "textarea")) {
        prop = "defaultValue";
    } else if (lower == "checked" && tag == "input") {
        prop = "defaultChecked";
    } else if (auto it = std::find_if(RENAMED.begin(), RENAMED.end(), [&](const auto& r) { return r.first == lower; });
               it != RENAMED.end()) {
        prop = it->second;
    } else if (lower.starts_with("aria-")) {
        prop = lower;
    } else if (in_svg && name.find('-') != std::string_view::npos) {
        prop = camel_case(name);
    }
    if (value.empty() && !in_svg && among(BOOLEAN_ATTRIBUTES, lower)) return prop;
    // React's types take these as numbers: a decimal integer goes in as one (rows={2}).
    if (!in_svg && among(NUMERIC_PROPS, prop) && is_decimal_integer(value)) return prop + "={" + std::string(value) + "}";
    return prop + "=" + jsx_string(value);
}

void trim_trailing_spaces(std::string& out) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
}

void indent(std::string& out, std::size_t depth) { out.append(2 * depth, ' '); }

bool is_white_space_only(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!is_css_ws(decode_utf8(text, pos))) return false;
    }
    return true;
}

// The value of the option a select's markup marks selected (its value attribute, else its text, as
// HTML Standard §4.10.10 gives an option's value); nothing when none is marked.
std::optional<std::string> chosen_value(std::string_view inner) {
    const import::HtmlParser parsed = import::HtmlParser::parse(inner);
    const import::Dom& dom = parsed.dom;
    for (import::NodeIndex at : import::descendants(dom, 0)) {
        const import::El option(dom, at);
        if (dom[at].tag != "option" || !option.attr("selected")) continue;
        if (auto value = option.attr("value")) return std::string(*value);
        return std::string(trim_ws(import::text_of(dom, at)));
    }
    return std::nullopt;
}

class JsxWriter {
  public:
    explicit JsxWriter(std::string_view html) : in_(html) {}

    std::string run() {
        while (pos_ < in_.size()) {
            std::string_view rest = in_.substr(pos_);
            if (rest.starts_with("<!--")) {
                std::size_t end = in_.find("-->", pos_ + 4);
                if (end == std::string_view::npos) break;
                pos_ = end + 3;
            } else if (rest.starts_with("</")) {
                closing_tag();
            } else if (rest.size() >= 2 && rest[0] == '<' && is_ascii_letter(rest[1])) {
                opening_tag();
            } else {
                text();
            }
        }
        trim_trailing_spaces(out_);
        out_ += '\n';
        return std::move(out_);
    }

  private:
    void closing_tag() {
        std::size_t end = in_.find('>', pos_ + 2);
        std::string_view raw = in_.substr(pos_ + 2, end == std::string_view::npos ? std::string_view::npos : end - pos_ - 2);
        std::string name = ascii_lower(trim_ws(raw));
        if (!stack_.empty()) {
            name = std::move(stack_.back());
            stack_.pop_back();
        } else {
            // Only a plain tag name may reach the source.
            std::string plain;
            for (char c : name) {
                if (!is_tag_char(c)) break;
                plain += c;
            }
            name = plain.empty() ? "div" : plain;
        }
        if (depth_ > 0) --depth_;
        if (ascii_lower(name) == "svg" && svg_depth_ > 0) --svg_depth_;
        trim_trailing_spaces(out_);
        if (!out_.empty() && out_.back() == '\n') indent(out_, depth_);
        out_ += "</" + name + ">";
        pos_ = end == std::string_view::npos ? in_.size() : end + 1;
    }

    void opening_tag() {
        std::size_t p = pos_ + 1;
        std::size_t start = p;
        while (p < in_.size() && is_tag_char(in_[p])) ++p;
        const std::string written(in_.substr(start, p - start));
        const std::string tag = ascii_lower(written);
        std::vector<std::pair<std::string, std::string>> attributes;
        bool self_closing = false;
        while (p < in_.size() && in_[p] != '>') {
            if (is_html_ws(in_[p])) {
                ++p;
                continue;
            }
            if (in_[p] == '/') {
                self_closing = true;
                ++p;
                continue;
            }
            std::size_t name_start = p;
            while (p < in_.size() && !is_html_ws(in_[p]) && in_[p] != '/' && in_[p] != '=' && in_[p] != '>') ++p;
            if (p == name_start) ++p;  // a stray "=": skipped, so that every step consumes input
            std::string name(in_.substr(name_start, p - name_start));
            std::string value;
            if (p < in_.size() && in_[p] == '=' && p > name_start) {
                ++p;
                if (p < in_.size() && (in_[p] == '"' || in_[p] == '\'')) {
                    char quote = in_[p++];
                    std::size_t close = in_.find(quote, p);
                    value = std::string(in_.substr(p, close == std::string_view::npos ? std::string_view::npos : close - p));
                    p = close == std::string_view::npos ? in_.size() : close + 1;
                } else {
                    std::size_t value_start = p;
                    while (p < in_.size() && !is_html_ws(in_[p]) && in_[p] != '>') ++p;
                    value = std::string(in_.substr(value_start, p - value_start));
                }
            }
            if (name == "=") continue;
            attributes.emplace_back(std::move(name), html::decode_entities(value));
        }
        pos_ = p < in_.size() ? p + 1 : in_.size();

        const bool in_svg = svg_depth_ > 0 || tag == "svg";
        const bool is_void = self_closing || among(VOID_TAGS, tag);
        if (out_.empty() || out_.back() == '\n') indent(out_, depth_);
        out_ += '<';
        std::optional<html::ShaderComponent> shader = html::shader_runtime().component_for(attributes);
        // Inside svg the written case stays: linearGradient, clipPath and feGaussianBlur are SVG names.
        std::string name = shader ? shader->component : (svg_depth_ > 0 ? written : tag);
        out_ += name;
        if (shader) {
            for (const auto& [prop, value] : shader->props) out_ += " " + shader_prop(prop, value);
        }
        for (const auto& [attr, value] : attributes) {
            // React chooses a select's option by the select's defaultValue, never by `selected`.
            if (!in_svg && tag == "option" && ascii_lower(attr) == "selected") continue;
            if (html::bears_script(tag, attr, value)) continue;  // never written, whatever the markup held
            if (std::optional<std::string> prop = attribute_prop(tag, in_svg, attr, value)) out_ += " " + *prop;
        }
        if (!in_svg && tag == "select" && !is_void) {
            const bool has_value = std::any_of(attributes.begin(), attributes.end(),
                                               [](const auto& a) { return ascii_lower(a.first) == "value"; });
            if (auto chosen = chosen_value(in_.substr(pos_, find_closing(pos_, "select") - pos_)); chosen && !has_value)
                out_ += " defaultValue=" + jsx_string(*chosen);
        }
        if (tag == "textarea" && !is_void) {
            // React takes a textarea's text as its defaultValue, not as children. The HTML parser drops
            // one line feed right after the start tag (HTML Standard §13.2.6.4.7).
            std::size_t close = find_closing(pos_, "textarea");
            std::string text = html::decode_entities(in_.substr(pos_, close - pos_));
            if (text.starts_with('\n')) text.erase(0, 1);
            if (!text.empty()) out_ += " defaultValue=" + jsx_string(text);
            out_ += " />";
            std::size_t end = close < in_.size() ? in_.find('>', close) : std::string_view::npos;
            pos_ = end == std::string_view::npos ? in_.size() : end + 1;
            return;
        }
        if (is_void) {
            out_ += " />";
            return;
        }
        out_ += '>';
        stack_.push_back(std::move(name));
        ++depth_;
        if (tag == "svg") ++svg_depth_;
    }

    void text() {
        std::size_t end = in_.find('<', pos_ + 1);
        std::string_view raw = in_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
        pos_ = end == std::string_view::npos ? in_.size() : end;
        if (is_white_space_only(raw)) {
            if (raw.find('\n') != std::string_view::npos) {
                trim_trailing_spaces(out_);
                out_ += '\n';
            } else if (!raw.empty()) {
                out_ += "{\" \"}";
            }
            return;
        }
        std::string decoded = html::decode_entities(raw);
        // "&" too: JSX decodes character references in text once more.
        if (decoded.find_first_of("<>\n{}&") != std::string::npos || decoded.front() == ' ' ||
            decoded.back() == ' ') {
            out_ += '{';
            append_json_string(out_, decoded);
            out_ += '}';
        } else {
            out_ += decoded;
        }
    }

    // The position of the next "</name" (ASCII case-insensitive) from `from`, or the end of the input.
    std::size_t find_closing(std::size_t from, std::string_view name) const {
        for (std::size_t at = in_.find("</", from); at != std::string_view::npos; at = in_.find("</", at + 2)) {
            if (ascii_iequals(in_.substr(at + 2, name.size()), name)) return at;
        }
        return in_.size();
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::string out_;
    std::vector<std::string> stack_;
    std::size_t depth_ = 2;
    std::size_t svg_depth_ = 0;
};

// The base sheet's rules, one per line, without the font smoothing only the html rule holds.
std::vector<std::string> base_rules() {
    std::vector<std::string> rules;
    std::string_view sheet = html::base_sheet();
    while (!sheet.empty()) {
        std::size_t close = sheet.find('}');
        std::string rule(sheet.substr(0, close == std::string_view::npos ? sheet.size() : close + 1));
        sheet.remove_prefix(close == std::string_view::npos ? sheet.size() : close + 1);
        constexpr std::string_view SMOOTHING = "-webkit-font-smoothing:antialiased;";
        if (std::size_t at = rule.find(SMOOTHING); at != std::string::npos) rule.erase(at, SMOOTHING.size());
        rules.emplace_back(trim_ws(rule));
    }
    return rules;
}

}  // namespace

std::string component_name(std::string_view layer_name) {
    std::string out;
    bool piece_start = true;
    std::size_t i = 0;
    const auto size = static_cast<std::int32_t>(layer_name.size());
    while (static_cast<std::int32_t>(i) < size) {
        std::int32_t at = static_cast<std::int32_t>(i);
        UChar32 c;
        U8_NEXT(layer_name.data(), at, size, c);
        std::string_view bytes = layer_name.substr(i, static_cast<std::size_t>(at) - i);
        i = static_cast<std::size_t>(at);
        if (c < 0 || !u_isalnum(c)) {
            piece_start = true;
            continue;
        }
        if (!piece_start) {
            out += bytes;
            continue;
        }
        piece_start = false;
        // The full upper-case mapping (Unicode SpecialCasing: "ß" gives "SS").
        UChar source[2];
        std::int32_t source_length = 0;
        U16_APPEND_UNSAFE(source, source_length, c);
        UChar upper[8];
        UErrorCode status = U_ZERO_ERROR;
        std::int32_t upper_length = u_strToUpper(upper, 8, source, source_length, "", &status);
        if (U_FAILURE(status)) {
            out += bytes;
            continue;
        }
        char utf8[32];
        std::int32_t utf8_length = 0;
        u_strToUTF8(utf8, sizeof utf8, &utf8_length, upper, upper_length, &status);
        out += U_SUCCESS(status) ? std::string_view(utf8, static_cast<std::size_t>(utf8_length)) : bytes;
    }
    // A digit of any script cannot start an identifier (ECMAScript §12.7: ID_Start).
    std::int32_t first = 0;
    UChar32 lead = 0;
    if (!out.empty()) U8_NEXT(out.data(), first, static_cast<std::int32_t>(out.size()), lead);
    if (out.empty() || u_isdigit(lead)) out.insert(0, "Design");
    return out;
}

std::string jsx_string(std::string_view text) {
    if (text.find_first_of("\\{}\n\"&") == std::string_view::npos) return "\"" + std::string(text) + "\"";
    std::string out = "{";
    append_json_string(out, text);
    out += '}';
    return out;
}

std::string html_to_jsx(std::string_view html) { return JsxWriter(html).run(); }

std::string theme_css(const Document& doc, std::string_view font_family) {
    const Theme& theme = doc.theme();
    std::string out = "@import \"tailwindcss\";\n";
    if (!theme.tokens.empty()) {
        out += "\n@theme {\n";
        write_tokens(out, theme.tokens);
        out += "}\n";
    }
    for (const Mode& mode : theme.modes) {
        out += "\n[data-theme=" + quote_mode_name(mode.name) + "] {\n";
        write_tokens(out, mode.overrides);
        out += "}\n";
    }
    out += "\n@layer base {\n";
    for (const std::string& rule : base_rules()) out += "  " + rule + "\n";
    out += "  html { font-family: " + std::string(font_family) + ";";
    if (doc.root_font_size() != 16) out += " font-size: " + fmt_num(doc.root_font_size()) + "px;";
    out += " }\n}\n";
    return out;
}

ReactExport layer_to_react(const Document& doc, NodeId id, std::string_view font_family) {
    const Node* node = doc.get(id);
    ReactExport result;
    result.name = node ? component_name(node->display_name()) : "Design";
    // The component's root is a block formatting context, as every artboard of the stored form is: the
    // margins of its first and last children stay inside it.
    Style root_extra;
    if (node && !node->style.display() && !node->style.extra_value("display") && !line_clamp_of(node->style)) {
        root_extra.set("display", "flow-root");
    }
    const std::string html = html::node_to_html_standalone(doc, id, html::HtmlFlags{true, false, true}, &root_extra);
    const std::string jsx = html_to_jsx(html);
    std::vector<std::string> used;
    for (const std::string& component : html::shader_runtime().components()) {
        if (jsx.find("<" + component) != std::string::npos) used.push_back(component);
    }
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    if (!used.empty()) {
        result.tsx += "import { ";
        for (std::size_t i = 0; i < used.size(); ++i) result.tsx += (i ? ", " : "") + used[i];
        result.tsx += " } from \"@paper-design/shaders-react\";\n";
    }
    result.tsx += "import \"./theme.css\";\n\nexport default function " + result.name + "() {\n  return (\n";
    result.tsx += jsx;
    result.tsx += "  );\n}\n";
    result.css = theme_css(doc, font_family);
    return result;
}

}  // namespace design_core::react
