// Image jobs: which pictures the current page needs, the queue under which at most two load per editor
// (and two in the whole program, by the asset permits), the job that reads, fetches and decodes away
// from the UI thread, how results come back and are dropped when stale, and the retirement hand-overs.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include "app/async/executor.h"
#include "app/editor/editor.h"
#include "app/net/api.h"
#include "app/net/client.h"
#include "app/net/permits.h"
#include "app/shaders/prepare.h"
#include "images/data_url.h"
#include "images/decode.h"
#include "app/disk/disk.h"

namespace olvik {

using design_core::NodeId;

namespace {

// Jobs running per editor.
constexpr std::uint64_t jobs_per_editor = 2;
// The largest file read for a picture.
constexpr std::uint64_t largest_image_file = 268435456;

using BytesResult = design_core::Result<images::SharedBytes, std::string>;
using ImageResult = design_core::Result<std::pair<images::SharedImage, images::NaturalSize>, std::string>;
using ShaderResult = design_core::Result<::shaders::ImageData, std::string>;

images::SharedBytes share(std::vector<std::uint8_t> bytes) {
    return std::make_shared<const images::Bytes>(std::move(bytes));
}

// Step 3 of a shader image job: the picture as its image shader draws it, after the shader's processor,
// handed to the store unconverted.
ShaderResult prepare_shader_image(const images::Bytes& bytes, const std::optional<std::string>& processor) {
    auto prepared = shaders::prepare_image(bytes, processor);
    if (!prepared) return design_core::err(prepared.error());
    return std::move(prepared).value();
}

// Step 2 of a job: the bytes, wherever the store says they are.
async::Task<BytesResult> load_bytes(images::ImageSource source) {
    using Kind = images::ImageSource::Kind;
    switch (source.kind) {
        case Kind::Bytes:
            co_return BytesResult(source.bytes);
        case Kind::Data: {
            // The awaited work is a named local throughout: g++ 12 may destroy temporaries of a co_await
            // expression twice.
            auto work = async::background([url = source.text] { return images::decode_data_url(url); });
            auto bytes = co_await std::move(work);
            if (!bytes) co_return design_core::err(std::move(bytes).error());
            co_return BytesResult(share(std::move(bytes).value()));
        }
        case Kind::Path: {
            auto work = async::background([path = source.text] { return file::read_bounded(path, largest_image_file); });
            auto bytes = co_await std::move(work);
            if (!bytes) co_return design_core::err(std::move(bytes).error());
            co_return BytesResult(share(std::move(bytes).value()));
        }
        case Kind::Http: {
            const net::Client client;
            net::HttpRequest request = net::HttpRequest::get(source.text);
            auto sending = client.send(std::move(request));
            auto response = co_await std::move(sending);
            if (!response) co_return design_core::err(std::move(response).error());
            const std::uint16_t status = response->status;
            if (status < 200 || status > 299)
                co_return design_core::err(source.text + ": HTTP " + std::to_string(status) + " " +
                                           std::string(net::reason_phrase(status)));
            co_return BytesResult(share(std::move(response->body)));
        }
    }
    co_return design_core::err(std::string("unknown image source"));
}

}  // namespace

// One job. The permit is held from the start of the load until the result has been applied; the
// result is applied from the event loop rather than from this task, so that whatever the editor's
// subscribers do then (even ending every job) never touches a running task.
static async::Task<async::Done> run_image_job(WeakEditor weak, images::ImageSource source,
                                              ImageJob job,
                                              std::function<void(EditorHandle, std::shared_ptr<net::AssetPermit>,
                                                                 BytesResult, ImageResult, ShaderResult)>
                                                  apply) {
    auto acquiring = net::AssetPermit::acquire();
    auto permit = std::make_shared<net::AssetPermit>(co_await std::move(acquiring));
    auto loading = load_bytes(std::move(source));
    BytesResult bytes = co_await std::move(loading);
    ImageResult image = design_core::err(std::string());
    ShaderResult shader = design_core::err(std::string());
    if (job.kind == ImageJob::Kind::Image) {
        if (bytes) {
            auto work = async::background([data = *bytes] { return images::decode(*data); });
            auto decoded = co_await std::move(work);
            if (decoded)
                image = ImageResult(std::make_pair(decoded->image, decoded->natural));
            else
                image = design_core::err(std::move(decoded).error());
        } else {
            image = design_core::err(bytes.error());
        }
    } else {
        if (bytes) {
            auto work = async::background(
                [data = *bytes, processor = job.processor] { return prepare_shader_image(*data, processor); });
            shader = co_await std::move(work);
        } else {
            shader = design_core::err(bytes.error());
        }
    }
    async::post_to_ui([weak, permit, apply = std::move(apply), bytes = std::move(bytes), image = std::move(image),
                       shader = std::move(shader)]() mutable {
        if (EditorHandle editor = weak.lock())
            apply(std::move(editor), std::move(permit), std::move(bytes), std::move(image), std::move(shader));
    });
    co_return async::Done{};
}

namespace {

// The pictures one node asks for, in order: its image, its background images, its shader's image.
template <typename Want>
void node_images(const design_core::Node& node, const ShaderFills& fills, Want&& want) {
    if (const std::string* src = node.content.image_src()) want(ImageJob::image(*src));
    if (const design_core::BgImages* layers = node.style.background_image())
        for (const design_core::BgImage& layer : layers->layers)
            if (const auto* url = std::get_if<design_core::BgImage::Url>(&layer.layer)) want(ImageJob::image(url->url));
    if (std::optional<ShaderSpec> spec = fills.from_attrs(node.attributes)) {
        auto image = spec->params.find("image");
        if (image != spec->params.end() && image->is_string() && !image->get<std::string>().empty())
            want(ImageJob::shader(image->get<std::string>(), fills.processor(spec->id)));
    }
}

// Calls `visit` with each node of the subtrees of `tops`, in document order, until it answers false;
// whether it never did.
template <typename Visit>
bool each_below(const design_core::Document& document, std::span<const NodeId> tops, Visit&& visit) {
    std::vector<NodeId> stack(tops.rbegin(), tops.rend());
    while (!stack.empty()) {
        const design_core::Node* node = document.get(stack.back());
        stack.pop_back();
        if (!node) continue;
        if (const auto* children = node->content.child_ids())
            stack.insert(stack.end(), children->rbegin(), children->rend());
        if (!visit(*node)) return false;
    }
    return true;
}

}  // namespace

bool Editor::page_still_needs_no_images() const {
    // The last walk found nothing and nothing waits; the same roots on the page.
    if (!images_walked_at || !wanted_images.empty() || !image_queue.empty() || !queued_images.empty()) return false;
    if (document.roots() != images_walked_roots) return false;
    // What the page holds now that the last walk did not see: the nodes written since, and whatever hangs
    // under a parent whose child list changed (new nodes and moved subtrees); a record too old to tell
    // takes the walk.
    const std::optional<std::vector<NodeId>> written = document.layout_changes_since(*images_walked_at);
    const std::optional<std::vector<NodeId>> relisted = document.child_list_changes_since(*images_walked_at);
    if (!written || !relisted) return false;
    bool asks = false;
    auto none = [&](const design_core::Node& node) {
        node_images(node, shader_fills, [&](const ImageJob&) { asks = true; });
        return !asks;
    };
    for (NodeId id : *written)
        if (const design_core::Node* node = document.get(id); node && !none(*node)) return false;
    return each_below(document, *relisted, none);
}

void Editor::request_images() {
    Update update(*this);
    // The change record settled, so that the version kept below names everything the walk reads.
    (void)document.layout_revision();
    const std::uint64_t version = document.version();
    // A page that needed no pictures and whose change since brought none still needs none: the walk
    // would find no job, and none waits to leave the queue.
    if (page_still_needs_no_images()) {
        images_walked_at = version;
        start_image_jobs();
        return;
    }
    // The page's jobs in document order, each once.
    std::unordered_set<ImageJob, ImageJobHash> wanted;
    std::vector<ImageJob> jobs;
    auto want = [&](ImageJob job) {
        if (wanted.insert(job).second) jobs.push_back(std::move(job));
    };
    // The page's nodes in document order, each looked up once.
    each_below(document, document.roots(), [&](const design_core::Node& node) {
        node_images(node, shader_fills, want);
        return true;
    });
    images_walked_at = version;
    images_walked_roots = document.roots();
    // Jobs no longer wanted leave the queue; a running one runs on and its result is dropped.
    std::erase_if(image_queue, [&](const ImageJob& job) { return !wanted.contains(job); });
    std::erase_if(queued_images, [&](const ImageJob& job) { return !wanted.contains(job); });
    // 5 to 7. The new jobs join the queue once each, and the queue starts.
    for (ImageJob& job : jobs) queue_image(std::move(job));
    wanted_images = std::move(wanted);
    start_image_jobs();
}

void Editor::queue_image(ImageJob job) {
    if (queued_images.insert(job).second) image_queue.push_back(std::move(job));
}

void Editor::start_image_jobs() {
    Update update(*this);
    std::erase_if(image_tasks, [](const async::Task<async::Done>& task) { return task.done(); });
    while (images_in_flight < jobs_per_editor && !image_queue.empty()) {
        ImageJob job = std::move(image_queue.front());
        image_queue.pop_front();
        std::optional<images::ImageSource> source = job.kind == ImageJob::Kind::Image
                                                        ? images.request(job.source)
                                                        : images.request_shader_image(job.source, job.processor);
        if (!source) {
            queued_images.erase(job);
            continue;
        }
        ++images_in_flight;
        const std::uint64_t generation = image_generation;
        auto apply = [generation, job](EditorHandle editor, std::shared_ptr<net::AssetPermit> permit, BytesResult bytes,
                                       ImageResult image, ShaderResult shader) {
            if (job.kind == ImageJob::Kind::Image)
                editor->apply_image_result(job, generation, std::move(image), bytes ? *bytes : nullptr);
            else
                editor->apply_shader_result(job, generation, std::move(shader));
            permit.reset();  // the token returns once the result is in
        };
        image_tasks.push_back(run_image_job(self_, std::move(*source), job, std::move(apply)));
        image_tasks.back().start();
    }
}

void Editor::finish_job(const ImageJob& job) {
    if (images_in_flight > 0) --images_in_flight;
    queued_images.erase(job);
    start_image_jobs();
    notify();
}

namespace {

bool same_size(const std::optional<images::NaturalSize>& a, const std::optional<images::NaturalSize>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    return a->width == b->width && a->height == b->height;  // NaN never equals
}

std::optional<images::NaturalSize> recorded_size(const images::ImageStore& store, const std::string& source) {
    auto entry = store.rasters.find(source);
    if (entry == store.rasters.end()) return std::nullopt;
    return entry->second.size;
}

}  // namespace

void Editor::apply_image_result(ImageJob job, std::uint64_t generation, ImageResult result, images::SharedBytes bytes) {
    Update update(*this);
    if (generation != image_generation) return;
    if (wanted_images.contains(job)) {
        const auto old = recorded_size(images, job.source);
        images.finish_with_source(job.source, std::move(result), std::move(bytes));
        // A natural size that arrived or changed moves the layout of every root.
        if (!same_size(old, recorded_size(images, job.source))) layout->invalidate();
    }
    finish_job(job);
}

void Editor::apply_shader_result(ImageJob job, std::uint64_t generation, ShaderResult result) {
    Update update(*this);
    if (generation != image_generation) return;
    if (wanted_images.contains(job)) images.shaders.finish_image(job.source, job.processor, std::move(result));
    finish_job(job);
}

// ---- Retirement ----

std::vector<images::SharedImage> Editor::take_retired_images() {
    std::vector<images::SharedImage> out = images.take_retired();
    std::vector<images::SharedImage> more = effects.take_retired();
    out.insert(out.end(), more.begin(), more.end());
    return out;
}

std::vector<images::SharedImage> Editor::retire_all_images() {
    images.retire_all();
    effects.retire_all();
    effects.pending.clear();
    return take_retired_images();
}

std::vector<images::SharedImage> Editor::retire_image_atlas() {
    images.retire_atlas();
    effects.retire_atlas();
    return take_retired_images();
}

}  // namespace olvik
