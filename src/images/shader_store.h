#pragma once
// The document's shader store: the rendered frames of its shader fills, the prepared pictures of image
// shaders and the still pictures of the shader picker. Used on the UI thread only; it never renders
// there. Each paint asks `frame` for a node's newest frame; when that frame is out of date and the
// paint's pixel budget allows, a `Job` goes to the document's worker thread, which the store starts
// through the function it is given on its first job. The worker appends a `Completion` to the shared
// list and calls the wake; the next paint's `collect` files it. Every image the store stops using is
// retired at once: its pixels are freed and a pixel-less handle with its id waits on `retired` for the
// window to drop its textures.
//
// It stays here, in the images library, and not beside its worker (app/shaders/worker): the document's
// image store holds it (`ImageStore::shaders`) and the painter reads frames from it, both in this library,
// which stands below the application. The worker renders with the application's GPU renderer, so it lives
// there; the store starts it only through the function the application gives it.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "design-core/base/result.h"
#include "design-core/document/document.h"
#include "images/render_image.h"
#include "shaders/image.h"
#include "shaders/params.h"

namespace olvik::images {

using ShaderResult = design_core::Result<SharedImage, std::string>;

// What a render is for: a node's fill at its painted size, or a named still picture (the picker's
// previews use (shader id, 0)).
struct StillTarget {
    std::string name;
    std::uint64_t number = 0;
    bool operator==(const StillTarget&) const = default;
};
using Target = std::variant<design_core::NodeId, StillTarget>;

struct TargetHash {
    std::size_t operator()(const Target& target) const noexcept;
};

// The answer to one job that a caller waits for: filled once by the worker, from any thread. A reply
// whose worker drops it without an answer closes.
class ShaderReply {
  public:
    void send(ShaderResult result);
    void close();
    // The answer once it is there; nothing while it is not (or after it was taken).
    std::optional<ShaderResult> try_take();
    // Waits at most `limit`; nothing when the answer is not there by then. A closed reply answers
    // "shader worker stopped".
    std::optional<ShaderResult> wait_for(std::chrono::milliseconds limit);
    bool answered() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<ShaderResult> result_;
    bool closed_ = false;
};

// One render request.
struct ShaderJob {
    std::shared_ptr<ShaderReply> reply;  // only for a caller that waits
    ::shaders::ShaderSpec spec;
    Target target;
    // Picker previews only: a built-in sample picture's bytes and its processor.
    struct Sample {
        const std::uint8_t* data = nullptr;
        std::size_t size = 0;
        std::optional<std::string> processor;
    };
    std::optional<Sample> sample;
    std::uint64_t epoch = 0;
    std::uint64_t key = 0;      // the frame key; 0 for previews
    std::uint64_t content = 0;  // the content key
    double time = 0;            // milliseconds of animation
    std::optional<::shaders::ImageData> image;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    float pixel_ratio = 1;
    float opacity = 1;
};

// A finished job nobody waited for, as the worker posts it.
struct ShaderCompletion {
    Target target;
    ShaderResult result = design_core::err(std::string());
    std::uint64_t epoch = 0;
    std::uint64_t key = 0;
    std::uint64_t content = 0;
};

// The job channel: unbounded, many senders, one receiver. It closes for the receiver when the store
// drops its sending end, and for the store when the worker has gone.
class ShaderJobChannel {
  public:
    // False once the worker has gone; the job is then left with the caller.
    bool send(ShaderJob& job);
    // The next job, waiting for it; nothing once the store has closed the channel and it is empty.
    std::optional<ShaderJob> receive();
    // The next job without waiting.
    std::optional<ShaderJob> try_receive();
    // The store's end is dropped: the jobs still queued go with it, their waiting callers told that no
    // answer comes; a worker stops before the next job of the batch it holds.
    void close_sending();
    void close_receiving();  // the worker has ended
    bool sending_closed() const;
    // Whether a worker waits in `receive` with nothing queued (it has done all it took).
    bool idle() const;

  private:
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<ShaderJob> queue_;
    bool sending_closed_ = false;
    bool receiving_closed_ = false;
    int waiting_ = 0;
};

// The wake of the UI thread: a callable over the editor's capacity-1 channel. The store's end can be
// shut, after which the worker's calls do nothing (the program may be gone).
class ShaderWake {
  public:
    void set(std::function<void()> wake);
    void operator()() const;
    void shut();

