/*
 * Keeps the rendered pictures of shader nodes and stills, and feeds render jobs to a worker
 * through a channel started by the first job. In a paint, frame() first applies the completions
 * posted so far, then returns the cached picture if its key matches, or else sends a job and shows
 * the older picture meanwhile; synchronous mode waits on a reply instead. begin_paint() belongs
 * before a paint's frames, as it resets the pixel allowance and the budget split. Jobs carry an
 * epoch that reset() raises, so late results are discarded. Pictures that are replaced or dropped
 * leave retirement handles in retired_.
 */
#include "images/shader_store.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "design-core/base/hash.h"
#include "shaders/catalog.h"

namespace olvik::images {

using design_core::NodeId;

namespace {

constexpr const char* kStopped = "shader worker stopped";

// The two arguments are treated differently, so the order in which the parts of a key are mixed
// counts.
std::size_t mix(std::size_t a, std::size_t b) { return a ^ (b + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2)); }

// round(value) (halves away from zero), at least 1, saturated into u32.
std::uint32_t side(double value) {
    double r = std::round(value);
    if (!(r >= 1)) r = 1;  // NaN too
    // Converting a double beyond the u32 range is undefined, so the cap has to come before the
    // cast.
    if (r >= 4294967295.0) return 4294967295u;
    return std::uint32_t(r);
}

void write_text(design_core::SipHasher13& h, std::string_view text) {
    h.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    // UTF-8 text cannot contain this byte, so it marks the end of a string: "ab" then "c" feeds
    // other bytes than "a" then "bc".
    const std::uint8_t end = 0xFF;
    h.write(std::span(&end, 1));
}

// Feeds the low byte first on any machine: 0x01020304 goes in as 04 03 02 01.
void write_u32(design_core::SipHasher13& h, std::uint32_t v) {
    std::uint8_t b[4];
    for (int i = 0; i < 4; ++i) b[i] = std::uint8_t(v >> (8 * i));
    h.write(std::span(b, 4));
}

// A parameter value fed to the hasher: its kind, then its content; objects keep their key order, and an
// integer differs from a floating-point number of equal value.
void write_json(design_core::SipHasher13& h, const ::shaders::Json& value) {
    const std::uint8_t kind = std::uint8_t(value.type());
    h.write(std::span(&kind, 1));
    switch (value.type()) {
        case ::shaders::Json::value_t::object:
            h.write_u64(value.size());
            for (auto it = value.begin(); it != value.end(); ++it) {
                write_text(h, it.key());
                write_json(h, it.value());
            }
            break;
        case ::shaders::Json::value_t::array:
            // The count shows where a nested array ends; without it [[1],2] and [[1,2]] would feed
            // the same bytes.
            h.write_u64(value.size());
            for (const auto& item : value) write_json(h, item);
            break;
        case ::shaders::Json::value_t::string: write_text(h, value.get_ref<const std::string&>()); break;
        case ::shaders::Json::value_t::boolean: h.write_u64(value.get<bool>() ? 1 : 0); break;
        case ::shaders::Json::value_t::number_integer: h.write_u64(std::uint64_t(value.get<std::int64_t>())); break;
        case ::shaders::Json::value_t::number_unsigned: h.write_u64(value.get<std::uint64_t>()); break;
        // The raw bits are hashed, so 0.0 and -0.0 count as different values.
        case ::shaders::Json::value_t::number_float: h.write_u64(std::bit_cast<std::uint64_t>(value.get<double>())); break;
        // A null is told apart by its kind byte alone.
        default: break;
    }
}

std::uint64_t pixel_bytes(const SharedImage& image) {
    if (!image || image->frames.empty()) return 0;
    // Counts the first frame only, at four bytes a pixel: 100 × 50 weighs 20,000.
    return image->frames.front().bgra.size();
}

template <typename T>
void erase_all(std::vector<T>& list, const T& value) {
    list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

std::size_t TargetHash::operator()(const Target& target) const noexcept {
    // The leading 1 or 2 separates the two kinds of target before their contents are mixed in.
    if (const NodeId* node = std::get_if<NodeId>(&target)) return mix(1, std::hash<std::uint64_t>{}(node->value));
    const StillTarget& still = std::get<StillTarget>(target);
    return mix(mix(2, std::hash<std::string>{}(still.name)), std::hash<std::uint64_t>{}(still.number));
}

std::size_t ShaderStore::ImageKeyHash::operator()(const ImageKey& key) const noexcept {
    std::size_t h = std::hash<std::string>{}(key.first);
    return key.second ? mix(h, std::hash<std::string>{}(*key.second)) : mix(h, 7);
}

// ---- Reply, job channel, wake, shared state ----

void ShaderReply::send(ShaderResult result) {
    {
        std::lock_guard lock(mutex_);
        // A result is dropped once the reply is closed, or while an earlier one still waits to be
        // taken.
        if (result_ || closed_) return;
        result_.emplace(std::move(result));
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once.
    changed_.notify_all();
}

void ShaderReply::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    changed_.notify_all();
}

// Never blocks. A result sent before close() is still handed out, because it is checked first;
// after that a closed reply answers with the stopped error, and an open one with nullopt.
std::optional<ShaderResult> ShaderReply::try_take() {
    std::lock_guard lock(mutex_);
    if (result_) return std::exchange(result_, std::nullopt);
    if (closed_) return ShaderResult(design_core::err(std::string(kStopped)));
    return std::nullopt;
}

std::optional<ShaderResult> ShaderReply::wait_for(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    // The predicate covers spurious wake-ups and a result that came before the wait began. When
    // the limit passes with neither a result nor a close, the caller gets nullopt.
    changed_.wait_for(lock, limit, [&] { return result_.has_value() || closed_; });
    if (result_) return std::exchange(result_, std::nullopt);
    if (closed_) return ShaderResult(design_core::err(std::string(kStopped)));
    return std::nullopt;
}

bool ShaderReply::answered() const {
    std::lock_guard lock(mutex_);
    return result_.has_value() || closed_;
}

// The job is moved from only on success. On false the caller still owns it intact, which
// ShaderStore::send relies on to read its target and close its reply.
bool ShaderJobChannel::send(ShaderJob& job) {
    {
        std::lock_guard lock(mutex_);
        if (receiving_closed_ || sending_closed_) return false;
        queue_.push_back(std::move(job));
    }
    arrived_.notify_one();
    return true;
}

std::optional<ShaderJob> ShaderJobChannel::receive() {
    std::unique_lock lock(mutex_);
    // The count is raised under the same lock that idle() takes, so a receiver is seen as waiting
    // only while it is really in this wait.
    ++waiting_;
    arrived_.wait(lock, [&] { return !queue_.empty() || sending_closed_; });
    --waiting_;
    // An empty queue here means sending was closed, which is the receiver's signal to finish.
    if (queue_.empty()) return std::nullopt;
    ShaderJob job = std::move(queue_.front());
    queue_.pop_front();
    return job;
}

// The nullopt does not tell an empty queue from a closed channel; sending_closed() does.
std::optional<ShaderJob> ShaderJobChannel::try_receive() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return std::nullopt;
    ShaderJob job = std::move(queue_.front());
    queue_.pop_front();
    return job;
}

void ShaderJobChannel::close_sending() {
    // The queue is swapped out so that replies are closed and jobs destroyed without holding the
    // channel's mutex. A job already received is not affected.
    std::deque<ShaderJob> dropped;
    {
        std::lock_guard lock(mutex_);
        sending_closed_ = true;
        // Nobody wants them any more: a closed document's fills, a picker's previews after a reset.
        dropped.swap(queue_);
    }
    // Every waiting receiver has to see the close, so notifying one would not do.
    arrived_.notify_all();
    for (ShaderJob& job : dropped)
        if (job.reply) job.reply->close();
}

void ShaderJobChannel::close_receiving() {
    std::deque<ShaderJob> dropped;
    {
        std::lock_guard lock(mutex_);
        // From here send() refuses jobs. Setting this in the same locked step as the swap means no
        // job can slip into the queue after it was emptied.
        receiving_closed_ = true;
        dropped.swap(queue_);
    }
    // Waiting callers learn that no answer comes.
    for (ShaderJob& job : dropped)
        if (job.reply) job.reply->close();
}

bool ShaderJobChannel::sending_closed() const {
    std::lock_guard lock(mutex_);
    return sending_closed_;
}

bool ShaderJobChannel::idle() const {
    std::lock_guard lock(mutex_);
    // A job that was queued but not yet picked up by a woken receiver still counts as work.
    return waiting_ > 0 && queue_.empty();
}

void ShaderWake::set(std::function<void()> wake) {
    std::lock_guard lock(mutex_);
    wake_ = std::move(wake);
}

void ShaderWake::operator()() const {
    std::lock_guard lock(mutex_);
    if (wake_) wake_();
}

void ShaderWake::shut() {
    // Declared before the lock so that it is destroyed after the unlock: whatever the callable
    // owns is released without the mutex held.
    std::function<void()> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(wake_);
}

void ShaderShared::set_error(std::string text) {
    std::lock_guard lock(error_mutex);
    error = std::move(text);
}

void ShaderShared::post(ShaderCompletion completion) {
    {
        // The completion is stored before the wake, so whoever is woken finds it, and the lock is
        // gone by then, so the wake may lead straight into collect().
        std::lock_guard lock(completions_mutex);
        completions.push_back(std::move(completion));
    }
    (*wake)();
}

// Tells whether a job's result is still wanted. Stills belong to no node and depend on the epoch
// alone; with no live set, every node counts as live.
bool ShaderShared::current(std::uint64_t job_epoch, const Target& target) {
    if (job_epoch != epoch.load()) return false;
    const NodeId* node = std::get_if<NodeId>(&target);
    if (!node) return true;
    std::lock_guard lock(live_mutex);
    return !live || live->contains(*node);
}

// ---- The store ----

ShaderStore::ShaderStore() = default;

ShaderStore::~ShaderStore() {
    // The worker may outlive the store by one render; it then wakes nobody.
    shared_->wake->shut();
    // Closes the replies of queued jobs and ends a blocked receive().
    drop_jobs();
}

void ShaderStore::drop_jobs() {
    if (jobs_) jobs_->close_sending();
    // With the pointer cleared, the next send() makes a new channel and starts a worker for it.
    jobs_.reset();
}

double ShaderStore::elapsed_ms() const {
    // While time is held, every call returns the same value, so frames asked for at different
    // moments share one time.
    if (held_elapsed_) return *held_elapsed_;
    const auto since = Clock::now() - started_;
    if (since.count() < 0) return 0;
    const auto s = std::chrono::duration_cast<std::chrono::seconds>(since);
    // Whole seconds and the remainder are converted apart to keep precision over long runs: 1.5 s
    // becomes 1 × 1000 + 500,000,000 ÷ 1,000,000 = 1500.
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since - s);
    return double(s.count()) * 1000.0 + double(ns.count()) / 1'000'000.0;
}

