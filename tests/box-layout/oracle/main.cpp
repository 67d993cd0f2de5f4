// The Chromium oracle for box-layout: lays every fixture out with the engine and in headless Chromium and
// reports every element whose border-box edges differ by more than 0.05 px.
//
//   box-layout-oracle [--random N] [--random-flex N] [--random-grid N] [--seed S] [--script PATH] [--show]
//                     [--boxes] [--known FILE] [--digest] [--inexact] [--tolerance PX] [--units]
//                     [FILE_OR_FOLDER...]
//
// Folders are searched for *.html fixtures. --random adds N seeded random block trees (seeds S, S+1, ...);
// --random-flex adds N seeded random flex trees nested with block (random_flex_tree.h); --random-grid adds N
// seeded random grid trees nested with flex and block (random_grid_tree.h). --inexact makes the random trees
// use also percentages that are not multiples of 1/64 px (10%, 20%, 33%; their case ids say "inexact"), over
// which Chromium's layout units drift, and compares at 0.5 px unless --tolerance says otherwise.
// --units floors every size the engine answers and every box it lays out to 1/64 px, as Chromium's layout
// units hold them: a case that differs only through those units agrees then (see README.md).
// --show prints the fragment of every failing fixture; --boxes prints every box of a failing fixture, with
// Chromium's edges where they differ. --known names a file of case ids (one per line, "#"
// starts a comment) that are known to differ and still to be fixed: they are reported but do not fail the
// run, and those that agree again are listed so the file can shrink. Exit status 0 when every case agrees
// or is known to differ.
// --digest runs no browser: it prints the digest of the engine's layout of every case (box-layout/digest.h),
// to check that a change keeps every layout the same to the bit.

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "box-layout/digest.h"
#include "fixture.h"
#include "random_flex_tree.h"
#include "random_grid_tree.h"
#include "random_tree.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTolerance = 0.05;
constexpr double kInexactTolerance = 0.5;

struct Case {
    std::string id;
    std::string html;
};

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void collect(const fs::path& p, std::vector<Case>& cases) {
    if (fs::is_directory(p)) {
        std::vector<fs::path> files;
        for (const auto& e : fs::recursive_directory_iterator(p)) {
            if (e.is_regular_file() && e.path().extension() == ".html") files.push_back(e.path());
        }
        std::sort(files.begin(), files.end());
        for (const auto& f : files) cases.push_back({f.string(), read_file(f)});
    } else if (fs::exists(p)) {
        cases.push_back({p.string(), read_file(p)});
    } else {
        std::cerr << "box-layout-oracle: no such fixture: " << p << "\n";
        std::exit(2);
    }
}

// Case ids of a known-differences file.
std::set<std::string> read_known(const fs::path& p) {
    std::ifstream in(p);
    if (!in) {
        std::cerr << "box-layout-oracle: cannot read " << p << "\n";
        std::exit(2);
    }
    std::set<std::string> known;
    std::string line;
    while (std::getline(in, line)) {
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        std::size_t start = 0;
        while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
        if (start < line.size()) known.insert(line.substr(start));
    }
    return known;
}

// Lays out a case with the engine; false, with `error` set, when the fragment is not a fixture.
bool lay_out(const Case& c, box_layout::Tree& tree, oracle::FixtureHost& host, oracle::BuiltFixture& built,
             std::string& error) {
    auto elements = oracle::parse_fragment(c.html, error);
    if (error.empty()) built = oracle::build_fixture(elements, tree, host, error);
    if (!error.empty()) return false;
    box_layout::compute_root_layout(host, built.root,
                                    {box_layout::AvailableSpace::max_content(),
                                     box_layout::AvailableSpace::max_content()});
    return true;
}

