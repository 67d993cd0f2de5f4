#pragma once
// The index of a mirror folder, "cloud.json": for each design file in the folder, the cloud file it
// mirrors, that file's revision and content hash as of the last synchronisation, and the local file's
// size and modification time then. With it a synchronisation tells a changed file from an unchanged one
// mostly without reading it.
//
// The file is one JSON object, a member per design file in byte order of the names:
//   {"Poster.olvik": {"id": "f1", "revision": 3, "sha256": "…", "stamp": {"size": 1, "secs": 2, "nanos": 3}}}
// written with two-space indentation and no final newline ("{}" when empty), "stamp" left out when the
// entry has none. Reading is lenient about what it does not need (other keys, a "stamp" that is null) and
// strict about what it does: any fault makes the whole file an empty index.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "design-core/base/result.h"

namespace olvik::cloud {

// A file's size and modification time: equal stamps mean the file was not touched.
struct Stamp {
    std::uint64_t size = 0;
    std::uint64_t secs = 0;    // whole seconds since the Unix epoch
    std::uint32_t nanos = 0;   // 0 to 999,999,999
    bool operator==(const Stamp&) const = default;
};

// The stamp of the file at `path` (symbolic links followed); none when it cannot be read or its time lies
// before the epoch.
std::optional<Stamp> stamp_of(const std::filesystem::path& path);

struct Entry {
    std::string id;
    std::int32_t revision = 0;
    std::string sha256;
    std::optional<Stamp> stamp;
    bool operator==(const Entry&) const = default;
};

// What became of a mirror file since its last synchronisation.
enum class Change {
    New,        // no entry: the cloud has no file for it yet
    Unchanged,
    Changed,    // an update of the entry's cloud file
};

struct Index {
    // Keyed by the design file's name in the mirror folder; std::string orders by unsigned bytes.
    std::map<std::string, Entry> entries;

    // The index in `folder`/"cloud.json"; empty when it is missing, unreadable or not as described above.
    static Index load(const std::filesystem::path& folder);
    static Index parse(std::string_view text);

    // The file's text as `save` writes it.
    design_core::Result<std::string, std::string> text() const;
    // Writes `folder`/"cloud.json" atomically; on failure the old file stays and the error names the path.
    design_core::Result<design_core::Unit, std::string> save(const std::filesystem::path& folder) const;

    // The name of the first entry (in key order) that mirrors cloud file `id`.
    std::optional<std::string> local_name(std::string_view id) const;
    // Removes every entry that mirrors cloud file `id`.
    void forget(std::string_view id);

    bool operator==(const Index&) const = default;
};

// Whether the design file `name` in `folder` changed since the index last saw it. Reads the file only when
// its stamp differs from the entry's; when the content then proves the same, the entry takes the new
// stamp and the index is saved (a failed save is dropped). A file that cannot be read is an error.
design_core::Result<Change, std::string> local_change(const std::filesystem::path& folder, const std::string& name,
                                                      Index& index);

// SHA-256 as 64 lowercase hexadecimal digits.
std::string sha256_hex(std::span<const std::uint8_t> bytes);
// The same of the regular file at `path`, read a piece at a time; an error names the path.
design_core::Result<std::string, std::string> sha256_file_hex(const std::filesystem::path& path);

}  // namespace olvik::cloud
