/*
 * Prepares the two rule collections that the cascade of an imported page reads, and adds generated
 * Tailwind CSS to the page's sources. `tailwind_css` appends to the same source list that
 * `page_sheets` later walks, so it has to run first for its output to take part. `page_sheets`
 * goes through the list in order, drops sources whose media does not fit the environment, and
 * hands the rest to one `Stylesheets` object. `ua_sheets` does not look at the sources at all: it
 * fills a separate collection from the constant sheet text. Both collections are closed with
 * `finish()` before they are returned.
 */
#include "design-core/import/sheets.h"

#include <optional>
#include <variant>

#include "design-core/stylesheet/prefetch.h"

namespace design_core::import {

// NOTE: The rules of a browser's default sheet (html.spec.whatwg.org §15 Rendering) that change what an
// imported design looks like, with Chromium's form-control values (its controls' face on Linux is the
// fixed interface font, Arial); the rest (quirks, ruby, dialogs,
// focus rings) has nothing to show in a design.
const std::string_view UA_SHEET = R"css(
html, address, blockquote, body, center, dialog, div, figure, figcaption, footer, form, header, hr, legend, listing,
main, p, plaintext, pre, search, xmp, article, aside, h1, h2, h3, h4, h5, h6, hgroup, nav, section, dir, dd, dl, dt,
menu, ol, ul, fieldset, details, summary, optgroup { display: block }
li { display: list-item }
head, script, style, template, title, meta, link, base, noscript, datalist, param, area { display: none }
[hidden]:not([hidden=until-found i]) { display: none }
body { margin: 8px }
p { margin-block: 1em }
blockquote, figure { margin-block: 1em; margin-inline: 40px }
address, i, em, cite, var, dfn { font-style: italic }
h1 { font-size: 2em; margin-block: 0.67em; font-weight: bold }
h2 { font-size: 1.5em; margin-block: 0.83em; font-weight: bold }
h3 { font-size: 1.17em; margin-block: 1em; font-weight: bold }
h4 { margin-block: 1.33em; font-weight: bold }
h5 { font-size: 0.83em; margin-block: 1.67em; font-weight: bold }
h6 { font-size: 0.67em; margin-block: 2.33em; font-weight: bold }
ul, menu, dir { list-style-type: disc; margin-block: 1em; padding-inline-start: 40px }
ol { list-style-type: decimal; margin-block: 1em; padding-inline-start: 40px }
:is(ul, ol, menu, dir) :is(ul, menu, dir) { list-style-type: circle }
:is(ul, ol, menu, dir) :is(ul, ol, menu, dir) :is(ul, menu, dir) { list-style-type: square }
:is(ul, ol, menu, dir) :is(ul, ol, menu, dir) { margin-block: 0 }
dl { margin-block: 1em }
:is(dir, dl, menu, ol, ul) dl { margin-block: 0 }
dd { margin-inline-start: 40px }
pre, xmp, plaintext, listing { font-family: monospace; white-space: pre; margin-block: 1em }
code, kbd, samp, tt { font-family: monospace }
b, strong { font-weight: bolder }
th { font-weight: bold }
small { font-size: smaller }
big { font-size: larger }
sub { vertical-align: sub; font-size: smaller }
sup { vertical-align: super; font-size: smaller }
s, strike, del { text-decoration: line-through }
u, ins { text-decoration: underline }
mark { background-color: #FFFF00; color: #000000 }
a:any-link { color: #0000EE; text-decoration: underline }
center { text-align: center }
[dir="rtl" i] { direction: rtl }
[dir="ltr" i] { direction: ltr }
hr { color: gray; border-style: inset; border-width: 1px; margin-block: 0.5em; margin-inline: auto; overflow: hidden }
fieldset { margin-inline: 2px; padding-block: 0.35em 0.625em; padding-inline: 0.75em; border: 2px groove #C0C0C0 }
legend { padding-inline: 2px }
table { display: table; border-collapse: separate; border-spacing: 2px; box-sizing: border-box }
caption { display: table-caption }
thead { display: table-header-group; vertical-align: middle }
tbody { display: table-row-group; vertical-align: middle }
tfoot { display: table-footer-group; vertical-align: middle }
tr { display: table-row; vertical-align: inherit }
td, th { display: table-cell; vertical-align: inherit }
col { display: table-column }
colgroup { display: table-column-group }
td, th { padding: 1px }
th { text-align: center }
caption { text-align: center }
input, textarea, select, button { margin: 0; font-size: 13.3333px; font-family: Arial; font-weight: 400;
  font-style: normal; line-height: normal; color: #000000; letter-spacing: normal; text-transform: none;
  text-align: start; display: inline-block }
input { padding-block: 1px; padding-inline: 2px; border: 2px inset #767676; background-color: #FFFFFF }
textarea { padding: 2px; border: 1px solid #767676; background-color: #FFFFFF; font-family: monospace;
  white-space: pre-wrap }
select { border: 1px solid #767676; border-radius: 0; background-color: #FFFFFF }
button, input[type=button], input[type=submit], input[type=reset] { padding-block: 1px; padding-inline: 6px;
  border: 2px outset #767676; background-color: #EFEFEF; text-align: center; box-sizing: border-box }
input[type=checkbox], input[type=radio] { margin: 3px 3px 3px 4px; padding: 0; border: 0; box-sizing: border-box }
input[type=hidden] { display: none }
::placeholder, ::-webkit-input-placeholder { color: #757575 }
img, svg, video, canvas, iframe { display: inline }
)css";

namespace {

// Scripts are tried in the order given and the first match decides, so a page that loads both
// builds is compiled in the mode of the earlier one. Within one `src` the version 4 test comes
// first. No match gives nullopt, which `tailwind_css` takes as "no Tailwind on this page".
std::optional<tailwind::Mode> tailwind_mode(const std::vector<std::string>& script_srcs,
                                            std::string_view v3_host) {
    for (const std::string& src : script_srcs) {
        if (src.find("tailwindcss/browser") != std::string::npos) return tailwind::Mode::v4;
        // Searching for an empty string succeeds at position 0, so without the emptiness test a
        // blank host setting would put any page with a script into version 3 mode.
        if (!v3_host.empty() && src.find(v3_host) != std::string::npos) return tailwind::Mode::v3;
    }
    return std::nullopt;
}

// A source without a media attribute applies everywhere. An attribute that is present but empty is
// still a value and goes to `media_matches`.
bool media_admits(const std::optional<std::string>& media, const MediaEnv& env) {
    return !media || media_matches(*media, env);
}

}  // namespace

void tailwind_css(const Dom& dom, const std::vector<std::string>& script_srcs,
                  const std::vector<std::string>& scripts, const std::vector<std::string>& tailwind_styles,
                  std::vector<SheetSource>& sources, const TailwindSettings& settings) {
    auto mode = tailwind_mode(script_srcs, settings.v3_host);
    if (!mode) return;
    // Whole attribute values: the compiler splits them into class names itself.
    std::vector<std::string> class_values;
    // One entry per element that has a class attribute, in node order. Repeated values are kept,
    // so two elements with class "p-4" give two entries.
    for (const DNode& node : dom.nodes()) {
        for (const auto& [name, value] : node.attrs) {
            if (name != "class") continue;
            class_values.push_back(value);
            // The first class attribute of a node is enough; the remaining attributes need no
            // look.
            break;
        }
    }
    // Scripts that mention the framework carry the page's configuration of it.
    std::vector<std::string> config_scripts;
    // The search is case-sensitive and covers the whole script text: a script that assigns
    // `tailwind.config` is passed on, one that has just "Tailwind" in a comment is not.
    for (const std::string& script : scripts) {
        if (script.find("tailwind") != std::string::npos) config_scripts.push_back(script);
    }
    // Calling an empty `std::function` throws, so the built-in generator has to be chosen before
    // the call. Both receive the same four arguments.
    auto css = settings.compile ? settings.compile(*mode, class_values, tailwind_styles, config_scripts)
                                : tailwind::generate(*mode, class_values, tailwind_styles, config_scripts);
    // On an error the message is dropped and an empty style is still appended, so the list grows
    // by one whenever a mode was found. With no media the entry passes `media_admits` in any
    // environment, and as the last source it follows the page's own sheets.
    sources.push_back(SheetSource{SheetSource::Style{std::nullopt, css.value_or(std::string())}});
}

Stylesheets ua_sheets(const MediaEnv& env, bool page_import) {
    Stylesheets ua;
    if (page_import) {
        // The sheet text has no imports, so `add` gets a loader that has nothing to fetch.
        NoLoader none;
        ua.add(UA_SHEET, env, none);
    }
    // Runs on both paths, so that a collection without rules is finished too.
    ua.finish();
    return ua;
}

Stylesheets page_sheets(const std::vector<SheetSource>& sources, const MediaEnv& env, Loader& loader,
                        std::string_view base) {
    Stylesheets sheets;
    // A loader that can is told every linked sheet first, so that slow ones load side by side.
    if (auto* prefetching = dynamic_cast<SheetPrefetch*>(&loader)) {
        std::vector<std::string> hrefs;
        for (const SheetSource& source : sources) {
            const auto* link = std::get_if<SheetSource::Link>(&source.source);
            // The same media test as in the loop below. The two have to agree, or sheets would be
            // fetched ahead that the loop then never asks for.
            if (link && media_admits(link->media, env)) hrefs.push_back(link->href);
        }
        // A single sheet has nothing to load side by side with, and the loop asks for it anyway.
        // The addresses go out as written, with the same `base` that `link` gets later.
        if (hrefs.size() > 1) prefetching->prefetch(hrefs, base);
    }
    // Rules enter the collection in source order, which decides between otherwise equal
    // declarations in the cascade, so this loop must not be reordered or split by kind.
    for (const SheetSource& source : sources) {
        if (const auto* style = std::get_if<SheetSource::Style>(&source.source)) {
            if (media_admits(style->media, env)) sheets.add(style->css, env, loader, base);
        } else {
            // `Link` is the one alternative left after the `Style` test, so this `get` finds what
            // it asks for.
            const auto& link = std::get<SheetSource::Link>(source.source);
            if (media_admits(link.media, env)) sheets.link(link.href, env, loader, base);
        }
    }
    sheets.finish();
    return sheets;
}

}  // namespace design_core::import
