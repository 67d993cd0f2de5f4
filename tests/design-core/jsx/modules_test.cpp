// Modules: resolution, imports and exports, cycles, the registry fallback, CSS collection and the project
// questions, over small projects written to a temporary folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "design-core/jsx/interp.h"

namespace design_core::jsx {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

// Writes a small project to disk and owns the host and interpreter that read it. The destructor
// deletes the folder, so each folder must belong to exactly one object; the unique_ptr members
// rule out copies.
class Project {
public:
    explicit Project(const std::map<std::string, std::string>& files) {
        // The process id keeps test processes running side by side apart, and the counter keeps
        // projects within one process apart. The registry folder lies inside the project, so a
        // test adds a registry entry by naming a file registry/..., and it exists even when no
        // test file goes there.
        static int counter = 0;
        dir_ = fs::temp_directory_path() / ("jsx-modules-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(dir_ / "registry");
        for (const auto& [path, text] : files) write(path, text);
        host_ = std::make_unique<DirHost>(dir_, dir_ / "registry");
        interp_ = std::make_unique<Interp>(*host_, dir_.string());
    }
    // The interpreter goes before the files it reads. The error_code overload keeps remove_all
    // from throwing out of a destructor.
    ~Project() {
        interp_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    void write(const std::string& path, const std::string& text) {
        fs::create_directories((dir_ / path).parent_path());
        // The temporary stream is flushed and closed at the end of the statement, so the file can
        // be read at once. Binary mode keeps line ends as given.
        std::ofstream(dir_ / path, std::ios::binary) << text;
    }
    std::string path(const std::string& relative) const { return (dir_ / relative).string(); }
    Interp& interp() { return *interp_; }
    DirHost& host() { return *host_; }

    // The entry's last expression statement, as JSON.
    std::string run(const std::string& entry) {
        auto m = interp_->load_module(path(entry));
        EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error());
        return to_json(interp_->last_value);
    }
    // Cuts off the temporary folder and the slash after it, so expected values stay the same from
    // run to run. This holds only for results inside the project. The importing file named by from
    // need not exist.
    std::optional<std::string> resolved(const std::string& spec, const std::string& from) {
        auto r = interp_->resolve_file(spec, path(from));
        if (!r) return std::nullopt;
        return r->substr(dir_.string().size() + 1);
    }

private:
    fs::path dir_;
    std::unique_ptr<DirHost> host_;
    // Declared after host_ because it is built on *host_ and must be destroyed first.
    std::unique_ptr<Interp> interp_;
};

// Button and Card exist both as a file and as a folder with an index, and the file wins; Panel has
// only the index. The prefix @/ finds a file under src and ~/ one under app. A bare package name
// resolves to nothing, which leaves the import to the fallbacks.
TEST(JsxModules, ResolutionPrefersFilesThenIndexes) {
    Project both({{"Button.tsx", ""}, {"Button/index.tsx", ""}, {"Card.mjs", ""}, {"Card/index.js", ""},
                  {"Panel/index.jsx", ""}, {"src/lib/a.ts", ""}, {"app/b.ts", ""}, {"x.d/index.ts", ""}});
    EXPECT_EQ(both.resolved("./Button", "main.tsx"), "Button.tsx");
    EXPECT_EQ(both.resolved("./Card", "main.tsx"), "Card.mjs");
    EXPECT_EQ(both.resolved("./Panel", "main.tsx"), "Panel/index.jsx");
    EXPECT_EQ(both.resolved("@/lib/a", "main.tsx"), "src/lib/a.ts");
    EXPECT_EQ(both.resolved("~/b", "main.tsx"), "app/b.ts");
    EXPECT_EQ(both.resolved("./x.d", "main.tsx"), "x.d/index.ts");
    // No folder named sub exists, so the .. must be worked out on the path's text and not by
    // walking the disk.
    EXPECT_EQ(both.resolved("./sub/../Button", "main.tsx"), "Button.tsx");
    EXPECT_EQ(both.resolved("react", "main.tsx"), std::nullopt);
    EXPECT_EQ(both.resolved("", "main.tsx"), std::nullopt);
}

TEST(JsxModules, ImportsExportsAndCycles) {
    struct Case {
        std::map<std::string, std::string> files;
        const char* json;
    } cases[] = {
        // A JSON file loads as itself and fails to parse: its import is a package's.
        {{{"main.tsx", "import data from './data.json'; import { Thing, helper } from './data.json';"
                       "[typeof data, typeof Thing, typeof helper]"},
          {"data.json", "{\"a\": 1}"}},
         "[\"function\",\"function\",\"function\"]"},
        // One module shared by two importers: its top level runs once.
        {{{"main.tsx", "import { count } from './a'; import { same } from './b'; [count.n, same === count]"},
          {"a.ts", "export const count = { n: 0 }; count.n = count.n + 1;"},
          {"b.ts", "import { count } from './a'; count.n = count.n + 10; export const same = count;"}},
         "[11,true]"},
        // A cycle: imports run in the first pass, before any export of the importing module.
        {{{"main.tsx", "export const early = 1; import { seen } from './b'; seen"},
          {"b.ts", "import { early } from './main'; export const seen = [early];"}},
         "[null]"},
        {{{"main.tsx", "import d, { x } from './m'; [d, x]"},
          {"m.ts", "export default 1; export default 2; export const x = 1; const y = 3; export { y as x };"}},
         "[2,3]"},
        {{{"main.tsx", "import App from './app'; import D, { default as named } from './re'; [App, D, named]"},
          {"app.ts", "const App = 'app'; export { App as default };"},
          {"re.ts", "export { default } from './app';"}},
         "[\"app\",null,null]"},
        {{{"main.tsx", "import * as all from './star'; import * as m from './m'; [Object.keys, all.x, all.default, m.default]"},
          {"star.ts", "export * from './m';"},
          {"m.ts", "export const x = 1; export default 'd';"}},
         "[null,1,null,\"d\"]"},
        {{{"main.tsx", "import C from './cjs'; import E, { a } from './exp'; [C, E, a]"},
          {"cjs.js", "function Comp() {} module.exports = 'comp';"},
          {"exp.js", "exports.a = 1;"}},
         "[\"comp\",{\"a\":1},null]"},
        {{{"main.tsx", "import * as ns from './empty'; ns"}, {"empty.ts", ""}}, "{}"},
        {{{"main.tsx", "import { Missing, lower } from './nothing'; [typeof Missing, typeof lower]"}},
         "[\"function\",\"function\"]"},
        {{{"main.tsx", "import logo from './logo.svg'; import gone from './gone.png'; [logo.endsWith, gone]"},
          {"logo.svg", "<svg/>"}},
         "[null,\"./gone.png\"]"},
    };
    for (auto& c : cases) {
        Project p(c.files);
        // The map is sorted by name, so the text shown on failure is that of the alphabetically
        // first file, which need not be main.tsx.
        EXPECT_EQ(p.run("main.tsx"), c.json) << c.files.begin()->second;
    }
}

// The project has no components or lib folder, so these imports are answered from the registry by
// their last path part. Button_v2 has no file there either and becomes a function, like an import
// from a package.
TEST(JsxModules, RegistryFallback) {
    Project p({{"main.tsx", "import { Button } from '@/components/ui/button'; import { cn } from '@/lib/utils';"
                            "import { B2 } from '@/components/ui/Button_v2'; [Button, cn, typeof B2]"},
               {"registry/button.tsx", "export const Button = 'registry button';"},
               {"registry/utils.tsx", "export const cn = 'registry cn';"}});
    EXPECT_EQ(p.run("main.tsx"), "[\"registry button\",\"registry cn\",\"function\"]");
    // Registry modules are kept under a made-up path, not their place on disk, so code that looks
    // them up must use this key.
    EXPECT_TRUE(p.interp().modules.count("/__shadcn__/button.tsx"));
}

// Lowercase names are passed over, and so is Exported, which is an export and not a mere
// candidate. last_element takes the section because it stands as a statement of its own; the div
// is only a variable's value.
TEST(JsxModules, ComponentCandidatesAndElements) {
    Project p(Files{{"main.tsx", "function Card() {} function helper() {} const Box = () => 1; const lower = () => 2;"
                            "export function Exported() {} const El = <div/>; <section/>;"}});
    auto m = p.interp().load_module(p.path("main.tsx"));
    ASSERT_TRUE(m.ok());
    EXPECT_EQ(m.value()->components.size(), 3u);  // Card, Box, El
    ASSERT_TRUE(m.value()->last_element.has_value());
    EXPECT_EQ(m.value()->last_element->as_element().tag, "section");
}

// An entry that cannot be read or parsed fails the load, whereas a missing import is merely
// replaced. The second load also shows that one failure leaves the interpreter usable.
TEST(JsxModules, Failures) {
    Project p(Files{{"bad.tsx", "}}} )))"}});
    auto bad = p.interp().load_module(p.path("bad.tsx"));
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), p.path("bad.tsx") + ": syntax error at line 1, column 1");
    auto missing = p.interp().load_module(p.path("none.tsx"));
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), "cannot read " + p.path("none.tsx"));
}