int print_digests(const std::vector<Case>& cases) {
    box_layout::LayoutDigest all;
    for (const Case& c : cases) {
        box_layout::Tree tree;
        oracle::FixtureHost host(tree);
        oracle::BuiltFixture built;
        std::string error;
        if (!lay_out(c, tree, host, built, error)) {
            std::cout << "FAIL " << c.id << ": " << error << "\n";
            return 1;
        }
        box_layout::LayoutDigest one;
        one.add_subtree(tree, built.root);
        all.add_bits(static_cast<std::uint32_t>(one.value()));
        all.add_bits(static_cast<std::uint32_t>(one.value() >> 32));
        std::printf("digest %s: %016llx\n", c.id.c_str(), static_cast<unsigned long long>(one.value()));
    }
    std::printf("digest of all %zu cases: %016llx\n", cases.size(), static_cast<unsigned long long>(all.value()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Case> cases;
    int random_count = 0;
    int random_flex_count = 0;
    int random_grid_count = 0;
    std::uint64_t seed = 1;
    bool show = false;
    bool boxes = false;
    bool digest = false;
    bool inexact = false;
    bool units = false;
    double tolerance = -1;
    std::string script = OLVIK_ORACLE_SCRIPT;
    std::set<std::string> known;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--random" && i + 1 < argc) random_count = std::atoi(argv[++i]);
        else if (a == "--random-flex" && i + 1 < argc) random_flex_count = std::atoi(argv[++i]);
        else if (a == "--random-grid" && i + 1 < argc) random_grid_count = std::atoi(argv[++i]);
        else if (a == "--seed" && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--script" && i + 1 < argc) script = argv[++i];
        else if (a == "--show") show = true;
        else if (a == "--boxes") boxes = true;
        else if (a == "--digest") digest = true;
        else if (a == "--inexact") inexact = true;
        else if (a == "--units") units = true;
        else if (a == "--tolerance" && i + 1 < argc) tolerance = std::strtod(argv[++i], nullptr);
        else if (a == "--known" && i + 1 < argc) known = read_known(argv[++i]);
        else paths.push_back(a);
    }
    if (tolerance < 0) tolerance = inexact ? kInexactTolerance : kTolerance;
    for (const auto& p : paths) collect(p, cases);
    const oracle::TreeOptions options{.inexact = inexact};
    const std::string kind = inexact ? "inexact seed " : "seed ";
    for (int k = 0; k < random_count; ++k) {
        const std::uint64_t s = seed + static_cast<std::uint64_t>(k);
        cases.push_back({"random " + kind + std::to_string(s), oracle::random_block_fragment(s, options)});
    }
    for (int k = 0; k < random_flex_count; ++k) {
        const std::uint64_t s = seed + static_cast<std::uint64_t>(k);
        cases.push_back({"random flex " + kind + std::to_string(s), oracle::random_flex_fragment(s, options)});
    }
    for (int k = 0; k < random_grid_count; ++k) {
        const std::uint64_t s = seed + static_cast<std::uint64_t>(k);
        cases.push_back({"random grid " + kind + std::to_string(s), oracle::random_grid_fragment(s, options)});
    }
    if (cases.empty()) {
        std::cerr << "box-layout-oracle: nothing to check\n";
        return 2;
    }

    if (digest) return print_digests(cases);

    // Chromium first, in one browser for the whole run.
    const fs::path dir = fs::temp_directory_path() / ("box-layout-oracle-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    nlohmann::json input = nlohmann::json::array();
    for (const Case& c : cases) input.push_back({{"id", c.id}, {"html", c.html}});
    std::ofstream(dir / "input.json") << input.dump();
    const std::string command = "node '" + script + "' '" + (dir / "input.json").string() + "' > '" +
                                (dir / "output.json").string() + "'";
    if (std::system(command.c_str()) != 0) {
        std::cerr << "box-layout-oracle: the Chromium script failed: " << command << "\n";
        fs::remove_all(dir);
        return 2;
    }
    nlohmann::json output = nlohmann::json::parse(read_file(dir / "output.json"));
    fs::remove_all(dir);
    if (output.size() != cases.size()) {
        std::cerr << "box-layout-oracle: Chromium answered " << output.size() << " of " << cases.size() << "\n";
        return 2;
    }

    int failed_cases = 0, compared = 0;
    std::set<std::string> failed_ids;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        std::string error;
        box_layout::Tree tree;
        oracle::FixtureHost host(tree);
        host.snap_units = units;
        oracle::BuiltFixture built;
        if (!lay_out(c, tree, host, built, error)) {
            std::cout << "FAIL " << c.id << ": " << error << "\n";
            ++failed_cases;
            failed_ids.insert(c.id);
            continue;
        }
        const auto ours = oracle::fixture_boxes(built, tree);
        const auto& theirs = output[i]["boxes"];
        if (theirs.size() != ours.size()) {
            std::cout << "FAIL " << c.id << ": Chromium has " << theirs.size() << " elements, the fixture "
                      << ours.size() << "\n";
            ++failed_cases;
            failed_ids.insert(c.id);
            continue;
        }
        std::vector<std::string> problems;
        std::vector<std::string> all_boxes;
        for (size_t k = 0; k < ours.size(); ++k) {
            if (built.nodes[k].hidden) continue;
            ++compared;
            const auto& o = ours[k];
            const double t[4] = {theirs[k][0].get<double>(), theirs[k][1].get<double>(), theirs[k][2].get<double>(),
                                 theirs[k][3].get<double>()};
            const double ours_edges[4] = {o[0], o[1], o[0] + o[2], o[1] + o[3]};
            const double their_edges[4] = {t[0], t[1], t[0] + t[2], t[1] + t[3]};
            static const char* names[4] = {"left", "top", "right", "bottom"};
            std::string line;
            for (int e = 0; e < 4; ++e) {
                if (!(std::fabs(ours_edges[e] - their_edges[e]) <= tolerance)) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf, " %s %.4f (Chromium %.4f)", names[e], ours_edges[e], their_edges[e]);
                    line += buf;
                }
            }
            if (!line.empty()) problems.push_back(built.nodes[k].path + ":" + line);
            if (boxes) {
                char buf[160];
                std::snprintf(buf, sizeof buf, " x %.4f y %.4f w %.4f h %.4f", o[0], o[1], o[2], o[3]);
                all_boxes.push_back(built.nodes[k].path + ":" + buf + line);
            }
        }
        if (!problems.empty()) {
            ++failed_cases;
            failed_ids.insert(c.id);
            std::cout << "FAIL " << c.id << "\n";
            for (const auto& p : boxes ? all_boxes : problems) std::cout << "  " << p << "\n";
            if (show) std::cout << "  fragment: " << c.html << "\n";
        }
    }
    std::cout << cases.size() << " fixtures, " << compared << " boxes compared, " << failed_cases
              << " fixtures differ from Chromium\n";
    if (known.empty()) return failed_cases == 0 ? 0 : 1;

    int unexpected = 0, still_known = 0;
    for (const auto& id : failed_ids) {
        if (known.count(id)) {
            ++still_known;
        } else {
            ++unexpected;
            std::cout << "NEW DIFFERENCE " << id << "\n";
        }
    }
    for (const Case& c : cases) {
        if (known.count(c.id) && !failed_ids.count(c.id)) std::cout << "AGREES NOW (drop from the known list) " << c.id << "\n";
    }
    std::cout << still_known << " differences are known, " << unexpected << " are new\n";
    return unexpected == 0 ? 0 : 1;
}
