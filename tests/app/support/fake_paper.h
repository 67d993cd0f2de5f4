#pragma once
// The stand-in for Paper's local MCP server (tests/app/paper/fake_paper.mjs, on the MCP SDK's server),
// started by the test on an ephemeral port and stopped with it; its scenario set and its log of tool
// calls read over plain HTTP, not through the client under test.

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace olvik::testing {

class FakePaper {
  public:
    FakePaper() {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[1]);
            close(from_child[0]);
            execlp("node", "node", OLVIK_FAKE_PAPER_SCRIPT, static_cast<char*>(nullptr));
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        stdin_ = to_child[1];
        FILE* out = fdopen(from_child[0], "r");
        if (std::fscanf(out, "port %d", &port_) != 1) throw std::runtime_error("the fake Paper server did not start");
        std::fclose(out);
    }
    ~FakePaper() {
        close(stdin_);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    FakePaper(const FakePaper&) = delete;
    FakePaper& operator=(const FakePaper&) = delete;

    std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }

    void set(const nlohmann::json& scenario) const { send("/_scenario", scenario.dump()); }
    // [{"name", "arguments"}...]: the tool calls since the start or the last reset.
    nlohmann::json calls() const { return nlohmann::json::parse(send("/_log", {})); }
    void reset() const { send("/_reset", "{}"); }

  private:
    std::string send(const std::string& path, const std::string& body) const {
        std::string answer;
        CURL* easy = curl_easy_init();
        const std::string url = "http://127.0.0.1:" + std::to_string(port_) + path;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        if (!body.empty()) curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
        curl_easy_setopt(
            easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
                static_cast<std::string*>(user)->append(data, size * count);
                return size * count;
            });
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
        CURLcode code = curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        if (code != CURLE_OK) throw std::runtime_error("the fake Paper server is unreachable");
        return answer;
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

}  // namespace olvik::testing