  private:
    mutable std::mutex mutex_;
    std::function<void()> wake_;
};

// What the store shares with its worker thread.
struct ShaderShared {
    std::mutex completions_mutex;
    std::vector<ShaderCompletion> completions;
    std::mutex error_mutex;
    std::optional<std::string> error;
    std::atomic<bool> stopped{false};
    std::atomic<std::uint64_t> epoch{0};
    std::mutex live_mutex;
    std::optional<std::unordered_set<design_core::NodeId>> live;  // none: every node is live
    std::shared_ptr<ShaderWake> wake = std::make_shared<ShaderWake>();

    void set_error(std::string text);
    void post(ShaderCompletion completion);
    // Is a job of this epoch and target still wanted?
    bool current(std::uint64_t job_epoch, const Target& target);
};

// What the worker thread is given.
struct ShaderWorkerArgs {
    std::shared_ptr<ShaderJobChannel> jobs;
    std::shared_ptr<ShaderShared> shared;
};

// Starts the worker (a thread that runs until the channel closes for it); an error text when it cannot.
using StartShaderWorker = std::function<design_core::Result<bool, std::string>(ShaderWorkerArgs)>;

// A prepared picture of an image shader.
struct ShaderImagePending {};
struct ShaderImageFailed {
    std::string message;
};
using ShaderImage = std::variant<ShaderImagePending, ::shaders::ImageData, ShaderImageFailed>;

class ShaderStore {
  public:
    using ImageKey = std::pair<std::string, std::optional<std::string>>;  // (source, processor)
    struct ImageKeyHash {
        std::size_t operator()(const ImageKey& key) const noexcept;
    };
    using ImageKeys = std::unordered_set<ImageKey, ImageKeyHash>;
    using Clock = std::chrono::steady_clock;

    // The pixels of all fills painted in the previous paint; the most new jobs of one paint.
    static constexpr double shared_budget = 1'600'000;
    static constexpr double paint_send_limit = 1'604'096;
    static constexpr std::uint64_t frame_budget = 32ull << 20;
    static constexpr std::uint64_t image_budget = 64ull << 20;
    // The longest side of a frame.
    static constexpr double largest_side = 8192;
    // How long a synchronous miss waits for its frame.
    static constexpr std::chrono::milliseconds synchronous_wait{2000};

    ShaderStore();
    ~ShaderStore();
    ShaderStore(const ShaderStore&) = delete;
    ShaderStore& operator=(const ShaderStore&) = delete;

    // How the worker is started (the editor's thread; a scripted worker in tests) and how it wakes the
    // UI thread. Without a starter the store cannot render.
    void set_worker(StartShaderWorker start) { start_ = std::move(start); }
    void set_wake(std::function<void()> wake) { shared_->wake->set(std::move(wake)); }

    // The node's newest frame; none while there is none to show. Sizes in device pixels.
    SharedImage frame(design_core::NodeId node, const ::shaders::ShaderSpec& spec, float width, float height,
                      float pixel_ratio, float opacity);
    void send(ShaderJob job);
    void collect();
    void begin_paint();
    void trim_frames();
    void trim_images();
    ImageKeys take_wanted() { return std::exchange(wanted_, {}); }
    bool request_image(const std::string& source, const std::optional<std::string>& processor);
    void finish_image(const std::string& source, const std::optional<std::string>& processor,
                      design_core::Result<::shaders::ImageData, std::string> outcome);
    std::optional<std::string> error() const;
    void prune(const design_core::Document& document);
    void reset();
    void retire(SharedImage image);
    void retire_all();
    void retire_atlas();
    std::shared_ptr<int> hold() const { return hold_token_; }
    void set_synchronous(bool on) { synchronous_ = on; }
    bool synchronous() const { return synchronous_; }
    std::vector<SharedImage> take_retired() { return std::exchange(retired_, {}); }
    bool trim_pending() const { return trim_pending_; }

