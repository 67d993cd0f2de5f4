#pragma once
// What a shell command printed on its standard output, for tests that ask outside tools (fc-match,
// hb-shape, Python, node) for their answer.

#include <cstdio>
#include <string>

namespace olvik::testing {

// Empty when the command could not be started or ended with a failure.
inline std::string output_of(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        if (pclose(pipe) != 0) out.clear();
    }
    return out;
}

}  // namespace olvik::testing
