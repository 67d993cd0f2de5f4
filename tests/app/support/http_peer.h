#pragma once
// The loopback HTTP peer of the HTTP client's tests (http_peer.py), started by the test on an ephemeral
// port and stopped with it, and a small blocking reader of its request log that does not go through the
// client under test.

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace olvik::testing {

class HttpPeer {
  public:
    HttpPeer() {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[1]);
            close(from_child[0]);
            execlp("python3", "python3", OLVIK_APP_TEST_SUPPORT "/http_peer.py", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        stdin_ = to_child[1];
        FILE* out = fdopen(from_child[0], "r");
        if (std::fscanf(out, "%d", &port_) != 1) throw std::runtime_error("the HTTP peer did not start");
        std::fclose(out);
    }
    ~HttpPeer() {
        close(stdin_);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    HttpPeer(const HttpPeer&) = delete;
    HttpPeer& operator=(const HttpPeer&) = delete;

    int port() const { return port_; }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return "http://" + host + ":" + std::to_string(port_) + path;
    }

    // {"requests": [{"method", "path", "headers": [[name, value]...], "body"}...], "peak": N}
    nlohmann::json log() const { return nlohmann::json::parse(fetch("/_log")); }
    void reset() const { fetch("/_reset"); }

  private:
    std::string fetch(const std::string& path) const {
        std::string body;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url(path).c_str());
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(
            easy, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) {
                static_cast<std::string*>(user)->append(data, size * count);
                return size * count;
            });
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
        CURLcode code = curl_easy_perform(easy);
        curl_easy_cleanup(easy);
        if (code != CURLE_OK) throw std::runtime_error("the HTTP peer's log is unreachable");
        return body;
    }

    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

}  // namespace olvik::testing