void ShaderStore::hold_time(bool on) {
    if (on) {
        // Holds nest, and only the outermost one freezes the clock. started_ is not shifted, so
        // after the last release time jumps to the real elapsed value.
        if (holds_++ == 0) held_elapsed_ = elapsed_ms();
        return;
    }
    // A release without a matching hold is ignored, so the count cannot go below zero.
    if (holds_ > 0 && --holds_ == 0) {
        held_elapsed_.reset();
        left_out_.clear();
    }
}

// The picture may lag behind the spec, since a miss outside synchronous mode answers with the
// cached one and leaves the new one to a later collect(). Null means an unknown shader, a failed
// synchronous render or no earlier picture.
SharedImage ShaderStore::frame(NodeId node, const ::shaders::ShaderSpec& spec, float width, float height,
                               float pixel_ratio, float opacity) {
    // 1.
    collect();
    // 2.
    const ::shaders::Catalog& catalog = ::shaders::catalog();
    const ::shaders::Shader* shader = catalog.shader(spec.id);
    if (!shader) return nullptr;
    // 3.
    const double speed = spec.number("speed");
    const double frame_at = spec.number("frame");
    const bool animated = speed != 0 && !synchronous_;
    // Recorded for cache hits as well: the number of entries divides the next paint's budget, and
    // trim_frames() spares the nodes listed here.
    painted_[node] = animated;
    // 4.
    double budget = shader->max_pixel_count ? *shader->max_pixel_count : catalog.default_max_pixel_count;
    if (!synchronous_) {
        // With four nodes in the last paint each may use a quarter of shared_budget, or less if
        // the shader's own limit is lower.
        const double share = shared_budget / double(painted_last_);
        if (!std::isnan(share)) budget = std::min(budget, share);
    }
    // 5. The budget bounds the area; no side exceeds the largest texture either.
    double w = double(width), h = double(height);
    // Scaling both sides by the square root meets an area limit: 2000 × 2000 under a budget of
    // 1,000,000 gives √0.25 = 0.5, so 1000 × 1000. The inner floor of 1 avoids dividing by zero
    // for an empty box, and the outer cap of 1 prevents enlarging.
    double factor_d = std::min(1.0, std::sqrt(budget / std::max(w * h, 1.0)));
    if (w * factor_d > largest_side) factor_d = std::min(factor_d, largest_side / w);
    // Works on the factor already lowered for the width. One factor serves both sides, so the
    // proportions hold up to rounding.
    if (h * factor_d > largest_side) factor_d = std::min(factor_d, largest_side / h);
    const float factor = float(factor_d);
    const std::uint32_t fw = side(w * double(factor)), fh = side(h * double(factor));
    // 6.
    std::string source;
    if (const auto found = spec.params.find("image"); found != spec.params.end() && found->is_string())
        source = found->get<std::string>();
    ImageKey image_key{source, shader->processor};
    std::optional<::shaders::ImageData> picture;
    // A pending or failed entry is found too: the shader then renders without a picture, and the
    // key is not added to wanted_ again.
    if (auto found = images_.find(image_key); found != images_.end()) {
        if (const auto* ready = std::get_if<::shaders::ImageData>(&found->second)) picture = *ready;
    } else if (!source.empty()) {
        wanted_.insert(image_key);
    }
    // 7.
    design_core::SipHasher13 content_hasher;
    write_text(content_hasher, spec.id);
    write_json(content_hasher, spec.params);
    write_u32(content_hasher, fw);
    write_u32(content_hasher, fh);
    // The pixel ratio shrinks by the same factor as the sides.
    write_u32(content_hasher, std::bit_cast<std::uint32_t>(pixel_ratio * factor));
    // Opacity enters the hash in 256 steps, 0.5 becoming 128, so changes too small to move the
    // byte reuse the cached picture.
    const std::uint8_t opacity_byte = std::uint8_t(std::clamp(std::round(double(opacity) * 255.0), 0.0, 255.0));
    content_hasher.write(std::span(&opacity_byte, 1));
    // The flag separates having no picture from having one, so the picture's arrival changes the
    // hash and causes a new render.
    content_hasher.write_u64(picture ? 1 : 0);
    if (picture) content_hasher.write_u64(picture->hash);
    const std::uint64_t content = content_hasher.finish();
    // 8.
    const double time = speed == 0 ? frame_at : frame_at + speed * elapsed_ms();
    // 9.
    design_core::SipHasher13 key_hasher;
    key_hasher.write_u64(content);
    // Time is kept out of the content hash and added only here. With frame 500, speed 2 and 1000
    // ms elapsed it is 2500, and the key changes as it advances; at speed 0 it stays at the frame
    // value and the key is stable.
    key_hasher.write_u64(std::bit_cast<std::uint64_t>(time));
    const std::uint64_t key = key_hasher.finish();
    // 10.
    SharedImage fallback;
    if (auto found = frames_.find(node); found != frames_.end()) {
        if (found->second.key == key) return found->second.image;
        fallback = found->second.image;
    }
    // 11, 12.
    if (shared_->stopped.load()) return fallback;
    // Failures are remembered by content, without time, so an animated shader that failed is not
    // sent again at each new time, only once its content changes.
    if (auto failed = failed_.find(Target(node)); failed != failed_.end() && failed->second == content) return fallback;

    auto job_of = [&](std::shared_ptr<ShaderReply> reply) {
        ShaderJob job;
        job.reply = std::move(reply);
        job.spec = spec;
        job.target = node;
        job.epoch = epoch_;
        job.key = key;
        job.content = content;
        job.time = time;
        job.image = picture;
        job.width = fw;
        job.height = fh;
        job.pixel_ratio = pixel_ratio * factor;
        job.opacity = opacity;
        return job;
    };
    // 13.
    if (synchronous_) {
        if (left_out_.contains(node)) return fallback;
        auto reply = std::make_shared<ShaderReply>();
        // With no worker, send() closes the reply, so the wait below ends at once with an error.
        send(job_of(reply));
        if (gathering_) {
            // Nothing is waited for while gathering: the reply is kept with the epoch and key that
            // deliver() needs to file its result.
            awaited_.push_back(Awaited{node, epoch_, key, reply});
            return fallback;
        }
        // A miss waits a bounded time: a slow or hung GPU leaves the cached frame, or none.
        std::optional<ShaderResult> answer = reply->wait_for(synchronous_wait);
        if (!answer) return fallback;
        if (!answer->ok()) return nullptr;
        SharedImage image = answer->value();
        // Files the picture under this key, so asking again for the same content and time is a
        // cache hit.
        deliver(Awaited{node, epoch_, key, nullptr}, ShaderResult(image));
        return image;
    }
    // 14.
    if (in_flight_.contains(Target(node))) return fallback;
    const double pixels = double(fw) * double(fh);
    // Limits the pixels sent in one paint. A node turned away is not marked in flight, so a later
    // paint can try it again.
    if (sent_pixels_ + pixels > paint_send_limit) return fallback;
    // The mark has to come before send(), which erases it if the job is refused; set afterwards,
    // it would block the node with no completion to clear it.
    in_flight_.insert(Target(node));
    sent_pixels_ += pixels;
    send(job_of(nullptr));
    return fallback;
}

