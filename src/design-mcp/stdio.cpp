#include "design-mcp/stdio.h"

#include <unistd.h>

#include <cerrno>

namespace design_mcp {

std::optional<LineReader::Line> LineReader::next() {
    bool skipping = false;  // inside a line that grew past the limit
    for (;;) {
        auto newline = buffer_.find('\n', scanned_);
        if (newline != std::string::npos) {
            Line line;
            if (skipping) {
                line.too_long = true;
            } else {
                line.text = buffer_.substr(0, newline);
                if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
                line.too_long = line.text.size() > max_line;
                if (line.too_long) line.text.clear();
            }
            buffer_.erase(0, newline + 1);
            scanned_ = 0;
            return line;
        }
        scanned_ = buffer_.size();
        if (buffer_.size() > max_line + 1) {
            // Keep no more of an overlong line than it takes to find its end.
            skipping = true;
            buffer_.clear();
            scanned_ = 0;
        }
        if (eof_) {
            if (buffer_.empty() && !skipping) return std::nullopt;
            Line line;
            line.too_long = skipping;
            if (!skipping) {
                line.text = std::move(buffer_);
                if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
            }
            buffer_.clear();
            scanned_ = 0;
            if (skipping || !line.text.empty()) return line;
            return std::nullopt;
        }
        char chunk[65536];
        ssize_t n = ::read(fd_, chunk, sizeof(chunk));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            eof_ = true;
            continue;
        }
        buffer_.append(chunk, static_cast<std::size_t>(n));
    }
}

bool LineWriter::write(const std::string& message) {
    std::lock_guard lock(mutex_);
    if (broken_) return false;
    std::string line = message + '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            broken_ = true;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace design_mcp