TEST(JsxModules, CssChainsAreInlinedToTheirDepth) {
    std::map<std::string, std::string> files{{"main.tsx", "import './c0.css';"}};
    for (int i = 0; i < 11; ++i)
        files["c" + std::to_string(i) + ".css"] = "@import \"./c" + std::to_string(i + 1) + ".css\";\n.c" + std::to_string(i) + " {}\n";
    files["pkg.css"] = "@import \"tailwindcss\";\n@import url('./missing.css');\n";
    Project p(files);
    p.run("main.tsx");
    ASSERT_EQ(p.interp().css.size(), 1u);
    const std::string& text = p.interp().css[0].text;
    EXPECT_NE(text.find(".c9 {}"), std::string::npos);
    EXPECT_NE(text.find("@import \"./c10.css\";"), std::string::npos);
    EXPECT_EQ(text.find(".c10 {}"), std::string::npos);
    EXPECT_FALSE(p.interp().css[0].tailwind);
    p.interp().add_css(p.path("pkg.css"), *p.host().read(p.path("pkg.css")));
    EXPECT_TRUE(p.interp().css[1].tailwind);
    EXPECT_NE(p.interp().css[1].text.find("@import url('./missing.css');"), std::string::npos);
}

// A stylesheet importing itself ten times would read 10^9 files by depth nine: the file bound stops it.
TEST(JsxModules, CssFanOutIsBounded) {
    std::string self;
    for (int i = 0; i < 10; ++i) self += "@import './self.css';\n";
    Project p(Files{{"self.css", self}});
    p.interp().add_css(p.path("self.css"), self);
    EXPECT_LE(p.host().reads(), 256u);
    // The limit is 16 MiB plus some slack: self is 220 bytes, so 300 copies add 66,000. At that
    // size 256 files come to about 56 KB, so the file bound is met long before the text bound.
    EXPECT_LE(p.interp().css[0].text.size(), (16u << 20) + self.size() * 300);
}

