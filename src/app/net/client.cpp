/*
 * Lets coroutines use the blocking agent without blocking their own thread. Client::send queues a
 * job and waits on a one-shot channel; a detached worker takes the job, runs fetch and sends the
 * answer that completes the wait. With four workers, at most four jobs run at once and later ones
 * wait in order of arrival.
 */
#include "app/net/client.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "app/async/oneshot.h"
#include "app/net/permits.h"
#include "design-core/base/check.h"

namespace olvik::net {

namespace {

using Job = std::function<void()>;
using Answer = Result<HttpResponse, std::string>;

// An unbounded job queue shared by the workers; it is never closed, so the workers live as long as the
// process.
class Workers {
  public:
    static constexpr int kCount = 4;

    Workers() {
        for (int number = 0; number < kCount; ++number) {
            std::thread thread;
            try {
                thread = std::thread([this] { run(); });
            } catch (...) {
                OLVIK_CHECK(false, "start HTTP worker");
            }
            const std::string name = "olvik-http-" + std::to_string(number);
            // Linux allows 15 characters, and "olvik-http-0" has 12. The handle must be used
            // before detach, which gives it up.
            pthread_setname_np(thread.native_handle(), name.c_str());
            thread.detach();
        }
    }

    void push(Job job) {
        {
            std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
        }
        ready_.notify_one();
    }

  private:
    void run() {
        for (;;) {
            Job job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            // Runs with the mutex released, so a slow download does not keep other workers from
            // the queue.
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<Job> jobs_;
};

Workers& http_workers() {
    static Workers* const workers = new Workers();  // never shut down
    return *workers;
}

// One request on a worker thread.
void fetch(const std::string& url, async::OneshotSender<Answer> reply) {
    // Tested before the permit is taken, so an abandoned request costs neither a permit nor a
    // connection. Once past this line, the download runs to its end.
    if (reply.is_closed()) return;
    HttpPermit permit = HttpPermit::acquire();
    Request request;
    request.url = url;
    auto sent = agent().send(request);
    if (!sent) {
        std::move(reply).send(design_core::err(std::move(sent).error()));
        return;
    }
    HttpResponse response;
    response.status = sent->status;
    response.body = std::move(sent->body);
    std::move(reply).send(std::move(response));
}

}  // namespace

async::Task<Answer> Client::send(HttpRequest request) const {
    if (request.method != "GET") co_return design_core::err(std::string("only GET requests are supported"));
    auto [reply, answer] = async::oneshot<Answer>();
    // std::function needs a copyable callable; the shared_ptr makes the closure copyable without
    // copying the sender. The job moves the sender out, so it can run just once.
    http_workers().push([url = std::move(request.url),
                         reply = std::make_shared<async::OneshotSender<Answer>>(std::move(reply))]() mutable {
        fetch(url, std::move(*reply));
    });
    // Two layers of failure: the outer one means that no answer came through the channel, the
    // inner Answer carries the agent's own error.
    auto reply_or_cancel = co_await answer;
    if (!reply_or_cancel) co_return design_core::err(std::move(reply_or_cancel).error());
    co_return std::move(reply_or_cancel).value();
}

async::Task<Answer> Client::post_json(std::string url, Bytes body) const {
    HttpRequest request = HttpRequest::get(std::move(url));
    request.method = "POST";
    request.body = std::move(body);
    return send(std::move(request));
}

}  // namespace olvik::net
