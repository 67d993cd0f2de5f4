// Library components as static HTML: links, images, slots, animated elements, icons, named components and
// Radix primitives in their closed state.

#include <gtest/gtest.h>

#include <filesystem>

#include "design-core/jsx/components.h"
#include "design-core/jsx/page.h"

namespace design_core::jsx {
namespace {

namespace fs = std::filesystem;

// Converts one module given as text and returns what lies between the body tags of its page. A
// failed conversion comes back as "error: " and the message, so it shows up as an ordinary
// mismatch in the comparing test, with the reason in its output.
std::string body_of(const std::string& source) {
    // The temporary folder stands in as the project, which is enough because the sources here
    // import packages and no project files. The second argument, the registry, is left out; the
    // third is the icon folder in the test data.
    DirHost host(fs::temp_directory_path(), std::nullopt, fs::path(OLVIK_TEST_DATA) / ".." / "jsx" / "data" / "icons");
    // The second argument is the path of the source, absent here because the text never was a
    // file.
    auto page = jsx_to_html(source, std::nullopt, host);
    if (!page) return "error: " + page.error();
    // Relies on the page writing its body tag without attributes; the 6 below is the length of
    // "<body>".
    size_t start = page->find("<body>");
    // Searched from the end, so that the same text inside the content would not cut the body
    // short.
    size_t end = page->rfind("</body>");
    return page->substr(start + 6, end - start - 6);
}

// Each row renders a whole module and compares the body exactly, so attribute order, spacing and
// dropped props all count. Some rows pin choices that are easy to miss: a motion element shows its
// animate state, where the keyframes [0.8, 1] end as scale(1) and x: 20 becomes translateX(20px),
// while initial, transition and whileHover leave no trace. A Slot merges its props into a single
// child ("a b") but adds nothing around two. An unknown component becomes a div if it has a
// className, and otherwise just its children.
TEST(JsxComponents, Render) {
    struct Case {
        // A complete module with its own imports, because the import decides how a component is
        // treated: a Trigger from a Radix package becomes a button with a closed state.
        const char* source;
        const char* body;
    } cases[] = {
        {"import Link from 'next/link'; export default () => <Link href={{pathname: '/docs'}} prefetch>Docs</Link>;",
         "<a href=\"/docs\">Docs</a>"},
        {"import { Link } from 'react-router-dom'; export default () => <Link to=\"/x\" replace>X</Link>;",
         "<a href=\"/x\">X</a>"},
        {"import Image from 'next/image'; export default () => <Image src=\"/a.png\" alt=\"\" fill priority "
         "style={{width: '50%', color: 'red'}}/>;",
         "<img src=\"/a.png\" alt=\"\" style=\"position: absolute; inset: 0; height: 100%; width: 50%; color: red\">"},
        {"import { Slot } from '@radix-ui/react-slot'; export default () => <Slot className=\"a\" id=\"s\">"
         "<button className=\"b\">Go</button></Slot>;",
         "<button class=\"a b\" id=\"s\">Go</button>"},
        {"import { Slot } from '@radix-ui/react-slot'; export default () => <Slot className=\"a\"><i>1</i><b>2</b></Slot>;",
         "<i>1</i><b>2</b>"},
        {"import { motion } from 'framer-motion'; export default () => <motion.div initial={{opacity: 0}} "
         "animate={{opacity: 1, x: 20, scale: [0.8, 1], transition: {duration: 1}}} whileHover={{scale: 2}}>m</motion.div>;",
         "<div style=\"opacity: 1; transform: translateX(20px) scale(1)\">m</div>"},
        {"import { AnimatePresence } from 'motion/react'; export default () => <AnimatePresence><p>k</p></AnimatePresence>;",
         "<p>k</p>"},
        {"import { Card } from 'ui-kit'; export default () => <main><Card className=\"c\" title=\"t\">in</Card><Card>bare</Card></main>;",
         "<main><div class=\"c\">in</div>bare</main>"},
        {"import * as Dialog from '@radix-ui/react-dialog'; import { Dialog as D } from 'radix-ui';"
         "export default () => <D.Root><D.Trigger className=\"t\" onClick={() => 1}>Open</D.Trigger>"
         "<D.Portal><D.Content>secret</D.Content></D.Portal></D.Root>;",
         "<div><button class=\"t\" data-state=\"closed\">Open</button></div>"},
        {"import { Switch, Separator, Tabs, Avatar, Label } from 'radix-ui'; export default () => <>"
         "<Switch.Root defaultChecked><Switch.Thumb/></Switch.Root><Separator.Root orientation=\"vertical\"/>"
         "<Tabs.Root data-x=\"1\"/><Avatar.Root><Avatar.Image src=\"a\"/><Avatar.Fallback>AB</Avatar.Fallback>"
         "</Avatar.Root><Label.Root htmlFor=\"f\">L</Label.Root></>;",
         "<button role=\"switch\" data-state=\"checked\"><span data-state=\"unchecked\"></span></button>"
         "<div data-orientation=\"vertical\"></div><div data-x=\"1\" data-orientation=\"horizontal\"></div>"
         "<div><span>AB</span></div><label for=\"f\">L</label>"},
        {"import * as Dialog from '@radix-ui/react-dialog'; import { Trigger } from '@radix-ui/react-popover';"
         "export default () => <Dialog.Root><Dialog.Trigger>Open</Dialog.Trigger><Dialog.Portal>"
         "<Dialog.Content>hidden</Dialog.Content></Dialog.Portal><Trigger>P</Trigger></Dialog.Root>;",
         "<div><button data-state=\"closed\">Open</button><button data-state=\"closed\">P</button></div>"},
        {"import { DropdownMenu } from 'radix-ui'; export default () => <DropdownMenu.Root>"
         "<DropdownMenu.Trigger asChild><a className=\"x\">Menu</a></DropdownMenu.Trigger></DropdownMenu.Root>;",
         "<div><a class=\"x\">Menu</a></div>"},
        {"import { ArrowRightIcon } from 'lucide-react'; export default () => <ArrowRightIcon size={16} "
         "className=\"ml-2\" strokeWidth={1.5} aria-hidden onClick={() => 1}/>;",
         "<svg viewBox=\"0 0 24 24\" xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\" fill=\"none\" "
         "stroke=\"currentColor\" stroke-width=\"1.5\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
         "class=\"lucide lucide-arrow-right ml-2\" aria-hidden=\"true\"><path d=\"M5 12h14\" />"
         "<path d=\"m12 5 7 7-7 7\" /></svg>"},
        // Without any icon source from the host: lucide's set is embedded, hidden from assistive technology
        // unless named.
        {"import { Minus } from 'lucide-react'; export default () => <div><Minus/><Minus aria-label=\"less\"/></div>;",
         "<div><svg viewBox=\"0 0 24 24\" xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
         "fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
         "class=\"lucide lucide-minus\" aria-hidden=\"true\"><path d=\"M5 12h14\" /></svg>"
         "<svg viewBox=\"0 0 24 24\" xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
         "fill=\"none\" stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
         "class=\"lucide lucide-minus\" aria-label=\"less\"><path d=\"M5 12h14\" /></svg></div>"},
        {"import { Beer } from 'react-icons/fa'; export default () => <Beer/>;",
         "<svg viewBox=\"0 0 24 24\" xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
         "class=\"react-icons react-icons-beer\"></svg>"},
    };
    // The rows have no names, so the source is printed to tell which one failed. EXPECT rather
    // than ASSERT lets the remaining rows run.
    for (const auto& c : cases) EXPECT_EQ(body_of(c.source), c.body) << c.source;
}

// Checks the class attribute alone, not the drawing. Four spellings of one icon (Home, House,
// LucideHome, HomeIcon) must give the same list, with the caller's own class after it.
TEST(JsxComponents, LucideIconsCarryTheClassesOfTheirNameAndAliases) {
    struct Case {
        // Used twice in the generated module, as the imported name and as the tag.
        const char* component;
        const char* classes;
    };
    // As lucide-react 1.87 writes them: the icon's own name, then its aliases, whichever name was imported.
    const Case cases[] = {
        {"Home", "lucide lucide-house lucide-home"},
        {"House", "lucide lucide-house lucide-home"},
        {"LucideHome", "lucide lucide-house lucide-home"},
        {"HomeIcon", "lucide lucide-house lucide-home"},
        {"CheckCircle", "lucide lucide-circle-check-big lucide-check-circle"},
        {"Minus", "lucide lucide-minus"},
    };
    for (const Case& c : cases) {
        // For Minus this builds: import { Minus } from 'lucide-react'; export default () => <Minus
        // className="w-4"/>;
        const std::string body = body_of(std::string("import { ") + c.component + " } from 'lucide-react'; export default () => <" +
                                         c.component + " className=\"w-4\"/>;");
        // The search text runs from the opening quote to the closing one, so a missing, extra or
        // reordered class fails, not just an absent one.
        EXPECT_NE(body.find(std::string("class=\"") + c.classes + " w-4\""), std::string::npos) << c.component << ": " << body;
    }
}

// Pins how a component name maps to a file name. A hyphen goes before a capital that follows a
// small letter and before a run of digits, which stays whole (ArrowUp01 gives arrow-up-01); a run
// of capitals is not split (XCircle gives xcircle). The affixes Icon and Lucide are dropped only
// when a name remains, so Icon stays icon, and Iconic stays iconic because a small letter follows
// the prefix.
TEST(JsxComponents, IconFileNames) {
    struct Case {
        const char* name;
        // The bare name, without folder or extension.
        const char* file;
    } cases[] = {
        {"ArrowRight", "arrow-right"}, {"ArrowRightIcon", "arrow-right"}, {"ArrowUp01", "arrow-up-01"},
        {"Building2", "building-2"},   {"LucideHeart", "heart"},          {"Lucide", "lucide"},
        {"IconBrandX", "brand-x"},     {"Iconic", "iconic"},              {"Icon", "icon"},
        {"HTMLIcon", "html"},          {"XCircle", "xcircle"},
    };
    for (const auto& c : cases) EXPECT_EQ(icon_file_name(c.name), c.file) << c.name;
}

}  // namespace
}  // namespace design_core::jsx
