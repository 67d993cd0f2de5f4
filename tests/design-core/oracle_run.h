#pragma once
// Running one of the oracle scripts (under node or Python 3) over an input written to a temporary file.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace design_core::oracle {

// `<interpreter> <script> <file>` with `input` in the file: what the script printed, or empty when the
// file could not be written, the interpreter could not be started or the script failed.
inline std::string run_script(const char* interpreter, const std::string& script, std::string_view input) {
    char path[] = "/tmp/olvik-oracle-XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) return {};
    bool written = write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    close(fd);
    std::string output;
    if (written) {
        std::string command = std::string(interpreter) + " '" + script + "' '" + path + "'";
        if (std::FILE* pipe = popen(command.c_str(), "r")) {
            char buf[65536];
            std::size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) output.append(buf, n);
            if (pclose(pipe) != 0) output.clear();
        }
    }
    unlink(path);
    return output;
}

inline std::string run_node(const std::string& script, std::string_view input) {
    return run_script("node", script, input);
}

inline std::string run_python(const std::string& script, std::string_view input) {
    return run_script("python3", script, input);
}

}  // namespace design_core::oracle
