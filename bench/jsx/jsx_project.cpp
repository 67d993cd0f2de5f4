// A generated project of 200 components in 40 files (props with defaults, lists through map, conditionals,
// style objects, useState and useMemo, lucide icons, cn through clsx and tailwind-merge) through jsx_to_html, against node running esbuild and React's renderToStaticMarkup on the same files in
// the same run. The parse and evaluation parts are measured on their own for the shares.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "design-core/jsx/interp.h"
#include "design-core/jsx/page.h"

namespace {

namespace fs = std::filesystem;
namespace jsx = design_core::jsx;

// 40 files of 5 components give C0 to C199, numbered in file order.
constexpr int FILES = 40;
constexpr int PER_FILE = 5;

std::string component(int file, int index) {
    // Numbers run on across files: file 3, index 2 is C17.
    std::string n = std::to_string(file * PER_FILE + index);
    // The last component of each file renders the five of the next file, so all 200 render.
    std::string next;
    // C4 renders C5 to C9, C9 renders C10 to C14, and so on. The last file adds nothing, which
    // ends the chain.
    if (file + 1 < FILES && index == PER_FILE - 1)
        for (int k = 0; k < PER_FILE; ++k) next += "<C" + std::to_string((file + 1) * PER_FILE + k) + " title=\"next\" />";
    // The class list holds deliberate conflicts for the merge to settle: p-2 against p-4 when
    // open, and text-sm against text-lg when the number is odd. The nested components sit outside
    // the open condition, so closing a card hides its list but not the rest of the chain.
    return "export function C" + n + "({ title = \"Card " + n + "\", items = [\"a\", \"b\", \"c\"], open = true }) {\n"
           "  const [count] = useState(" + n + ");\n"
           "  const label = useMemo(() => title.toUpperCase().padEnd(12, \".\"), [title]);\n"
           "  const rows = items.map((item, i) => <li key={item} style={{ opacity: i % 2 ? 0.5 : 1, marginTop: i * 2 }}>{item} {i}</li>);\n"
           "  return (\n"
           "    <section className={cn(\"card p-2 text-sm\", open && \"open p-4\", { \"text-lg\": count % 2 })} data-index={" + n + "}>\n"
           "      <h3 style={{ fontSize: 14, fontWeight: 600 }}><Check size={16} className=\"mr-1\" />{label} {items.join(\", \")}</h3>\n"
           "      {open && <ul>{rows}</ul>}\n"
           "      {items.length > 2 ? <p>many</p> : <p>few</p>}\n"
           "      " + next + "\n"
           "    </section>\n"
           "  );\n"
           "}\n";
}

// Writes the project to disk on construction and removes it on destruction. Both the in-process
// benchmarks and node read it, so both sides convert the same sources.
struct ProjectFiles {
    fs::path dir;
    std::string entry_source;
    ProjectFiles() {
        // The process id keeps two runs at the same time out of each other's directory.
        dir = fs::temp_directory_path() / ("jsx-project-bench-" + std::to_string(::getpid()));
        fs::create_directories(dir / "src");
        std::ofstream(dir / "package.json") << "{}";
        for (int f = 0; f < FILES; ++f) {
            std::string text = "import { useMemo, useState } from \"react\";\nimport { Check } from \"lucide-react\";\n"
                               "import { cn } from \"./cn\";\n";
            // These imports must name exactly the components that component() puts in the file's
            // last card. For file 0 the line reads import { C5, C6, C7, C8, C9 } from "./f1".
            if (f + 1 < FILES) {
                text += "import {";
                for (int k = 0; k < PER_FILE; ++k) text += (k ? ", C" : " C") + std::to_string((f + 1) * PER_FILE + k);
                text += " } from \"./f" + std::to_string(f + 1) + "\";\n";
            }
            for (int c = 0; c < PER_FILE; ++c) text += component(f, c);
            std::ofstream(dir / "src" / ("f" + std::to_string(f) + ".tsx")) << text;
        }
        std::ofstream(dir / "src" / "cn.ts") << "import { clsx } from \"clsx\";\nimport { twMerge } from \"tailwind-merge\";\n"
                                                "export function cn(...inputs) { return twMerge(clsx(inputs)); }\n";
        fs::create_directories(dir / "icons");
        // A link to the installed icon set avoids copying it. The call throws if the link cannot
        // be made, which ends the run before anything is measured.
        fs::create_symlink(fs::path(OLVIK_NODE_MODULES) / "lucide-static" / "icons", dir / "icons" / "lucide");
        // Each of the six rounds renders C0 to C4, and C4 brings in the other 195, so a page holds
        // 6 × 200 = 1,200 component renders. C2 gets a single item so that the "few" branch is
        // taken as well.
        entry_source = "import { C0, C1, C2, C3, C4 } from \"./f0\";\n"
                       "export default function App() {\n"
                       "  let all = [];\n"
                       "  for (let k = 0; k < 6; k++) all = [...all, <div key={k}><C0 /><C1 open={false} /><C2 items={[\"x\"]} /><C3 /><C4 /></div>];\n"
                       "  return <main>{all}</main>;\n"
                       "}\n";
        // The same text is kept in entry_source for the in-process benchmarks and written here for
        // node, which is given a path.
        std::ofstream(dir / "src" / "App.tsx") << entry_source;
    }
    ~ProjectFiles() {
        std::error_code ec;
        // remove_all deletes the icon link itself and does not follow it, so the installed icons
        // stay. The error code form keeps the destructor from throwing.
        fs::remove_all(dir, ec);
    }
    std::string entry() const { return (dir / "src" / "App.tsx").string(); }
    fs::path icons() const { return dir / "icons"; }
};

// Created on first use and shared by every benchmark; the static's destructor removes the
// directory at normal exit.
const ProjectFiles& project() {
    static const ProjectFiles files;
    return files;
}

// Times the complete conversion from the entry source to HTML. The project and the host are set up
// once, before the loop.
void BM_Convert(benchmark::State& state) {
    const ProjectFiles& p = project();
    jsx::DirHost host(p.dir, std::nullopt, p.icons());
    size_t bytes = 0;
    for (auto _ : state) {
        auto page = jsx::jsx_to_html(p.entry_source, p.entry(), host);
        // A failed conversion does not stop the benchmark; it shows as page_bytes of 0, so check
        // that counter before trusting the time.
        bytes = page ? page->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["page_bytes"] = static_cast<double>(bytes);
}

// Reads the 40 component files into memory first, so the loop measures parsing without disk
// access. App.tsx and cn.ts are not among them.
void BM_Parse(benchmark::State& state) {
    const ProjectFiles& p = project();
    std::vector<std::string> sources;
    for (int f = 0; f < FILES; ++f) {
        std::ifstream in(p.dir / "src" / ("f" + std::to_string(f) + ".tsx"));
        sources.emplace_back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    for (auto _ : state)
        for (const std::string& s : sources) benchmark::DoNotOptimize(jsx::parse(s, "f.tsx").ok());
}

// Loading the modules (parse and evaluation of every file, no rendering).
void BM_Load(benchmark::State& state) {
    const ProjectFiles& p = project();
    jsx::DirHost host(p.dir, std::nullopt, p.icons());
    for (auto _ : state) {
        // A new interpreter for each iteration, so modules loaded by the previous one are not
        // reused.
        jsx::Interp interp(host, p.dir.string());
        benchmark::DoNotOptimize(interp.load_source(p.entry_source, p.entry()).ok());
    }
}

// Runs node once and keeps the milliseconds it prints. The value stays at -1 when the command
// exits with an error, which BM_Node turns into a skipped benchmark.
double node_ms() {
    static const double ms = [] {
        const ProjectFiles& p = project();
        // Placed inside the project directory, so it is removed together with it.
        fs::path out = p.dir / "ms.txt";
        std::string command = "NODE_PATH='" OLVIK_NODE_MODULES "' node '" OLVIK_PROJECT_NODE_BENCH "' '" + p.entry() +
                              "' > '" + out.string() + "'";
        double value = -1;
        if (std::system(command.c_str()) == 0) std::ifstream(out) >> value;
        return value;
    }();
    return ms;
}

void BM_Node(benchmark::State& state) {
    double ms = node_ms();
    if (ms < 0) {
        state.SkipWithError("node could not run esbuild and React");
        return;
    }
    for (auto _ : state) state.SetIterationTime(ms / 1000.0);
}

}  // namespace

BENCHMARK(BM_Parse)->Name("parse (40 files)")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load)->Name("parse+evaluate")->Unit(benchmark::kMillisecond);
// Uses wall-clock time, the closer match for a figure taken in another process.
BENCHMARK(BM_Convert)->Name("jsx_to_html")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Node)->Name("node esbuild+renderToStaticMarkup")->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