void ShaderStore::deliver(const Awaited& awaited, ShaderResult result) {
    // A late, failed or empty result leaves the cached picture as it is.
    if (awaited.epoch != epoch_ || !result.ok() || !result.value()) return;
    FrameEntry& entry = frames_[awaited.node];
    // Delivering the picture already held must not retire it, as its textures are still in use.
    if (entry.image && entry.image != result.value()) retire(std::move(entry.image));
    entry.key = awaited.key;
    entry.image = std::move(result).value();
    ++generation_;
}

void ShaderStore::send(ShaderJob job) {
    // 1.
    std::optional<std::string> start_error;
    if (!jobs_) {
        jobs_ = std::make_shared<ShaderJobChannel>();
        design_core::Result<bool, std::string> started =
            start_ ? start_(ShaderWorkerArgs{jobs_, shared_}) : design_core::err(std::string("no shader worker"));
        if (!started.ok()) {
            start_error = "could not start shader worker: " + started.error();
            shared_->stopped.store(true);
            shared_->set_error(*start_error);
            // Closing the receiving end makes the send below fail, so a failed start takes the
            // same path as a worker that has stopped.
            jobs_->close_receiving();
        }
    }
    // 2.
    if (jobs_->send(job)) return;
    in_flight_.erase(job.target);
    shared_->stopped.store(true);
    // The more precise start error is kept when there is one.
    if (!start_error) shared_->set_error(kStopped);
    if (job.reply) job.reply->close();
    (*shared_->wake)();
}

