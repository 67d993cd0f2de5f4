#pragma once
// The two rule collections of an imported page's cascade: the browser user-agent sheet (whole-page
// imports only) and the page's own sheets, from its `style` and `link` elements in document order, with
// the Tailwind CSS output, when the page loads that compiler, as the last of them.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/result.h"
#include "design-core/import/dom.h"
#include "design-core/import/sheet_source.h"
#include "design-core/stylesheet/stylesheet.h"
#include "design-core/tailwind/tailwind.h"

namespace design_core::import {

// The user-agent sheet of whole-page imports.
extern const std::string_view UA_SHEET;

// The host that serves the Tailwind CSS version 3 play CDN script; a page loading a script from it is
// compiled in version 3 mode.
inline constexpr std::string_view DEFAULT_TAILWIND_V3_HOST = "cdn.tailwindcss.com";

// The compiler as `tailwind_css` calls it: mode, class attribute values, text/tailwindcss style texts
// and page scripts in; the CSS or an error text out.
using TailwindCompiler = std::function<Result<std::string, std::string>(
    tailwind::Mode mode, const std::vector<std::string>& class_values, const std::vector<std::string>& styles,
    const std::vector<std::string>& scripts)>;

struct TailwindSettings {
    std::string v3_host = std::string(DEFAULT_TAILWIND_V3_HOST);
    TailwindCompiler compile;  // empty: `tailwind::generate`
};

// When a script `src` names the Tailwind browser build ("tailwindcss/browser", version 4) or the version 3
// play CDN host (the first that names either decides), compiles the page's class attributes, Tailwind
// style texts and Tailwind configuration scripts once and appends the output (empty on a compiler error)
// to `sources` as a style without media. Otherwise changes nothing.
void tailwind_css(const Dom& dom, const std::vector<std::string>& script_srcs,
                  const std::vector<std::string>& scripts, const std::vector<std::string>& tailwind_styles,
                  std::vector<SheetSource>& sources, const TailwindSettings& settings = {});

// The finished user-agent collection: the user-agent sheet for a whole-page import, no rules otherwise.
Stylesheets ua_sheets(const MediaEnv& env, bool page_import);

// The finished page collection: every source whose media matches `env`, in order; linked sheets come
// through `loader`, relative to `base` (the page's own address, empty when unknown), within the budget
// the collection keeps for imported sheets.
Stylesheets page_sheets(const std::vector<SheetSource>& sources, const MediaEnv& env, Loader& loader,
                        std::string_view base = {});

}  // namespace design_core::import
