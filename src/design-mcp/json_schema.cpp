#include "design-mcp/json_schema.h"

#include <cmath>
#include <compare>
#include <cstdint>
#include <string_view>
#include <vector>

namespace design_mcp {

namespace {

// A JSON number kept exactly as parsed.
struct Number {
    enum class Kind : std::uint8_t { Integer, Double } kind = Kind::Integer;
    __int128 integer = 0;
    double real = 0;
};

Number number_of(const ordered_json& value) {
    Number n;
    if (value.is_number_unsigned()) {
        n.integer = value.get<std::uint64_t>();
    } else if (value.is_number_integer()) {
        n.integer = value.get<std::int64_t>();
    } else {
        n.kind = Number::Kind::Double;
        n.real = value.get<double>();
    }
    return n;
}

// How `n` compares with `d`, exactly (no rounding of either side); a NaN is unordered.
std::partial_ordering compare_integer_double(__int128 n, double d) {
    constexpr double two_127 = 170141183460469231731687303715884105728.0;
    if (std::isnan(d)) return std::partial_ordering::unordered;
    if (d >= two_127) return std::partial_ordering::less;
    if (d < -two_127) return std::partial_ordering::greater;
    double whole = std::trunc(d);
    if (auto by_whole = n <=> static_cast<__int128>(whole); by_whole != 0) return by_whole;
    return 0.0 <=> d - whole;
}

std::partial_ordering compare(const Number& a, const Number& b) {
    using K = Number::Kind;
    if (a.kind == K::Integer && b.kind == K::Integer) return a.integer <=> b.integer;
    if (a.kind == K::Double && b.kind == K::Double) return a.real <=> b.real;
    if (a.kind == K::Integer) return compare_integer_double(a.integer, b.real);
    return 0 <=> compare_integer_double(b.integer, a.real);
}

bool is_whole(const ordered_json& value) {
    if (value.is_number_integer()) return true;
    if (!value.is_number_float()) return false;
    double d = value.get<double>();
    return std::isfinite(d) && std::trunc(d) == d;
}

std::size_t code_points(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += (c & 0xC0) != 0x80;
    return count;
}

// The byte length of the first `limit` code points of `text`.
std::size_t prefix_bytes(std::string_view text, std::size_t limit) {
    std::size_t points = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            if (points == limit) return i;
            ++points;
        }
    }
    return text.size();
}

constexpr std::uint8_t type_null = 1, type_boolean = 2, type_object = 4, type_array = 8, type_string = 16,
                       type_integer = 32, type_number = 64;

struct TypeName {
    std::string_view name;
    std::uint8_t bit;
};
constexpr TypeName type_names[] = {
    {"null", type_null},     {"boolean", type_boolean}, {"object", type_object}, {"array", type_array},
    {"string", type_string}, {"integer", type_integer}, {"number", type_number}};

}  // namespace

struct JsonSchema::Tree {
    struct Node {
        std::optional<bool> constant;  // a boolean schema
        std::uint8_t types = 0;        // 0: no "type"
        std::vector<std::string_view> type_list;
        std::optional<std::vector<ordered_json>> enum_values;
        std::optional<ordered_json> enum_json;  // for the message
        std::optional<Number> minimum, maximum;
        std::optional<ordered_json> minimum_json, maximum_json;
        std::optional<std::uint64_t> max_length, min_items, max_items;
        std::optional<std::size_t> items;
        std::vector<std::string> required;
        std::vector<std::pair<std::string, std::size_t>> properties;
        std::optional<std::size_t> additional;
    };
    std::vector<Node> nodes;  // the root is nodes[0]
};

