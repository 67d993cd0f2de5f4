/*
 * Reads the embedded JSON catalog of shaders into typed records and answers lookups on it. Text
 * passes first through a strict SAX stage that builds a JSON tree and refuses repeated keys, then
 * through a schema stage in which one reader per record type pulls out fields. The schema stage
 * shares a single error string: the first problem fills it, later ones are ignored, and the caller
 * discards the partly filled result. The built-in catalog is parsed once, on first use, and then
 * shared.
 */
#include "shaders/catalog.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <mutex>

#include "shaders/check.h"
#include "shaders/embedded.h"

namespace shaders {
namespace {

// The order must match the enumerators of `ControlKind`, and that of the next table `RuleKind`:
// `kind_index` turns a position into the enum value and `to_text` goes back the same way.
constexpr std::array<std::string_view, 6> CONTROL_KINDS = {"number", "color",   "enum",
                                                           "boolean", "image", "colorCount"};
constexpr std::array<std::string_view, 8> RULE_KINDS = {"value", "color",   "colors", "count",
                                                        "enum",  "present", "image",  "noise"};

// "line L, column C" of a byte offset, both counted from 1.
std::string where(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            column = 1;
        } else {
            ++column;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// A character iterator that remembers the last character the JSON lexer read, so that errors found
// while the SAX events arrive can name their position.
class TrackedChars {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The lexer works on copies of the iterator, so the position is written through a pointer to
    // one variable that the copies and `StrictSax` share.
    TrackedChars(const char* at, const char** last_read) : at_(at), last_read_(last_read) {}
    const char& operator*() const {
        *last_read_ = at_;
        return *at_;
    }
    TrackedChars& operator++() {
        ++at_;
        return *this;
    }
    TrackedChars operator++(int) {
        TrackedChars before = *this;
        ++at_;
        return before;
    }
    // Compares positions only; that is what ends the parse when the first iterator reaches the
    // last.
    bool operator==(const TrackedChars& other) const { return at_ == other.at_; }
    bool operator!=(const TrackedChars& other) const { return at_ != other.at_; }

private:
    const char* at_;
    const char** last_read_;
};

// Builds the document with nlohmann's own DOM builder and refuses a key repeated in one object, which
// nlohmann would otherwise keep silently (the later value winning).
class StrictSax {
public:
    using Dom = nlohmann::detail::json_sax_dom_parser<Json>;
    // The false turns off exceptions in the DOM builder, so failures come back as a false result
    // with a message in `error_`. `root` and the text must outlive this object.
    StrictSax(Json& root, std::string_view text, const char** last_read)
        : dom_(root, false), text_(text), last_read_(last_read) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(Json::number_float_t v, const std::string& s) { return dom_.number_float(v, s); }
    bool string(std::string& v) { return dom_.string(v); }
    bool binary(Json::binary_t& v) { return dom_.binary(v); }
    bool start_object(std::size_t n) {
        // One list of seen keys per open object, innermost last, so a nested object may reuse a
        // key of its parent; `end_object` drops the list again.
        keys_.emplace_back();
        return dom_.start_object(n);
    }
    bool key(std::string& k) {
        std::vector<std::string>& seen = keys_.back();
        if (std::find(seen.begin(), seen.end(), k) != seen.end()) {
            const std::size_t at = *last_read_ ? static_cast<std::size_t>(*last_read_ - text_.data()) : 0;
            error_ = "repeated key \"" + k + "\" at " + where(text_, at);
            // A false result makes the parser stop, so `error_` keeps this message.
            return false;
        }
        seen.push_back(k);
        return dom_.key(k);
    }
    bool end_object() {
        keys_.pop_back();
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return dom_.start_array(n); }
    bool end_array() { return dom_.end_array(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
        std::string what = e.what();
        // Strips the library's bracketed exception name and number, leaving the readable part that
        // starts after "] ".
        if (const auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos) {
            what = what.substr(close + 2);
        }
        error_ = what;
        return false;
    }

    const std::string& error() const { return error_; }

private:
    Dom dom_;
    std::string_view text_;
    const char** last_read_;
    std::vector<std::vector<std::string>> keys_;
    std::string error_;
};

// The schema half of the reader: typed access to the keys of one object, failing with the key's path.
class Fields {
public:
    // Holds references to the object and to the shared error, so both must outlive it. Readers at
    // all depths write to the same error.
    Fields(const Json& object, std::string path, std::string& error) : object_(object), path_(std::move(path)), error_(error) {}

    const Json* get(std::string_view key, bool required) {
        const auto it = object_.find(key);
        // A key whose value is null counts as absent: an error when required, nothing when
        // optional.
        if (it == object_.end() || it->is_null()) {
            if (required) fail(key, "is missing");
            return nullptr;
        }
        return &*it;
    }
    std::optional<std::string> text(std::string_view key, bool required = true) {
        const Json* v = get(key, required);
        if (!v) return std::nullopt;
        // The comma expression records the failure first and then returns an empty value.
        if (!v->is_string()) return fail(key, "is not a text"), std::nullopt;
        return v->get<std::string>();
    }
    std::optional<double> number(std::string_view key, bool required = true) {
        const Json* v = get(key, required);
        if (!v) return std::nullopt;
        if (!v->is_number()) return fail(key, "is not a number"), std::nullopt;
        return v->get<double>();
    }
    std::optional<bool> boolean(std::string_view key) {
        const Json* v = get(key, true);
        if (!v) return std::nullopt;
        if (!v->is_boolean()) return fail(key, "is not a boolean"), std::nullopt;
        return v->get<bool>();
    }
    // Null means either absent or of the wrong type; for an optional key only the shared error
    // tells the two apart.
    const Json* of(std::string_view key, Json::value_t type, const char* what, bool required = true) {
        const Json* v = get(key, required);
        if (v && v->type() != type) return fail(key, std::string("is not ") + what), nullptr;
        return v;
    }
    std::string path(std::string_view key) const { return path_ + "." + std::string(key); }
    bool failed() const { return !error_.empty(); }
    void fail(std::string_view key, std::string_view problem) {
        // Only the first failure is kept; later ones may merely follow from it. Nested paths read
        // like "catalog.shaders[2].params[0].name is missing".
        if (error_.empty()) error_ = path(key) + " " + std::string(problem);
    }

private:
    const Json& object_;
    std::string path_;
    std::string& error_;
};

// Reads a required list of objects with `read`, which gets each item and its indexed path. An
// empty list is accepted here.
template <typename T, typename Read>
std::vector<T> list(Fields& fields, std::string_view key, std::string& error, Read read) {
    std::vector<T> out;
    const Json* items = fields.of(key, Json::value_t::array, "a list");
    if (!items) return out;
    // Stops after the first item that sets the error. That item is still in `out`, so the result
    // counts only while the error is empty.
    for (std::size_t i = 0; i < items->size() && error.empty(); ++i) {
        const std::string path = fields.path(key) + "[" + std::to_string(i) + "]";
        if (!(*items)[i].is_object()) {
            error = path + " is not an object";
            break;
        }
        out.push_back(read((*items)[i], path));
    }
    return out;
}

// The list is optional: nothing comes back both when it is absent and when it holds a non-text,
// but only the latter sets the error. An empty list stays distinct from an absent one.
std::optional<std::vector<std::string>> texts(Fields& fields, std::string_view key) {
    const Json* items = fields.of(key, Json::value_t::array, "a list", false);
    if (!items) return std::nullopt;
    std::vector<std::string> out;
    for (const Json& item : *items) {
        if (!item.is_string()) return fields.fail(key, "holds a value that is not a text"), std::nullopt;
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Gives the position of the "kind" text in `names`. A missing or unknown kind gives 0, which is
// also a real kind, so the caller must check the error before using it.
template <std::size_t N>
std::size_t kind_index(Fields& fields, const std::array<std::string_view, N>& names, std::string_view what) {
    const std::optional<std::string> text = fields.text("kind");
    if (!text) return 0;
    const auto it = std::find(names.begin(), names.end(), *text);
    if (it == names.end()) fields.fail("kind", "is an unknown " + std::string(what) + " \"" + *text + "\"");
    return it == names.end() ? 0 : static_cast<std::size_t>(it - names.begin());
}

// The fallback values here and in the readers below only fill the record after a failure has been
// recorded; they do not stand in for a missing required key in a catalog that is returned.
ParamDef read_param(const Json& json, const std::string& path, std::string& error) {
    Fields f(json, path, error);
    ParamDef p;
    p.name = f.text("name").value_or("");
    p.type = f.text("type").value_or("");
    p.description = f.text("description").value_or("");
    p.is_color = f.boolean("isColor").value_or(false);
    p.min = f.number("min", false);
    p.max = f.number("max", false);
    p.options = texts(f, "options");
    return p;
}

// Folder, options and the numeric limits are optional for every control kind; no check ties them
// to the kind or to each other.
Control read_control(const Json& json, const std::string& path, std::string& error) {
    Fields f(json, path, error);
    Control c;
    c.kind = static_cast<ControlKind>(kind_index(f, CONTROL_KINDS, "control kind"));
    c.name = f.text("name").value_or("");
    c.folder = f.text("folder", false);
    c.options = texts(f, "options");
    c.min = f.number("min", false);
    c.max = f.number("max", false);
    c.step = f.number("step", false);
    return c;
}

Preset read_preset(const Json& json, const std::string& path, std::string& error) {
    Fields f(json, path, error);
    Preset p;
    p.name = f.text("name").value_or("");
    const Json* params = f.of("params", Json::value_t::object, "an object");
    // The parameters are kept as raw JSON; their names and types are not compared with the
    // shader's `params`.
    p.params = params ? *params : Json::object();
    return p;
}

UniformRule read_rule(const Json& json, const std::string& path, std::string& error) {
    Fields f(json, path, error);
    UniformRule r;
    r.uniform = f.text("uniform").value_or("");
    r.kind = static_cast<RuleKind>(kind_index(f, RULE_KINDS, "rule kind"));
    r.param = f.text("param", false);
    // An absent table leaves `r.table` unset, while an empty object gives an empty map.
    if (const Json* table = f.of("table", Json::value_t::object, "an object", false)) {
        std::map<std::string, double> entries;
        for (const auto& [key, value] : table->items()) {
            if (!value.is_number()) {
                f.fail("table", "holds a value that is not a number");
                break;
            }
            entries.emplace(key, value.get<double>());
        }
        r.table = std::move(entries);
    }
    return r;
}

Shader read_shader(const Json& json, const std::string& path, std::string& error) {
    Fields f(json, path, error);
    Shader s;
    s.id = f.text("id").value_or("");
    s.component = f.text("component").value_or("");
    s.name = f.text("name").value_or("");
    s.description = f.text("description").value_or("");
    if (const Json* count = f.get("maxColorCount", false)) {
        // The parser stores a whole number without a sign as unsigned, so 10 passes while -1 and
        // 10.0 are refused.
        if (!count->is_number_unsigned()) {
            f.fail("maxColorCount", "is not a non-negative integer");
        } else {
            s.max_color_count = count->get<std::uint64_t>();
        }
    }
    // `texts` accepts an absent list, so this line is what makes "mipmaps" required. Returning
    // early is fine because the failure is already recorded.
    if (!f.of("mipmaps", Json::value_t::array, "a list")) return s;
    s.mipmaps = texts(f, "mipmaps").value_or(std::vector<std::string>{});
    s.max_pixel_count = f.number("maxPixelCount", false);
    s.processor = f.text("processor", false);
    s.sample = f.text("sample", false);
    // Binds the shared error to a reader, turning its three parameters into the two that `list`
    // passes.
    const auto with = [&error](auto read) {
        return [&error, read](const Json& j, const std::string& p) { return read(j, p, error); };
    };
    s.params = list<ParamDef>(f, "params", error, with(read_param));
    s.controls = list<Control>(f, "controls", error, with(read_control));
    s.presets = list<Preset>(f, "presets", error, with(read_preset));
    s.uniforms = list<UniformRule>(f, "uniforms", error, with(read_rule));
    // Every shader in a catalog that reads successfully has at least one preset.
    if (!f.failed() && s.presets.empty()) f.fail("presets", "is empty");
    return s;
}

}  // namespace

// `at` throws std::out_of_range for a value outside the table instead of reading past it; the same
// holds for rule kinds.
std::string_view to_text(ControlKind kind) { return CONTROL_KINDS.at(static_cast<std::size_t>(kind)); }
std::string_view to_text(RuleKind kind) { return RULE_KINDS.at(static_cast<std::size_t>(kind)); }

// The pointer leads into `params` and is valid only while that vector is unchanged. If a name
// occurs twice, the first one wins.
const ParamDef* Shader::param(std::string_view name) const {
    for (const ParamDef& p : params) {
        if (p.name == name) return &p;
    }
    return nullptr;
}

// A linear search whose result points into `shaders`. Reading does not refuse repeated components
// or ids, so here and in `shader` the first match is returned.
const Shader* Catalog::by_component(std::string_view component) const {
    for (const Shader& s : shaders) {
        if (s.component == component) return &s;
    }
    return nullptr;
}

const Shader* Catalog::shader(std::string_view id) const {
    for (const Shader& s : shaders) {
        if (s.id == id) return &s;
    }
    return nullptr;
}

Result<Catalog> read_catalog(std::string_view text) {
    Json root;
    const char* last_read = nullptr;
    StrictSax sax(root, text, &last_read);
    // Both iterators share `last_read`, which stays null until the lexer reads a character.
    const TrackedChars first(text.data(), &last_read), last(text.data() + text.size(), &last_read);
    if (!Json::sax_parse(first, last, &sax) || !sax.error().empty()) {
        return err(sax.error().empty() ? std::string("the text does not read as JSON") : sax.error());
    }
    if (!root.is_object()) return err("the root is not an object");

    std::string error;
    Fields f(root, "catalog", error);
    Catalog c;
    c.version = f.text("version").value_or("");
    c.default_max_pixel_count = f.number("defaultMaxPixelCount").value_or(0);
    if (const Json* sizing = f.of("objectSizing", Json::value_t::object, "an object")) c.object_sizing = *sizing;
    if (const Json* sizing = f.of("patternSizing", Json::value_t::object, "an object")) c.pattern_sizing = *sizing;
    // Shaders are read only if the header fields were good, since an earlier error would be the
    // one reported anyway.
    if (error.empty()) {
        c.shaders = list<Shader>(f, "shaders", error, [&error](const Json& j, const std::string& p) {
            return read_shader(j, p, error);
        });
    }
    if (!error.empty()) return err(error);
    return c;
}

const Catalog& catalog() {
    static std::once_flag once;
    static const Catalog* parsed = nullptr;
    // Threads that arrive during the first call wait for it, so `parsed` is set before anyone
    // dereferences it.
    std::call_once(once, [] {
        Result<Catalog> read = read_catalog(embedded::catalog_text());
        if (!read) invariant_failed("paper/catalog.json is valid: " + read.error());
        // The catalog is never deleted, so references and pointers into it stay valid even while
        // static objects are destroyed at exit.
        parsed = new Catalog(std::move(read).value());
    });
    return *parsed;
}

}  // namespace shaders
