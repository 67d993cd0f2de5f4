#include "design-mcp/stdio.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace design_mcp {
namespace {

std::vector<std::string> lines_of(LineReader& reader) {
    std::vector<std::string> out;
    while (auto line = reader.next()) out.push_back(line->too_long ? "<too long>" : line->text);
    return out;
}

TEST(LineReader, SplitsLinesFromAPipe) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::thread writer([fd = fds[1]] {
        std::string text = std::string("one\r\ntwo\n\n") + std::string(max_line + 10, 'x') + "\nthree\n" +
                           std::string(max_line, 'y') + "\nlast";
        for (std::size_t at = 0; at < text.size();)
            at += static_cast<std::size_t>(
                ::write(fd, text.data() + at, std::min<std::size_t>(7777, text.size() - at)));
        ::close(fd);
    });
    LineReader reader(fds[0]);
    auto lines = lines_of(reader);
    writer.join();
    ::close(fds[0]);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "one");
    EXPECT_EQ(lines[1], "two");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "<too long>");
    EXPECT_EQ(lines[4], "three");
    EXPECT_EQ(lines[5].size(), max_line);  // at the limit, taken whole
    EXPECT_EQ(lines[6], "last");
}

TEST(LineReader, ReadsARegularFile) {
    std::FILE* file = std::tmpfile();
    std::fputs("{\"a\":1}\n{\"b\":2}\r\n", file);
    std::fflush(file);
    std::rewind(file);
    LineReader reader(::fileno(file));
    EXPECT_EQ(lines_of(reader), (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}"}));
    std::fclose(file);
}

TEST(LineWriter, ReportsAClosedReader) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    std::signal(SIGPIPE, SIG_IGN);
    LineWriter writer(fds[1]);
    EXPECT_FALSE(writer.write("{}"));
    EXPECT_FALSE(writer.write("{}"));
    ::close(fds[1]);
}

}  // namespace
}  // namespace design_mcp
