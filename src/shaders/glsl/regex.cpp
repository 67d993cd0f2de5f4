// Finds and replaces text through PCRE2, one compiled pattern per Regex object. The constructor
// compiles, and matches and replace then run that code over byte offsets of UTF-8 text without
// changing it. The code unit width has to be defined before pcre2.h is included, because the
// header's function names depend on it.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "shaders/glsl/regex.h"

#include <pcre2.h>

#include <memory>

#include "shaders/check.h"

namespace shaders::glsl {
namespace {

pcre2_code* code(void* p) { return static_cast<pcre2_code*>(p); }

// Frees the match data on every way out of matches. Sized from the pattern, it has room for all
// its groups, so a successful match never returns 0.
struct MatchData {
    explicit MatchData(const pcre2_code* c) : data(pcre2_match_data_create_from_pattern(c, nullptr)) {}
    ~MatchData() { pcre2_match_data_free(data); }
    pcre2_match_data* data;
};

}  // namespace

Regex::Regex(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), PCRE2_UTF, &error, &offset,
                          nullptr);
    SHADERS_CHECK(code_ != nullptr, "GLSL rewriting patterns compile");
}

Regex::~Regex() { pcre2_code_free(code(code_)); }

std::vector<std::vector<std::string>> Regex::matches(std::string_view text) const {
    std::vector<std::vector<std::string>> out;
    MatchData match(code(code_));
    PCRE2_SIZE start = 0;
    while (start <= text.size()) {
        const int rc = pcre2_match(code(code_), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start, 0,
                                   match.data, nullptr);
        // No match and a match error both end the search with what was found so far.
        if (rc < 0) break;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.data);
        std::vector<std::string> groups;
        for (int g = 0; g < rc; ++g) {
            groups.emplace_back(ov[2 * g] == PCRE2_UNSET ? std::string_view() : text.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
        }
        // PCRE2 counts only up to the last group that took part: (a)|(b) on "a" returns 2 of 3, so
        // the third is added empty.
        const std::uint32_t count = pcre2_get_ovector_count(match.data);
        while (groups.size() < count) groups.emplace_back();
        out.push_back(std::move(groups));
        start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
    }
    return out;
}

std::string Regex::replace(std::string_view text, std::string_view replacement, bool all) const {
    std::string out(text.size() + 256, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // In, the buffer's capacity; out, the result's length, or on overflow the length needed
        // with its closing zero, which sizes the second attempt.
        PCRE2_SIZE size = out.size();
        const int rc = pcre2_substitute(
            code(code_), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
            PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_SUBSTITUTE_UNSET_EMPTY | (all ? PCRE2_SUBSTITUTE_GLOBAL : 0u),
            nullptr, nullptr, reinterpret_cast<PCRE2_SPTR>(replacement.data()), replacement.size(),
            reinterpret_cast<PCRE2_UCHAR*>(out.data()), &size);
        if (rc >= 0) {
            out.resize(size);
            return out;
        }
        SHADERS_CHECK(rc == PCRE2_ERROR_NOMEMORY && attempt == 0, "GLSL rewriting replacements apply");
        out.assign(size, '\0');
    }
    return out;
}

std::string Regex::escape(std::string_view literal) {
    std::string out;
    for (char c : literal) {
        // Letters and digits stay bare, since a backslash before them can mean a class or a
        // reference; "a[0]" becomes "a\[0\]".
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) out += '\\';
        out += c;
    }
    return out;
}

}  // namespace shaders::glsl