void ShaderStore::collect() {
    // 1.
    std::vector<ShaderCompletion> taken;
    {
        std::lock_guard lock(shared_->completions_mutex);
        // Swapping keeps the lock short: new completions can be posted while these are applied.
        taken.swap(shared_->completions);
    }
    // 2.
    for (ShaderCompletion& c : taken) {
        // Checked before in_flight_ is touched: reset() has already emptied that set, and an old
        // completion must not clear the mark of a newer job for the same target.
        if (c.epoch != epoch_) continue;
        in_flight_.erase(c.target);
        if (const NodeId* node = std::get_if<NodeId>(&c.target)) {
            std::lock_guard lock(shared_->live_mutex);
            // A node that prune() found gone gets no new frame entry, though its in-flight mark is
            // cleared.
            if (shared_->live && !shared_->live->contains(*node)) continue;
        }
        if (!c.result.ok()) {
            failed_[c.target] = c.content;
            continue;
        }
        failed_.erase(c.target);
        SharedImage image = std::move(c.result).value();
        ++generation_;
        if (const NodeId* node = std::get_if<NodeId>(&c.target)) {
            FrameEntry& entry = frames_[*node];
            if (entry.image) retire(std::move(entry.image));
            entry = FrameEntry{c.key, std::move(image)};
            // Moves the node to the back, so the front of frame_order_ is the frame that arrived
            // longest ago.
            erase_all(frame_order_, *node);
            frame_order_.push_back(*node);
        } else {
            SharedImage& still = stills_[c.target];
            if (still) retire(std::move(still));
            still = std::move(image);
        }
    }
    // 3.
    if (!taken.empty()) trim_frames();
}