// A leading ^, ~, v or = is skipped before the major version is read, so ^3.4.1 and =3 both count
// as three, while latest does not. Without a package.json, or with one that is not JSON, the
// presence of a tailwind.config file decides.
TEST(JsxModules, TailwindVersionThree) {
    struct Case {
        std::map<std::string, std::string> files;
        bool v3;
    } cases[] = {
        {{{"package.json", R"({"dependencies": {"tailwindcss": "^3.4.1"}})"}}, true},
        {{{"package.json", R"({"devDependencies": {"tailwindcss": "~3"}})"}}, true},
        {{{"package.json", R"({"dependencies": {"tailwindcss": "v3.0.0"}})"}}, true},
        {{{"package.json", R"({"dependencies": {"tailwindcss": "=3"}})"}}, true},
        {{{"package.json", R"({"dependencies": {"tailwindcss": "latest"}})"}}, false},
        {{{"package.json", R"({"dependencies": {"tailwindcss": "4.0.0"}})"}}, false},
        {{{"package.json", R"({"dependencies": {"tailwindcss": ""}})"}, {"tailwind.config.js", ""}}, false},
        {{{"tailwind.config.js", ""}}, true},
        {{{"package.json", "not json"}, {"tailwind.config.mjs", ""}}, true},
        {{{"package.json", R"({"dependencies": {"react": "19"}})"}}, false},
    };
    for (auto& c : cases) {
        Project p(c.files);
        EXPECT_EQ(p.interp().project_uses_tailwind_v3(), c.v3) << c.files.begin()->second;
    }
}

// Only a path with a single leading slash is looked up under public; anything else comes back
// unchanged, including //cdn, which names another host. secret.txt is really written, so that row
// shows the path is turned down for where it leads and not because the file is absent.
TEST(JsxModules, PublicAssetsStayInThePublicFolder) {
    Project p({{"public/logo.svg", "<svg/>"}, {"secret.txt", "x"}});
    EXPECT_EQ(p.interp().public_asset("/logo.svg"), p.path("public/logo.svg"));
    EXPECT_EQ(p.interp().public_asset("//cdn/x.svg"), "//cdn/x.svg");
    EXPECT_EQ(p.interp().public_asset("logo.svg"), "logo.svg");
    EXPECT_EQ(p.interp().public_asset("/../secret.txt"), "/../secret.txt");
    EXPECT_EQ(p.interp().public_asset("/../../etc/passwd"), "/../../etc/passwd");
}

// A chain of 5,000 imports ends at the module bound (or, on a small stack, the stack's reserve): the rest
// are answered as packages.
TEST(JsxModules, LongImportChainsEndAtTheModuleBound) {
    std::map<std::string, std::string> files;
    // Each module imports the next before it exports, so loading nests one level deeper per file.
    // The lower count of 100 is loose because a small native stack may end the chain well before
    // 2,000 modules.
    for (int i = 0; i < 5000; ++i)
        files["m" + std::to_string(i) + ".ts"] = "import { v } from './m" + std::to_string(i + 1) + "'; export const w = 1;";
    Project p(files);
    p.interp().load_module(p.path("m0.ts"));
    EXPECT_LE(p.interp().modules.size(), 2000u);
    EXPECT_GE(p.interp().modules.size(), 100u);
}

}  // namespace
}  // namespace design_core::jsx
