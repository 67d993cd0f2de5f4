#pragma once
// The service's file records and their reader. A list answer may run to hundreds of megabytes, so the
// reader takes the text in pieces as it arrives and keeps nothing of it but the records, each of which
// holds its four texts in one block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/result.h"

namespace olvik::cloud {

template <typename T>
using Result = design_core::Result<T, std::string>;

// The service's description of one file. All five keys are required; others are ignored.
class RemoteFile {
  public:
    RemoteFile() = default;
    RemoteFile(std::string_view id, std::string_view name, std::string_view sha256, std::int32_t revision,
               std::string_view updated_at);

    std::string_view id() const { return text(0); }
    std::string_view name() const { return text(1); }  // the design's title, without the extension
    std::string_view sha256() const { return text(2); }
    std::int32_t revision() const { return revision_; }
    std::string_view updated_at() const { return text(3); }  // as the service writes it (RFC 3339); kept, not read

    bool operator==(const RemoteFile&) const = default;

  private:
    std::string_view text(std::size_t which) const {
        const std::size_t start = which == 0 ? 0 : ends_[which - 1];
        const std::size_t end = which == 3 ? texts_.size() : ends_[which];
        return std::string_view(texts_).substr(start, end - start);
    }

    std::string texts_;  // the four texts one after another
    std::array<std::uint32_t, 3> ends_{};  // where the first three end
    std::int32_t revision_ = 0;
};

// Reads one record, or a list of them, from a text given in pieces: the whole text must be one JSON value
// of that shape with nothing but white space after. A fault reads as a description of what is wrong and
// " at line {} column {}" where it stands (lines from 1, columns in code points from 1, where Python's
// json module puts it); a record of the wrong shape is told so, unless the text is not JSON at all.
class RecordReader {
  public:
    enum class Shape { One, List };
    explicit RecordReader(Shape shape);
    ~RecordReader();
    RecordReader(const RecordReader&) = delete;
    RecordReader& operator=(const RecordReader&) = delete;

    // Reads the next piece; false once the text cannot read, whatever follows.
    bool feed(std::string_view piece);
    // The records, or why the text given does not read as them. Call once, after the last piece.
    Result<std::vector<RemoteFile>> finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The reader over a whole text.
Result<RemoteFile> read_file_record(std::string_view text);
Result<std::vector<RemoteFile>> read_file_list(std::string_view text);

}  // namespace olvik::cloud