namespace {

using Node = JsonSchema::Tree::Node;

std::string escape_pointer_token(std::string_view token) {
    std::string out;
    for (char c : token) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

class Compiler {
  public:
    explicit Compiler(std::vector<Node>& nodes) : nodes_(nodes) {}

    // Compiles `schema` at schema location `where` and returns its node index, or the error.
    Result<std::size_t> compile(const ordered_json& schema, const std::string& where) {
        std::size_t index = nodes_.size();
        nodes_.emplace_back();
        if (schema.is_boolean()) {
            nodes_[index].constant = schema.get<bool>();
            return index;
        }
        if (!schema.is_object()) return fail(where, "a schema must be an object or a boolean");
        for (const auto& [keyword, value] : schema.items()) {
            std::string at = where + "/" + escape_pointer_token(keyword);
            if (auto fault = keyword_into(index, keyword, value, at)) return err(std::move(*fault));
        }
        return index;
    }

  private:
    static Err<std::string> fail(const std::string& where, std::string_view text) {
        return err("schema " + (where.empty() ? std::string("(root)") : where) + ": " + std::string(text));
    }

    static std::optional<std::uint64_t> count(const ordered_json& value) {
        if (!is_whole(value)) return std::nullopt;
        if (value.is_number_unsigned()) return value.get<std::uint64_t>();
        if (value.is_number_integer()) {
            auto v = value.get<std::int64_t>();
            return v < 0 ? std::nullopt : std::optional<std::uint64_t>(static_cast<std::uint64_t>(v));
        }
        double d = value.get<double>();
        if (d < 0 || d >= 18446744073709551616.0) return std::nullopt;
        return static_cast<std::uint64_t>(d);
    }

    std::optional<std::string> keyword_into(std::size_t index, const std::string& keyword,
                                            const ordered_json& value, const std::string& at) {
        auto fault = [&](std::string_view text) { return fail(at, text).error; };
        if (keyword == "description") {
            if (!value.is_string()) return fault("\"description\" must be a string");
        } else if (keyword == "type") {
            std::uint8_t bits = 0;
            std::vector<std::string_view> list;
            auto add = [&](const ordered_json& name) -> bool {
                if (!name.is_string()) return false;
                for (const auto& known : type_names) {
                    if (known.name == name.get_ref<const std::string&>() && !(bits & known.bit)) {
                        bits |= known.bit;
                        list.push_back(known.name);
                        return true;
                    }
                }
                return false;
            };
            if (value.is_array()) {
                if (value.empty()) return fault("\"type\" must name at least one type");
                for (const auto& name : value)
                    if (!add(name)) return fault("\"type\" must list distinct type names");
            } else if (!add(value)) {
                return fault("\"type\" must be a type name or a list of them");
            }
            nodes_[index].types = bits;
            nodes_[index].type_list = std::move(list);
        } else if (keyword == "enum") {
            if (!value.is_array()) return fault("\"enum\" must be an array");
            nodes_[index].enum_values = value.get<std::vector<ordered_json>>();
            nodes_[index].enum_json = value;
        } else if (keyword == "minimum" || keyword == "maximum") {
            if (!value.is_number()) return fault("\"" + keyword + "\" must be a number");
            if (keyword == "minimum") {
                nodes_[index].minimum = number_of(value);
                nodes_[index].minimum_json = value;
            } else {
                nodes_[index].maximum = number_of(value);
                nodes_[index].maximum_json = value;
            }
        } else if (keyword == "maxLength" || keyword == "minItems" || keyword == "maxItems") {
            auto n = count(value);
            if (!n) return fault("\"" + keyword + "\" must be a non-negative integer");
            auto& node = nodes_[index];
            (keyword == "maxLength"  ? node.max_length
             : keyword == "minItems" ? node.min_items
                                     : node.max_items) = n;
        } else if (keyword == "required") {
            if (!value.is_array()) return fault("\"required\" must be an array of property names");
            std::vector<std::string> names;
            for (const auto& name : value) {
                if (!name.is_string()) return fault("\"required\" must be an array of property names");
                for (const auto& seen : names)
                    if (seen == name.get_ref<const std::string&>())
                        return fault("\"required\" repeats a name");
                names.push_back(name.get<std::string>());
            }
            nodes_[index].required = std::move(names);
        } else if (keyword == "properties") {
            if (!value.is_object()) return fault("\"properties\" must be an object of schemas");
            std::vector<std::pair<std::string, std::size_t>> properties;
            for (const auto& [name, schema] : value.items()) {
                auto child = compile(schema, at + "/" + escape_pointer_token(name));
                if (!child) return child.error();
                properties.emplace_back(name, *child);
            }
            nodes_[index].properties = std::move(properties);
        } else if (keyword == "items" || keyword == "additionalProperties") {
            if (!value.is_object() && !value.is_boolean())
                return fault("\"" + keyword + "\" must be a schema");
            auto child = compile(value, at);
            if (!child) return child.error();
            (keyword == "items" ? nodes_[index].items : nodes_[index].additional) = *child;
        } else {
            return fault("unsupported keyword \"" + keyword + "\"");
        }
        return std::nullopt;
    }

    std::vector<Node>& nodes_;
};

// One step of the instance location, kept on the stack so that a valid instance costs no allocation.
struct Path {
    const Path* parent = nullptr;
    const std::string* key = nullptr;  // a member name, or null for an array index
    std::size_t index = 0;
};

std::string pointer(const Path* path) {
    if (!path) return "(root)";
    std::vector<const Path*> steps;
    for (const Path* p = path; p; p = p->parent) steps.push_back(p);
    std::string out;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        out += '/';
        out += (*it)->key ? escape_pointer_token(*(*it)->key) : std::to_string((*it)->index);
    }
    return out;
}

// The value as compact JSON, cut to about 60 characters.
std::string excerpt(const ordered_json& value) {
    constexpr std::size_t limit = 60;
    constexpr std::string_view ellipsis = "\u2026";
    auto dump = [](const ordered_json& v) {
        return v.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    };
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (code_points(text) <= limit) return dump(value);
        std::string head = dump(ordered_json(text.substr(0, prefix_bytes(text, limit - 3))));
        head.pop_back();  // the closing quote: the text goes on
        return head + std::string(ellipsis);
    }
    std::string text = dump(value);
    if (code_points(text) <= limit) return text;
    text.resize(prefix_bytes(text, limit - 3));
    return text + std::string(ellipsis);
}

