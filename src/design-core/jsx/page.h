#pragma once
// A JSX/TSX component or project as one complete HTML page: the entry component rendered, with its Tailwind
// script, CSS and font links in the head.

#include <optional>
#include <string>
#include <string_view>

#include "design-core/base/result.h"
#include "design-core/import/sheets.h"
#include "design-core/jsx/host.h"
#include "design-core/jsx/value.h"

namespace design_core::jsx {

struct PageOptions {
    // The Tailwind version 3 play-CDN script; its host is the one the HTML import recognises.
    std::string tailwind_v3_script = "https://" + std::string(import::DEFAULT_TAILWIND_V3_HOST);
    std::string tailwind_v4_script = "https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4";
    std::string google_fonts = "https://fonts.googleapis.com";
};

// Evaluates the entry file (`path` absent for pasted text) and writes its page. Runs on a thread of its
// own with a 64 MiB stack and waits for it. Fails when the entry does not parse, with "no component to
// render was found", or with the line naming the bound that cut the run short ("the conversion stopped at
// the loop limit (100,000 iterations)").
Result<std::string, std::string> jsx_to_html(std::string source, std::optional<std::string> path, JsxHost& host,
                                             const PageOptions& options = {});

// Whether pasted text is component source rather than HTML.
bool looks_like_jsx(std::string_view text);

// The nearest ancestor directory of a file that holds a "package.json" entry.
std::optional<std::string> find_project_root(std::string_view file);

// The default theme for projects that use shadcn/ui classes without one of their own.
extern const std::string_view DEFAULT_THEME;

}  // namespace design_core::jsx
