// Case mapping against Python 3: str.upper() and str.lower() of every Unicode scalar value (each on a
// line of its own) and of strings with a capital sigma at and inside word ends, through prepare_text in
// mode pre. Runs only when OLVIK_ORACLE is set (CTest label "oracle"); needs python3.
//
// ICU and Python may implement different Unicode versions: both are printed, and a difference is
// accepted only for a character that Python's version does not assign yet (it maps to itself there).

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "design-core/css/quote.h"
#include "design-core/text/prepare.h"
#include "oracle_run.h"

using namespace design_core;

namespace {

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t feed; (feed = text.find('\n', start)) != std::string::npos; start = feed + 1) {
        lines.push_back(text.substr(start, feed - start));
    }
    lines.push_back(text.substr(start));
    return lines;
}

bool assigned_after(char32_t c, const UVersionInfo python) {
    UVersionInfo age;
    u_charAge(static_cast<UChar32>(c), age);
    for (int i = 0; i < U_MAX_VERSION_LENGTH; ++i) {
        if (age[i] != python[i]) return age[i] > python[i];
    }
    return false;
}

std::string hex(char32_t c) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(c));
    return buf;
}

TEST(CaseMappingOracle, EveryScalarValueAndFinalSigma) {
    if (std::getenv("OLVIK_ORACLE") == nullptr) GTEST_SKIP() << "set OLVIK_ORACLE=1 to compare with Python 3";

    // Every scalar value but the line feed (the line separator here, which every mode keeps), one a line.
    std::vector<char32_t> scalars;
    std::string source;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c == '\n' || (c >= 0xD800 && c <= 0xDFFF)) continue;
        scalars.push_back(c);
        append_utf8(source, c);
        source += '\n';
    }
    const std::vector<std::string> sigma_words = {
        "ΟΔΟΣ", "ΟΔΟΣ ΟΔΟΣ.", "ΑΣΑ", "Σ", "ΣΑ", "ΑΣ'", "Α'Σ", "Α\u0301Σ", "ΑΣ\u0301", "ΑΣ\u0301Α", "1Σ",
        "ΑΣ1", "Α.Σ", "ΑΣ-Β", "ΑΣ\u00adΒ", "\u1f08Σ", "ΑΣΣ", "ΑΣ\tΒ",
    };
    for (const std::string& w : sigma_words) source += w + '\n';
    source += "\r\t\n";  // carriage return and tab under pre

    std::string output = oracle::run_python(OLVIK_CASE_ORACLE_SCRIPT, source);
    std::size_t version_end = output.find('\n');
    std::size_t separator = output.find('\xff');
    ASSERT_TRUE(version_end != std::string::npos && separator != std::string::npos)
        << "python3 gave no mappings";
    const std::string python_version = output.substr(0, version_end);
    UVersionInfo python{};
    u_versionFromString(python, python_version.c_str());
    char icu_version[U_MAX_VERSION_STRING_LENGTH];
    UVersionInfo unicode;
    u_getUnicodeVersion(unicode);
    u_versionToString(unicode, icu_version);
    std::printf("Unicode versions: ICU %s, Python %s\n", icu_version, python_version.c_str());

    struct Direction {
        const char* name;
        TextTransform transform;
        std::string theirs;
    } directions[] = {
        {"upper", TextTransform::Uppercase, output.substr(version_end + 1, separator - version_end - 1)},
        {"lower", TextTransform::Lowercase, output.substr(separator + 1)},
    };
    for (const Direction& d : directions) {
        std::vector<std::string> ours = split_lines(prepare_text(source, WhiteSpace::Pre, d.transform));
        std::vector<std::string> theirs = split_lines(d.theirs);
        ASSERT_EQ(ours.size(), theirs.size()) << d.name;
        std::size_t versions = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            if (ours[i] == theirs[i]) continue;
            if (i < scalars.size() && assigned_after(scalars[i], python)) {
                ++versions;
                std::printf("%s %s: new since Unicode %s: ours \"%s\", Python \"%s\"\n", d.name,
                            hex(scalars[i]).c_str(), python_version.c_str(), ours[i].c_str(), theirs[i].c_str());
                continue;
            }
            ADD_FAILURE() << d.name << " of line " << i << (i < scalars.size() ? " " + hex(scalars[i]) : "")
                          << ": ours \"" << ours[i] << "\", Python \"" << theirs[i] << "\"";
        }
        std::printf("%s: %zu lines, %zu differ by Unicode version\n", d.name, ours.size(), versions);
    }
    // The one-pass preparation maps each character alone; upper-case mapping has no context, so it must
    // give the same text.
    EXPECT_TRUE(prepare_text_with_map(source, WhiteSpace::Pre, TextTransform::Uppercase).text ==
                prepare_text(source, WhiteSpace::Pre, TextTransform::Uppercase));
}

}  // namespace