    // Snapshot renders. While the time is held, every fill's animation time is that of the moment it was
    // held. While gathering, a synchronous miss does not wait: its reply job leaves and is kept, for the
    // render to await as a task and hand back with `deliver`, so that the paint after finds the frame.
    // Holds nest: the time is taken by the first and let go with the last.
    void hold_time(bool on);
    void set_gathering(bool on) { gathering_ = on; }
    // A reply that did not come back in time: the fill is left out of the held render.
    void leave_out(design_core::NodeId node) { left_out_.insert(node); }
    struct Awaited {
        design_core::NodeId node;
        std::uint64_t epoch = 0;
        std::uint64_t key = 0;
        std::shared_ptr<ShaderReply> reply;
    };
    std::vector<Awaited> take_awaited() { return std::exchange(awaited_, {}); }
    void deliver(const Awaited& awaited, ShaderResult result);

    // A still picture's job may leave: the store is not stopped, the same content has not failed, and no
    // job of the target is out; it is then counted as out.
    bool begin_still(const Target& target, std::uint64_t content);
    // The content key of a still picture: the shader id, its parameter values and the size.
    static std::uint64_t still_content(const ::shaders::ShaderSpec& spec, std::uint32_t width, std::uint32_t height);

    // Is the node's cached frame the one its fill shows now? For the effect keys.
    bool frame_ready(design_core::NodeId node) const { return frames_.contains(node); }
    // The node's cached frame, of whatever time and size; none without one.
    SharedImage cached(design_core::NodeId node) const {
        auto found = frames_.find(node);
        return found == frames_.end() ? nullptr : found->second.image;
    }
    // Grows whenever a frame lands or frames are dropped: what was painted with the store may differ.
    std::uint64_t generation() const { return generation_; }

    // Kept for the image store's rasters: set while an offscreen view paints.
    bool exporting = false;

    // What tests and diagnostics read.
    const std::unordered_map<ImageKey, ShaderImage, ImageKeyHash>& images() const { return images_; }
    SharedImage still(const std::string& name, std::uint64_t number) const;
    std::size_t frame_count() const { return frames_.size(); }
    std::uint64_t frame_bytes() const;
    bool in_flight(const Target& target) const { return in_flight_.contains(target); }
    std::uint64_t epoch() const { return epoch_; }
    const std::shared_ptr<ShaderShared>& shared() const { return shared_; }
    bool has_worker() const { return jobs_ != nullptr; }
    // Expires with the store: tasks that wait across its life ask it first.
    std::weak_ptr<const int> liveness() const { return alive_; }

  private:
    struct FrameEntry {
        std::uint64_t key = 0;
        SharedImage image;
    };
    struct Sizing {
        std::uint32_t width = 1, height = 1;
        float factor = 1;
    };

    void drop_jobs();
    double elapsed_ms() const;

    StartShaderWorker start_;
    std::shared_ptr<ShaderJobChannel> jobs_;
    std::vector<design_core::NodeId> frame_order_;
    std::vector<ImageKey> image_order_;
    std::vector<SharedImage> retired_;
    Clock::time_point started_ = Clock::now();
    std::optional<double> held_elapsed_;
    int holds_ = 0;
    std::unordered_set<design_core::NodeId> left_out_;
    std::shared_ptr<ShaderShared> shared_ = std::make_shared<ShaderShared>();
    std::unordered_set<Target, TargetHash> in_flight_;
    std::unordered_map<Target, std::uint64_t, TargetHash> failed_;
    std::unordered_map<design_core::NodeId, FrameEntry> frames_;
    std::unordered_map<Target, SharedImage, TargetHash> stills_;
    std::unordered_map<ImageKey, ShaderImage, ImageKeyHash> images_;
    std::shared_ptr<int> hold_token_ = std::make_shared<int>(0);
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
    ImageKeys wanted_;
    std::unordered_map<design_core::NodeId, bool> painted_;
    std::uint64_t painted_last_ = 1;
    double sent_pixels_ = 0;
    std::uint64_t epoch_ = 0;
    bool trim_pending_ = false;
    bool synchronous_ = false;
    bool gathering_ = false;
    std::vector<Awaited> awaited_;
    std::uint64_t generation_ = 0;
};

}  // namespace olvik::images