void ShaderStore::begin_paint() {
    // The floor of 1 keeps the share in frame() from dividing by zero after a paint without
    // shaders.
    painted_last_ = std::max<std::uint64_t>(1, painted_.size());
    painted_.clear();
    sent_pixels_ = 0;
}

std::uint64_t ShaderStore::frame_bytes() const {
    std::uint64_t total = 0;
    for (const auto& [node, entry] : frames_) total += pixel_bytes(entry.image);
    return total;
}

void ShaderStore::trim_frames() {
    std::uint64_t total = frame_bytes();
    while (total > frame_budget && !frame_order_.empty()) {
        auto victim = std::find_if(frame_order_.begin(), frame_order_.end(),
                                   [&](NodeId id) { return !painted_.contains(id); });
        // If every candidate has been painted, the total may stay above the budget rather than
        // take a picture from the screen.
        if (victim == frame_order_.end()) break;
        const NodeId id = *victim;
        frame_order_.erase(victim);
        if (auto found = frames_.find(id); found != frames_.end()) {
            // The total is unsigned, so the subtraction is capped to keep it from wrapping below
            // zero.
            total -= std::min(total, pixel_bytes(found->second.image));
            retire(std::move(found->second.image));
            frames_.erase(found);
            ++generation_;
        }
    }
}

