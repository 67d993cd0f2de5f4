#pragma once
// The MCP stdio transport (MCP 2025-11-25, Transports: stdio): newline-delimited JSON-RPC messages on a
// pair of file descriptors, one flushed write per message.

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>

namespace design_mcp {

// The longest line a reader takes; longer lines are reported and skipped.
inline constexpr std::size_t max_line = 4194304;

// Reads lines from a descriptor with blocking reads, so pipes, terminals and regular files all work.
class LineReader {
  public:
    explicit LineReader(int fd) : fd_(fd) {}

    struct Line {
        std::string text;       // without the newline and a trailing carriage return
        bool too_long = false;  // the line was longer than max_line; its text is dropped
    };
    // The next line, or nothing at the end of input (a last line without a newline still counts).
    std::optional<Line> next();

  private:
    int fd_;
    std::string buffer_;
    std::size_t scanned_ = 0;
    bool eof_ = false;
};

// Writes whole messages, each followed by a newline, from any thread; SIGPIPE must be ignored.
class LineWriter {
  public:
    explicit LineWriter(int fd) : fd_(fd) {}
    // False once the other end is gone.
    bool write(const std::string& message);

  private:
    int fd_;
    std::mutex mutex_;
    bool broken_ = false;
};

}  // namespace design_mcp
