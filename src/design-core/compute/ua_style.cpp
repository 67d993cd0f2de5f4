#include "design-core/compute/ua_style.h"

#include <array>
#include <atomic>
#include <string>
#include <unordered_map>

namespace design_core {

namespace {

std::atomic<std::size_t> builds{0};

struct TagHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

using Table = std::unordered_map<std::string, Style, TagHash, std::equal_to<>>;

Table build_table() {
    builds.fetch_add(1, std::memory_order_relaxed);
    Table table;
    auto row = [&](std::string_view declarations, std::initializer_list<std::string_view> tags) {
        Style style = Style::parse(declarations);
        for (std::string_view tag : tags) table.insert_or_assign(std::string(tag), style);
    };
    const std::string mono(UA_MONOSPACE);
    row("display: block",
        {"div",    "p",      "h1",   "h2",     "h3",   "h4",      "h5",    "h6",         "section", "header",
         "footer", "nav",    "main", "aside",  "article", "ul",   "ol",    "li",         "form",    "figure",
         "figcaption", "blockquote", "address", "dl", "dt", "dd", "fieldset", "table", "body", "html",
         "img",    "svg",    "video", "canvas", "picture", "pre", "hr"});
    row("display: inline-block; background-color: transparent", {"input", "select", "textarea"});
    row("display: inline-block; background-color: transparent; text-align: center", {"button"});
    row("display: inline; font-weight: 700", {"b", "strong"});
    row("display: inline; font-style: italic", {"i", "em"});
    row("display: inline; font-size: 80%", {"small"});
    row("display: inline; " + mono, {"code", "kbd", "samp"});
    row("display: block; white-space: pre; " + mono, {"pre"});
    row("display: block; height: 0; border-top-width: 1px", {"hr"});
    return table;
}

// An open-addressing index over the table's tags, probed from a hash of the tag's length and its
// first and last characters: a lookup compares one or two short strings and hashes nothing else.
class TagIndex {
  public:
    explicit TagIndex(const Table& table) {
        for (const auto& [tag, style] : table) {
            std::size_t i = home(tag);
            while (slots_[i].style) i = (i + 1) % SLOTS;
            slots_[i] = Slot{tag, &style};
        }
    }

    const Style* find(std::string_view tag) const {
        if (tag.empty()) return nullptr;
        for (std::size_t i = home(tag);; i = (i + 1) % SLOTS) {
            const Slot& slot = slots_[i];
            if (!slot.style) return nullptr;
            if (slot.tag == tag) return slot.style;
        }
    }

  private:
    static constexpr std::size_t SLOTS = 256;  // at least four times the tags, so that runs stay short
    struct Slot {
        std::string_view tag;
        const Style* style = nullptr;
    };

    static std::size_t home(std::string_view tag) {
        auto first = static_cast<unsigned char>(tag.front());
        auto last = static_cast<unsigned char>(tag.back());
        return (first * 31u + last * 7u + static_cast<unsigned>(tag.size()) * 17u) % SLOTS;
    }

    std::array<Slot, SLOTS> slots_{};
};

struct Indexed {
    Table table;
    TagIndex index;

    Indexed() : table(build_table()), index(table) {}
};

// Never destroyed: a background import still running while the process exits reads it.
const Indexed& indexed() {
    static const Indexed* const t = new Indexed();
    return *t;
}

const Table& table() { return indexed().table; }

}  // namespace

const Style& ua_inline() {
    static const Style* const style = new Style(Style::parse("display: inline"));
    return *style;
}

const Style& ua_style(std::string_view tag) {
    const Style* style = indexed().index.find(tag);
    return style ? *style : ua_inline();
}

std::size_t ua_tag_count() { return table().size(); }

std::size_t ua_table_builds() { return builds.load(std::memory_order_relaxed); }

}  // namespace design_core