void ShaderStore::trim_images() {
    // Another copy of the token means someone holds the images, so trimming is only noted as
    // pending.
    if (hold_token_.use_count() > 1) {
        trim_pending_ = true;
        return;
    }
    trim_pending_ = false;
    auto bytes_of = [](const ShaderImage& image) -> std::uint64_t {
        const auto* ready = std::get_if<::shaders::ImageData>(&image);
        // Pending and failed entries weigh nothing.
        return ready && ready->pixels ? ready->pixels->size() : 0;
    };
    std::uint64_t total = 0;
    for (const auto& [key, image] : images_) total += bytes_of(image);
    // The newest entry always stays, even if it alone exceeds the budget.
    while (total > image_budget && image_order_.size() >= 2) {
        const ImageKey key = image_order_.front();
        image_order_.erase(image_order_.begin());
        if (auto found = images_.find(key); found != images_.end()) {
            total -= std::min(total, bytes_of(found->second));
            images_.erase(found);
        }
    }
}

// Returns true only when the key is new, so a source is loaded once; a failed one counts as
// present and is not requested again.
bool ShaderStore::request_image(const std::string& source, const std::optional<std::string>& processor) {
    ImageKey key{source, processor};
    if (source.empty() || images_.contains(key)) return false;
    images_.emplace(key, ShaderImagePending{});
    image_order_.push_back(std::move(key));
    return true;
}

void ShaderStore::finish_image(const std::string& source, const std::optional<std::string>& processor,
                               design_core::Result<::shaders::ImageData, std::string> outcome) {
    ImageKey key{source, processor};
    if (outcome.ok())
        images_.insert_or_assign(key, ShaderImage(std::move(outcome).value()));
    else
        images_.insert_or_assign(key, ShaderImage(ShaderImageFailed{std::move(outcome).error()}));
    // A finished image moves to the back of the order, which puts it last in line for the trim
    // that follows.
    erase_all(image_order_, key);
    image_order_.push_back(std::move(key));
    ++generation_;
    trim_images();
}

std::optional<std::string> ShaderStore::error() const {
    std::lock_guard lock(shared_->error_mutex);
    return shared_->error;
}

