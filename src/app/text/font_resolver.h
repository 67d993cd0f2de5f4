#pragma once
// CSS font-family lists to font descriptions the text system can load. Three kinds of family: the
// installed ones, the web fonts of the open document, and the metric-compatible substitutes Linux ships
// for the CSS generic families and common Windows and Mac families (Liberation, Nimbus, TeX Gyre,
// Carlito and their kin). Also caches the line gap and x-height per em of each family asked about.
// One per editor, used on the UI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/text/font_metrics.h"
#include "app/text/fontconfig.h"
#include "app/text/text_system.h"
#include "app/text/web_font.h"
#include "design-core/base/shared.h"
#include "design-core/compute/text_extras.h"
#include "design-core/css/font.h"

namespace olvik {

using SharedString = design_core::Shared<std::string>;

class FontResolver {
  public:
    // Fontconfig's best match for a name, and the per-em metrics of an installed family: the real ones
    // by default, injectable so that tests do not depend on the machine's fonts.
    using Matcher = std::function<std::optional<fontconfig::Match>(std::string_view)>;
    using MetricsReader = std::function<std::optional<text::EmMetrics>(std::string_view)>;
    // Whether the text system can shape with an installed family's face at a weight and style.
    using Loadable = std::function<bool(std::string_view, float, bool)>;

    FontResolver();
    // Injected services; without `loadable` every installed family counts as loadable.
    FontResolver(Matcher matcher, MetricsReader metrics, Loadable loadable = {});

    // Replaces the installed names (a later name wins over an earlier one that lower-cases alike) and
    // forgets the resolved fonts.
    void set_installed(std::vector<std::string> names);
    // Makes the font's CSS family resolve to its own name and adds the font to the family's faces
    // (one per `@font-face` rule, in rule order; the same face added again keeps its place); forgets
    // the resolved fonts.
    void add_web_font(const WebFont& font);
    // Forgets the document's web fonts, the resolved fonts, the line gaps and the x-heights.
    void reset_document();

    // The name to ask the text system for: a web font, an installed family (any case), its Windows or
    // Mac twin, or an installed substitute.
    std::optional<SharedString> installed_family(std::string_view name);
    // An installed substitute for a name (compared byte for byte: the generic families are lower case).
    std::optional<SharedString> linux_family(std::string_view name);
    // The first family of the list that resolves to a family the text system can load (at weight 400,
    // normal style), else the serif substitute, else "Times" when installed, else ".SystemUIFont".
    // Looks at no more than the first 64 names.
    SharedString family_name(std::span<const std::string> families);
    // The description of the list's first family that resolves and loads at the weight and style, with
    // the families after it that do as its fallbacks, in list order and each once (CSS Fonts 4 §5: a
    // character the first face lacks takes the next family in the list that has it).
    text::FontDescription font_with(const design_core::Shared<design_core::FontFamily>& families,
                                    std::uint16_t weight, bool italic,
                                    const design_core::Shared<design_core::FontFeatures>& features);
    float line_gap_per_em(std::string_view family);

    // The family's per-em metrics from its font file (not cached here).
    std::optional<text::EmMetrics> em_metrics(std::string_view family) const { return metrics_(family); }
    // The x-heights the text shaper reads and fills, per family.
    std::optional<float> x_height_per_em(std::string_view family) const;
    void set_x_height_per_em(std::string_view family, float x_height);

    // The web font whose own family name this is, if the document brought one.
    const WebFont* web_font(std::string_view name) const;
    // The faces the document brought for a CSS family (any case), in rule order; none for a family
    // that is not a web font.
    std::span<const WebFont> web_faces(std::string_view family) const;
    const std::vector<std::string>& installed() const { return installed_; }

    // Lists longer than this are read only this far: no page names more families, and every name may
    // cost a Fontconfig match.
    static constexpr std::size_t kMaxFamilies = 64;

  private:
    struct Key {
        design_core::Shared<design_core::FontFamily> families;
        design_core::Shared<design_core::FontFeatures> features;
        std::uint16_t weight = 400;
        bool italic = false;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct KeyEqual {
        bool operator()(const Key& a, const Key& b) const;
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <typename V>
    using NameMap = std::unordered_map<std::string, V, NameHash, std::equal_to<>>;

    // The list's first family that resolves and loads, and its place in the list (the list's length
    // when none does and the name is a last resort).
    std::pair<SharedString, std::size_t> choose(std::span<const std::string> families, float weight,
                                                bool italic);
    std::optional<SharedString> loadable_family(std::string_view name, float weight, bool italic);
    std::optional<SharedString> installed_as(std::string_view lower_name) const;
    std::optional<SharedString> generic(std::string_view generic_name, std::string_view model);
    std::optional<SharedString> from_fontconfig(std::string_view generic_name);
    std::optional<SharedString> substitute(std::string_view name);

    Matcher matcher_;
    MetricsReader metrics_;
    Loadable loadable_;
    std::vector<std::string> installed_;
    NameMap<SharedString> installed_map_;
    std::unordered_map<Key, text::FontDescription, KeyHash, KeyEqual> resolved_;
    NameMap<float> line_gaps_;
    NameMap<float> x_heights_;
    NameMap<SharedString> web_aliases_;
    NameMap<WebFont> web_fonts_;
    NameMap<std::vector<WebFont>> web_families_;  // by lower-case CSS family
};

// The installed family names as the text system lists them, plus those of "Times", "Courier",
// "Geneva", "Monaco" and "Lucida Grande" that it resolves to a face of exactly that family.
std::vector<std::string> installed_font_names(text::TextSystem& text_system);

// The Unicode lower-case form of a name (locale-independent).
std::string unicode_lower(std::string_view text);

}  // namespace olvik
