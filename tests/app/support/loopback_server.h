#pragma once
// Starts support/http_log_server.py for a test: files under a folder served on 127.0.0.1, every request
// logged as "path<TAB>User-Agent". Stopped when the value goes.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace olvik::testing {

class LoopbackServer {
public:
    explicit LoopbackServer(const std::filesystem::path& folder) : root_(folder / "served"), log_(folder / "requests.log") {
        std::filesystem::create_directories(root_);
        std::ofstream(log_).close();
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string script = OLVIK_HTTP_LOG_SERVER, root = root_.string(), log = log_.string();
        char python[] = "/usr/bin/python3";
        std::vector<char*> argv = {python, script.data(), root.data(), log.data(), nullptr};
        posix_spawn(&pid_, python, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        char line[32] = {};
        std::size_t got = 0;
        while (got < sizeof line - 1) {
            ssize_t n = read(out[0], line + got, 1);
            if (n <= 0 || line[got] == '\n') break;
            got += static_cast<std::size_t>(n);
        }
        close(out[0]);
        port_ = std::atoi(line);
    }
    ~LoopbackServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Serves `body` at `path`.
    void serve(const std::string& path, const std::string& body) {
        auto file = root_ / path.substr(1);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << body;
    }
    std::vector<std::string> requests() const {
        std::ifstream in(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    void clear_log() const { std::ofstream(log_).close(); }

private:
    std::filesystem::path root_, log_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace olvik::testing
