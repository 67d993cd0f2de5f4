#pragma once
// Path rules shared by opening, saving, imports and the recent list. Paths are byte strings as the
// system gives them; none of these touch the disk.

#include <string>
#include <string_view>

namespace olvik::file {

// The path as text for messages: invalid UTF-8 replaced by U+FFFD.
std::string display(std::string_view path);
// Whether the text is UTF-8 as `display` keeps it whole, read in place.
bool valid_utf8(std::string_view text);

// The last component as text; the whole path when it does not end in a normal name ("/", "..").
std::string file_name(std::string_view path);

// The text after the last dot of the file name, unless that dot is its first character; empty for
// "..", "/" and names without one. As it stands, not lower-cased.
std::string extension(std::string_view path);

// The file name without its extension (and without the dot before it).
std::string stem(std::string_view path);

// Whether the extension is "olvik" in any ASCII letter case.
bool is_olvik_path(std::string_view path);

// Equal as paths, component by component: repeated and trailing separators and a "." component
// anywhere but at the start make no difference; ".." and letter case do.
bool same_path(std::string_view a, std::string_view b);

// The parent folder, "" when the path has none.
std::string parent(std::string_view path);

// ASCII lower case.
std::string ascii_lower(std::string_view text);

}  // namespace olvik::file