void ShaderStore::prune(const design_core::Document& document) {
    // A store that holds nothing has nothing to let go and no job whose node could have gone: it reads no
    // layer, and every node counts as live until a later prune finds what it then holds.
    if (frames_.empty() && frame_order_.empty() && painted_.empty() && in_flight_.empty() && failed_.empty() &&
        images_.empty() && image_order_.empty() && awaited_.empty()) {
        std::lock_guard lock(shared_->live_mutex);
        shared_->live.reset();
        return;
    }
    // 1.
    std::unordered_set<NodeId> live;
    // Keys are built like those in frame(), source plus the shader's processor, so the two can be
    // compared directly.
    ImageKeys needed;
    for (NodeId id : document.all_in_order(document.roots())) {
        const design_core::Node* node = document.get(id);
        if (!node) continue;
        const std::optional<std::string_view> shader = node->attr("data-shader");
        if (!shader) continue;
        live.insert(id);
        // 5.
        if (std::optional<std::string_view> image = node->attr("data-image")) {
            const ::shaders::Shader* entry = ::shaders::catalog().shader(*shader);
            needed.insert(ImageKey{std::string(*image), entry ? entry->processor : std::nullopt});
        }
    }
    {
        std::lock_guard lock(shared_->live_mutex);
        shared_->live = live;
    }
    // Looser than the live set: a node that merely lost its data-shader passes. Its in-flight mark
    // then waits for the completion, and trim_frames() copes with an order entry that has no
    // frame.
    auto has = [&](NodeId id) { return document.get(id) != nullptr; };
    // 2.
    for (auto it = frames_.begin(); it != frames_.end();) {
        const design_core::Node* node = document.get(it->first);
        if (!node || !node->attr("data-shader")) {
            retire(std::move(it->second.image));
            it = frames_.erase(it);
            ++generation_;
        } else {
            ++it;
        }
    }
    // 3, 4.
    std::erase_if(frame_order_, [&](NodeId id) { return !has(id); });
    std::erase_if(painted_, [&](const auto& entry) { return !has(entry.first); });
    auto keep_target = [&](const Target& t) {
        const NodeId* id = std::get_if<NodeId>(&t);
        // Stills have no node in the document, so their marks and failures outlast a prune.
        return !id || has(*id);
    };
    std::erase_if(in_flight_, [&](const Target& t) { return !keep_target(t); });
    std::erase_if(failed_, [&](const auto& entry) { return !keep_target(entry.first); });
    // 6.
    std::erase_if(images_, [&](const auto& entry) { return !needed.contains(entry.first); });
    // Runs after images_ is reduced, so the order list names only entries that remain.
    std::erase_if(image_order_, [&](const ImageKey& key) { return !images_.contains(key); });
}

void ShaderStore::reset() {
    // 1, 2.
    ++epoch_;
    // Raised before the jobs are dropped, so a render still running is already out of date when it
    // posts.
    shared_->epoch.store(epoch_);
    {
        std::lock_guard lock(shared_->live_mutex);
        shared_->live.reset();
    }
    // 3.
    drop_jobs();
    // 4.
    shared_->stopped.store(false);
    {
        // Together with the cleared stopped flag, this lets the next frame() send jobs again after
        // a failure.
        std::lock_guard lock(shared_->error_mutex);
        shared_->error.reset();
    }
    // 5, 6.
    retire_all();
    images_.clear();
    image_order_.clear();
    wanted_.clear();
    in_flight_.clear();
    failed_.clear();
    painted_.clear();
    awaited_.clear();
    ++generation_;
}

void ShaderStore::retire(SharedImage image) {
    if (!image) return;
    // The handle carries only the id and frame count, so the pixels can be freed as soon as no one
    // else shares the picture.
    retired_.push_back(retirement_handle(*image));
}

void ShaderStore::retire_all() {
    for (auto& [node, entry] : frames_) retire(std::move(entry.image));
    for (auto& [target, image] : stills_) retire(std::move(image));
    // The generation changes only if there was something to lose.
    if (!frames_.empty() || !stills_.empty()) ++generation_;
    frames_.clear();
    stills_.clear();
    frame_order_.clear();
}

// Unlike retire_all(), this keeps the pictures cached and leaves the generation alone; only
// handles for their textures are queued.
void ShaderStore::retire_atlas() {
    for (const auto& [node, entry] : frames_)
        if (entry.image) retired_.push_back(retirement_handle(*entry.image));
    for (const auto& [target, image] : stills_)
        if (image) retired_.push_back(retirement_handle(*image));
}

bool ShaderStore::begin_still(const Target& target, std::uint64_t content) {
    if (shared_->stopped.load()) return false;
    if (auto failed = failed_.find(target); failed != failed_.end() && failed->second == content) return false;
    // The insert both tests and marks: false means a job for this target is already under way.
    // After true the caller is expected to send the job, whose completion clears the mark in
    // collect().
    return in_flight_.insert(target).second;
}

// Leaves out time and opacity, and serves begin_still() to recognise content that has already
// failed.
std::uint64_t ShaderStore::still_content(const ::shaders::ShaderSpec& spec, std::uint32_t width, std::uint32_t height) {
    design_core::SipHasher13 h;
    write_text(h, spec.id);
    write_json(h, spec.params);
    write_u32(h, width);
    write_u32(h, height);
    return h.finish();
}

SharedImage ShaderStore::still(const std::string& name, std::uint64_t number) const {
    auto found = stills_.find(Target(StillTarget{name, number}));
    // Null until a render of this still has been collected.
    return found == stills_.end() ? nullptr : found->second;
}

}  // namespace olvik::images