std::string quoted_list(const std::vector<std::string_view>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += i + 1 == names.size() ? " or " : ", ";
        out += '"';
        out += names[i];
        out += '"';
    }
    return out;
}

class Validator {
  public:
    explicit Validator(const std::vector<Node>& nodes) : nodes_(nodes) {}

    std::optional<std::string> check(std::size_t index, const ordered_json& value, const Path* path) const {
        const Node& node = nodes_[index];
        auto fail = [&](const std::string& text) -> std::optional<std::string> {
            return pointer(path) + ": " + text;
        };
        if (node.constant) {
            if (*node.constant) return std::nullopt;
            return fail(excerpt(value) + " is not allowed here");
        }
        // "type" (JSON Schema Validation §6.1.1).
        if (node.types && !(node.types & type_bits(value)))
            return fail(excerpt(value) + " is not of type " + quoted_list(node.type_list));
        // "enum" (§6.1.2).
        if (node.enum_values) {
            bool found = false;
            for (const auto& candidate : *node.enum_values) {
                if (candidate == value) {
                    found = true;
                    break;
                }
            }
            if (!found) return fail(excerpt(value) + " is not one of " + excerpt(*node.enum_json));
        }
        if (value.is_number()) {
            // "minimum" and "maximum" (§6.2.4, §6.2.2): inclusive, compared exactly; NaN is within neither.
            if (node.minimum && !(compare(number_of(value), *node.minimum) >= 0))
                return fail(excerpt(value) + " is less than the minimum of " + node.minimum_json->dump());
            if (node.maximum && !(compare(number_of(value), *node.maximum) <= 0))
                return fail(excerpt(value) + " is greater than the maximum of " + node.maximum_json->dump());
        } else if (value.is_string()) {
            // "maxLength" (§6.3.1) counts code points.
            if (node.max_length && code_points(value.get_ref<const std::string&>()) > *node.max_length)
                return fail(excerpt(value) + " is longer than " + std::to_string(*node.max_length) +
                            " characters");
        } else if (value.is_array()) {
            // "minItems" and "maxItems" (§6.4), then "items" (Core §10.3.1.2) in index order.
            if (node.min_items && value.size() < *node.min_items)
                return fail(excerpt(value) + " has fewer than " + std::to_string(*node.min_items) + " items");
            if (node.max_items && value.size() > *node.max_items)
                return fail(excerpt(value) + " has more than " + std::to_string(*node.max_items) + " items");
            if (node.items) {
                std::size_t i = 0;
                for (const auto& element : value) {
                    Path step{path, nullptr, i++};
                    if (auto fault = check(*node.items, element, &step)) return fault;
                }
            }
        } else if (value.is_object()) {
            return check_object(node, value, path);
        }
        return std::nullopt;
    }

  private:
    static std::uint8_t type_bits(const ordered_json& value) {
        switch (value.type()) {
            case ordered_json::value_t::null:
                return type_null;
            case ordered_json::value_t::boolean:
                return type_boolean;
            case ordered_json::value_t::object:
                return type_object;
            case ordered_json::value_t::array:
                return type_array;
            case ordered_json::value_t::string:
                return type_string;
            default:
                return is_whole(value) ? (type_integer | type_number) : type_number;
        }
    }

    std::optional<std::string> check_object(const Node& node, const ordered_json& value,
                                            const Path* path) const {
        // "required" (§6.5.3) in listed order: present is enough, a null member then meets its own "type".
        for (const auto& name : node.required) {
            if (!value.contains(name)) return pointer(path) + ": \"" + name + "\" is a required property";
        }
        // "properties" (Core §10.3.2.1) in schema order.
        for (const auto& [name, child] : node.properties) {
            auto member = value.find(name);
            if (member == value.end()) continue;
            Path step{path, &name, 0};
            if (auto fault = check(child, *member, &step)) return fault;
        }
        // "additionalProperties" (Core §10.3.2.3) for the other members, in the instance's order.
        if (!node.additional) return std::nullopt;
        const Node& additional = nodes_[*node.additional];
        bool refuse_all = additional.constant && !*additional.constant;
        for (const auto& [name, member] : value.items()) {
            bool named = false;
            for (const auto& property : node.properties) {
                if (property.first.size() == name.size() && property.first == name) {
                    named = true;
                    break;
                }
            }
            if (named) continue;
            if (refuse_all) return pointer(path) + ": unexpected property \"" + name + "\"";
            Path step{path, &name, 0};
            if (auto fault = check(*node.additional, member, &step)) return fault;
        }
        return std::nullopt;
    }

    const std::vector<Node>& nodes_;
};

}  // namespace

Result<JsonSchema> JsonSchema::compile(const ordered_json& schema) {
    auto tree = std::make_shared<Tree>();
    Compiler compiler(tree->nodes);
    auto root = compiler.compile(schema, "");
    if (!root) return err(std::move(root).error());
    return JsonSchema(std::move(tree));
}

std::optional<std::string> JsonSchema::validate(const ordered_json& instance) const {
    return Validator(tree_->nodes).check(0, instance, nullptr);
}

}  // namespace design_mcp
