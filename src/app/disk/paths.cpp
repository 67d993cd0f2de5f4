/*
 * Takes paths apart as plain bytes, without asking the disk, so links and ".." are not resolved.
 * The name functions and same_path build on components(), whose views point into the caller's
 * text, while the public functions return strings of their own. sequence_at() is the shared UTF-8
 * step behind display() and valid_utf8().
 */
#include "app/disk/paths.h"

#include <vector>

namespace olvik::file {
namespace {

// The components of a path as compared: a leading "/" and a leading "." kept, empty and later "."
// components dropped.
std::vector<std::string_view> components(std::string_view path) {
    // "/a//./b/" gives "/", "a", "b", and "./a" gives ".", "a".
    std::vector<std::string_view> out;
    if (!path.empty() && path.front() == '/') out.push_back("/");
    std::size_t at = 0;
    bool first = true;
    // `<=` lets an empty path or a trailing slash run one last round with an empty part; `at` then
    // passes the size and the loop ends.
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(at, end - at);
        if (!part.empty() && !(part == "." && !(first && out.empty()))) out.push_back(part);
        if (!part.empty()) first = false;
        at = end + 1;
    }
    return out;
}

// The last component when it is a normal name, else empty.
std::string_view last_name(std::string_view path) {
    auto parts = components(path);
    if (parts.empty()) return {};
    std::string_view last = parts.back();
    if (last == "/" || last == "." || last == "..") return {};
    return last;
}

// The UTF-8 sequence that begins at `i` (Unicode §3.9, Table 3-7): the bytes of its longest valid
// beginning (at least one), and whether they are a whole sequence.
struct Sequence {
    std::size_t length;
    bool whole;
};

// `i` must lie inside the text. The length returned is at least 1, so callers' loops always
// advance.
Sequence sequence_at(std::string_view text, std::size_t i) {
    auto bytes = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char lead = bytes[i];
    if (lead < 0x80) return {1, true};
    // 0 marks bytes that cannot begin a sequence: 80 to C1 and F5 to FF.
    const std::size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                               : lead >= 0xF0 && lead <= 0xF4                                  ? 4
                                                                                               : 0;
    // The accepted range of the second byte.
    unsigned char low = 0x80, high = 0xBF;
    // These four leads narrow the second byte to shut out overlong forms (E0, F0), surrogates (ED)
    // and values above U+10FFFF (F4).
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
    // `k` counts the bytes accepted so far: E2 82 AC ends at 3 and is whole, E2 82 41 stops at 2
    // and is not.
    std::size_t k = 1;
    if (length > 1 && i + 1 < text.size() && bytes[i + 1] >= low && bytes[i + 1] <= high) {
        k = 2;
        while (k < length && i + k < text.size() && (bytes[i + k] & 0xC0) == 0x80) ++k;
    }
    return {k, length > 0 && k == length};
}

}  // namespace

std::string display(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (std::size_t i = 0; i < path.size();) {
        const Sequence at = sequence_at(path, i);
        if (at.whole) {
            out.append(path.substr(i, at.length));
        } else {
            // One U+FFFD stands for the whole broken beginning, so E2 82 41 becomes U+FFFD and
            // "A". The result is for showing and may no longer name the file.
            out.append("\xEF\xBF\xBD");
        }
        i += at.length;
    }
    return out;
}

bool valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const Sequence at = sequence_at(text, i);
        if (!at.whole) return false;
        i += at.length;
    }
    return true;
}

std::string file_name(std::string_view path) {
    std::string_view name = last_name(path);
    // A path without a normal last name, such as "/" or "..", is shown whole.
    return display(name.empty() ? path : name);
}

std::string extension(std::string_view path) {
    std::string_view name = last_name(path);
    std::size_t dot = name.rfind('.');
    // A leading dot belongs to the name: ".olvik" has no extension, while "a.tar.gz" has "gz".
    if (dot == std::string_view::npos || dot == 0) return {};
    return std::string(name.substr(dot + 1));
}

std::string stem(std::string_view path) {
    std::string_view name = last_name(path);
    std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::string(name);
    return std::string(name.substr(0, dot));
}

// Bytes from 0x80 up stay as they are, so UTF-8 text is not damaged.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_olvik_path(std::string_view path) { return ascii_lower(extension(path)) == "olvik"; }

// "a//b/" equals "a/b", but "./a" differs from "a" and "a/../b" from "b".
bool same_path(std::string_view a, std::string_view b) { return components(a) == components(b); }

// "/a/b//" gives "/a" and "/a" gives "/". Both "/" and a bare name give an empty string, which
// callers must handle as having no folder part.
std::string parent(std::string_view path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    if (end == 1 && path[0] == '/') return {};
    std::size_t slash = path.substr(0, end).rfind('/');
    if (slash == std::string_view::npos) return {};
    while (slash > 0 && path[slash - 1] == '/') --slash;
    return std::string(path.substr(0, slash == 0 ? 1 : slash));
}

}  // namespace olvik::file
