/*
 * Moves each source through wanted, loading, ready and failed, and keeps similar books for vector
 * textures rendered outside painting. Painting calls raster(), which records misses; a job claims
 * a source with request(), learns where its bytes are, and reports through finish_with_source().
 * Dropped pictures collect in retired until take_retired() hands them over. Eviction spares what
 * the current frame painted, so begin_frame() must precede painting and end_frame() follow it.
 * raster_bytes must change with every picture that enters or leaves rasters, because eviction is
 * decided by it.
 */
#include "images/image_store.h"

#include <algorithm>

#include "design-core/base/check.h"
#include "design-core/base/hash.h"
#include "images/decode.h"
#include "images/live_nodes.h"

namespace olvik::images {

namespace {

constexpr std::uint64_t max_embed_bytes = 268'435'456;

bool is_web(std::string_view source) {
    return source.starts_with("http://") || source.starts_with("https://");
}
bool is_data(std::string_view source) {
    return source.size() > 4 && source.starts_with("data:");
}

ImageSource bytes_source(SharedBytes bytes) {
    ImageSource out;
    out.kind = ImageSource::Kind::Bytes;
    out.bytes = std::move(bytes);
    return out;
}

ImageSource text_source(ImageSource::Kind kind, std::string text) {
    ImageSource out;
    out.kind = kind;
    out.text = std::move(text);
    return out;
}

// The url() layers of a node's background.
void background_urls(const design_core::Node& node, const std::function<void(const std::string&)>& found) {
    const design_core::BgImages* images = node.style.background_image();
    if (images == nullptr) return;
    for (const auto& layer : images->layers) {
        if (const auto* url = std::get_if<design_core::ImageUrl>(&layer.layer)) found(url->url);
    }
}

}  // namespace

design_core::Result<SharedBytes, std::string> EmbedSource::read(const FileReader& reader) const {
    // Bytes already held go out as the same shared buffer; the size limit and the picture check
    // concern files.
    if (kind == Kind::Bytes) return bytes;
    auto read = reader(path, max_embed_bytes);
    if (!read) return design_core::err(std::move(read).error());
    if (!is_image(*read)) return design_core::err(path + " is not an image");
    return std::make_shared<const Bytes>(std::move(read).value());
}

ImageStore::ImageStore() = default;

std::optional<std::pair<SharedImage, NaturalSize>> ImageStore::raster(std::string_view source) {
    if (source.empty()) return std::nullopt;
    // Ticks on every lookup, not every frame, so last_use also orders pictures used within one
    // frame.
    ++clock;
    auto found = rasters.find(source);
    if (found != rasters.end()) {
        RasterEntry& entry = found->second;
        entry.last_use = clock;
        // An export does not mark the picture as painted in this frame, so it gives no protection
        // from eviction through last_frame.
        if (!shaders.exporting) entry.last_frame = frame;
        // An evicted entry is back in the Wanted state while its name may have left the set
        // through take_wanted(), so it is asked for again here. Loading and failed entries are
        // not.
        if (std::holds_alternative<Wanted>(entry.state) && !wanted.contains(source)) wanted.emplace(source);
        if (const auto* ready = std::get_if<Ready>(&entry.state)) return std::pair{ready->image, ready->size};
        return std::nullopt;
    }
    RasterEntry entry;
    entry.last_use = clock;
    // The frame count starts at 1, so 0 stands for a picture no frame has painted yet.
    entry.last_frame = shaders.exporting ? 0 : frame;
    rasters.emplace(std::string(source), std::move(entry));
    wanted.emplace(source);
    return std::nullopt;
}

std::optional<ImageSource> ImageStore::request(std::string_view source) {
    if (source.empty()) return std::nullopt;
    auto found = rasters.find(source);
    // Only an unknown or wanted source passes. A failed one is therefore not retried while its
    // entry stays in that state.
    if (found != rasters.end() && !std::holds_alternative<Wanted>(found->second.state)) return std::nullopt;
    if (found == rasters.end()) found = rasters.emplace(std::string(source), RasterEntry{}).first;
    // Claimed before the location is looked up, so a second request for the same source gets
    // nothing.
    found->second.state = Loading{};
    auto where = source_of(source);
    if (!where) {
        auto entry = rasters.find(source);
        OLVIK_CHECK(entry != rasters.end(), "requested source");
        // source_of() finds nothing only for a path that is not absolute while no folder is set;
        // without this the entry would stay loading, as no job will report on it.
        entry->second.state = Failed{"relative path without a saved file"};
    }
    return where;
}

std::optional<ImageSource> ImageStore::source_of(std::string_view source) const {
    auto entry = rasters.find(source);
    // Kept bytes come first, so an evicted picture is decoded again without being fetched. The
    // data and web tests must precede resolve_path(), which would join such a URL to the folder as
    // if it were a file name.
    if (entry != rasters.end() && entry->second.bytes) return bytes_source(entry->second.bytes);
    auto asset = sources.find(source);
    if (asset != sources.end()) return bytes_source(asset->second);
    if (is_data(source)) return text_source(ImageSource::Kind::Data, std::string(source));
    if (is_web(source)) return text_source(ImageSource::Kind::Http, std::string(source));
    auto path = resolve_path(source);
    if (!path) return std::nullopt;
    return text_source(ImageSource::Kind::Path, std::move(*path));
}

std::optional<std::string> ImageStore::resolve_path(std::string_view source) const {
    if (source.starts_with("file://")) source.remove_prefix(7);
    if (source.starts_with('/')) return std::string(source);
    if (!folder) return std::nullopt;
    if (source.empty()) return *folder;
    // With the folder /docs, img/a.png becomes /docs/img/a.png; a folder that already ends in a
    // slash gets no second one.
    return *folder + (folder->ends_with('/') ? "" : "/") + std::string(source);
}

// Books a ready picture out: its handle goes to retired and its size leaves raster_bytes. The
// state itself is untouched, so the caller must replace it or erase the entry, or the same picture
// would be booked out twice. Other states are ignored.
void ImageStore::drop_ready(const ImageState& state) {
    if (const auto* ready = std::get_if<Ready>(&state)) {
        retired.push_back(retirement_handle(*ready->image));
        raster_bytes = saturating_sub(raster_bytes, image_bytes(*ready->image));
    }
}

void ImageStore::finish_with_source(
    std::string_view source, design_core::Result<std::pair<SharedImage, NaturalSize>, std::string> result,
    SharedBytes bytes) {
    auto found = rasters.find(source);
    if (found == rasters.end()) return;  // pruned while the job ran
    ++generation;
    RasterEntry& entry = found->second;
    // The old state is taken out before it is overwritten, so that a picture being replaced can
    // still be retired below.
    ImageState previous = std::move(entry.state);
    if (result.ok()) {
        auto [image, size] = std::move(result).value();
        entry.size = size;
        // Bytes are kept only where sources has no copy of its own, which saves holding the asset
        // twice.
        if (bytes && !sources.contains(source)) entry.bytes = std::move(bytes);
        raster_bytes = saturating_add(raster_bytes, image_bytes(*image));
        entry.state = Ready{std::move(image), size};
    } else {
        entry.state = Failed{std::move(result).error()};
    }
    drop_ready(previous);
    // The new picture may have pushed the total over the budget, so room is made now and not only
    // at the end of a frame.
    trim_rasters();
}

std::optional<ImageSource> ImageStore::request_shader_image(const std::string& source,
                                                            const std::optional<std::string>& processor) {
    if (!shaders.request_image(source, processor)) return std::nullopt;
    auto where = source_of(source);
    // The shader store has accepted the request by now, so a source without a location is answered
    // here with an error; no job will do it.
    if (!where) shaders.finish_image(source, processor, design_core::err(std::string("unreadable source")));
    return where;
}

std::optional<EmbedSource> ImageStore::embed_source(std::string_view source) const {
    auto asset = sources.find(source);
    if (asset != sources.end()) return EmbedSource{EmbedSource::Kind::Bytes, asset->second, {}};
    // This test stands before the lookup in rasters, so a data or web source yields nothing even
    // when its downloaded bytes are held. Only an entry in sources, checked above, takes
    // precedence over it.
    if (source.empty() || is_data(source) || source.starts_with("data:") || is_web(source))
        return std::nullopt;
    auto entry = rasters.find(source);
    if (entry != rasters.end() && entry->second.bytes)
        return EmbedSource{EmbedSource::Kind::Bytes, entry->second.bytes, {}};
    auto path = resolve_path(source);
    if (!path) return std::nullopt;
    return EmbedSource{EmbedSource::Kind::Path, nullptr, std::move(*path)};
}

std::uint64_t ImageStore::gradient_content(GradientKey key, std::uint64_t revision,
                                           const design_core::BgImage& layer) {
    auto found = gradient_hashes_.find(key);
    // The layer is not compared when the revision matches, so the caller must pass a new revision
    // whenever the layer changes. In return the layer is turned into CSS text and hashed once per
    // revision.
    if (found != gradient_hashes_.end() && found->second.first == revision) return found->second.second;
    const std::uint64_t hash = design_core::hash_of(layer.to_css());
    gradient_hashes_[key] = {revision, hash};
    return hash;
}

void ImageStore::prune(const design_core::Document& document) {
    ++generation;
    LiveNodes live(document);
    // Any layer may name a source, so the layers are read for the sources they name, but only while the
    // store holds one: a store without pictures reads no layer.
    if (!rasters.empty() || !wanted.empty()) {
        TextSet referenced;
        for (design_core::NodeId id : document.all_in_order(document.roots())) {
            const design_core::Node* node = document.get(id);
            if (node == nullptr) continue;
            if (const std::string* src = node->content.image_src()) referenced.insert(*src);
            // A data-image attribute counts as a use only on a node that also has data-shader.
            if (node->attr("data-shader")) {
                if (auto image = node->attr("data-image")) referenced.emplace(*image);
            }
            background_urls(*node, [&](const std::string& url) { referenced.insert(url); });
        }
        for (auto entry = rasters.begin(); entry != rasters.end();) {
            if (referenced.contains(entry->first)) {
                ++entry;
                continue;
            }
            // Must come before the erase, which destroys the state holding the picture. Entries
            // still loading go too; finish_with_source() then finds no entry and discards the late
            // result.
            drop_ready(entry->second.state);
            entry = rasters.erase(entry);
        }
        // Names nobody refers to any more are dropped here as well, so that no job is started for
        // them.
        std::erase_if(wanted, [&](const std::string& source) { return !referenced.contains(source); });
    }
    // What is kept per node asks after each node it holds.
    auto alive = [&](std::uint64_t node) { return live(design_core::NodeId{node}); };
    vector_textures.prune_if(alive);
    gradient_textures.prune_if(alive);
    std::erase_if(gradient_hashes_, [&](const auto& item) { return !alive(item.first.node); });
    shaders.prune(document);
}

void ImageStore::trim_rasters() {
    // A second owner of export_hold suspends eviction, so pictures an export relies on stay until
    // it lets go of its copy.
    if (export_hold.use_count() > 1 || raster_bytes <= raster_budget) return;
    std::vector<std::pair<std::uint64_t, RasterEntry*>> candidates;
    for (auto& [source, entry] : rasters) {
        // A picture is evicted only if its bytes are at hand to decode again; one without them
        // stays, even over the budget.
        const bool rebuildable = entry.bytes || sources.contains(source);
        if (std::holds_alternative<Ready>(entry.state) && entry.last_frame != frame && rebuildable) {
            // Pointers to entries stay valid because nothing is inserted into or erased from
            // rasters before the function ends.
            candidates.emplace_back(entry.last_use, &entry);
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [last_use, entry] : candidates) {
        // Goes from the longest unused and stops once the total fits: with a budget of 128 MiB,
        // 150 held and candidates of 10, 20 and 5, the first two go and the third stays at 120.
        if (raster_bytes <= raster_budget) break;
        drop_ready(entry->state);
        // Bytes and natural size survive in the entry; the next raster() call puts the source back
        // on the wanted list.
        entry->state = Wanted{};
    }
}

std::vector<SharedImage> ImageStore::take_retired() {
    // Exchanging leaves the list empty, so each handle is given out once.
    std::vector<SharedImage> out = std::exchange(retired, {});
    for (auto* list : {&vector_textures, &gradient_textures}) {
        auto more = list->take_retired();
        out.insert(out.end(), more.begin(), more.end());
    }
    // The shadow cache has another key type, hence another class, and cannot join the loop above.
    auto shadows = shadow_textures.take_retired();
    out.insert(out.end(), shadows.begin(), shadows.end());
    auto shader_images = shaders.take_retired();
    out.insert(out.end(), shader_images.begin(), shader_images.end());
    return out;
}

void ImageStore::retire_all() {
    ++generation;
    // The handles must be collected before the map is cleared. The retired list itself is kept for
    // take_retired(), and embedded assets in sources stay, so pictures can be loaded again.
    for (const auto& [source, entry] : rasters) drop_ready(entry.state);
    rasters.clear();
    vector_textures.clear();
    gradient_textures.clear();
    shadow_textures.clear();
    gradient_hashes_.clear();
    wanted.clear();
    wanted_vectors_.clear();
    queued_vectors_.clear();
    // Failures are forgotten and may be tried again, but keys marked as rendering stay: their jobs
    // still run and finish_vector() will report on them.
    std::erase_if(vector_states_, [](const auto& item) { return !item.second; });
    raster_bytes = 0;
    shaders.retire_all();
}

void ImageStore::retire_atlas() {
    for (const auto& [source, entry] : rasters) {
        // Unlike drop_ready(), this leaves the entry ready and raster_bytes unchanged: the decoded
        // picture stays in the store and only its handle is listed for release.
        if (const auto* ready = std::get_if<Ready>(&entry.state))
            retired.push_back(retirement_handle(*ready->image));
    }
    vector_textures.retire_atlas();
    gradient_textures.retire_atlas();
    shadow_textures.retire_atlas();
    shaders.retire_atlas();
}

SharedImage ImageStore::shadow(const Radii& radii, const std::vector<Drop>& drops, const Bounds& bounds,
                               float width, float height, float scale) {
    const std::uint64_t key = design_core::hash_of(shadow_key_text(radii, drops, width, height, scale));
    // Equal shadow descriptions share one picture, so rendering happens only on a miss.
    if (SharedImage cached = shadow_textures.get(key)) return cached;
    SharedImage image = to_render_image(render_shadow(radii, drops, bounds, width, height, scale));
    shadow_textures.insert(key, image);
    return image;
}

bool ImageStore::want_vector(const TextureKey& key, const std::function<std::string()>& svg) {
    ++vector_misses;
    // A key present here is either rendering or failed; both mean no new job.
    if (vector_states_.contains(key)) return false;
    for (const VectorJob& job : wanted_vectors_)
        if (job.key == key) return false;
    // svg() runs only for a key not yet listed, so the document is not built again for each
    // repeated miss.
    wanted_vectors_.push_back(VectorJob{key, svg()});
    return true;
}

bool ImageStore::vector_failed(const TextureKey& key) const {
    auto found = vector_states_.find(key);
    // An unknown key has not failed; true in the map means it is still rendering.
    return found != vector_states_.end() && !found->second;
}

// Call it once after a painting: with nothing newly wanted it empties the queue.
void ImageStore::queue_wanted_vectors() { queued_vectors_ = std::exchange(wanted_vectors_, {}); }

std::optional<VectorJob> ImageStore::next_vector() {
    while (vectors_rendering_ < vector_jobs && !queued_vectors_.empty()) {
        VectorJob job = std::move(queued_vectors_.front());
        queued_vectors_.erase(queued_vectors_.begin());
        // The key may have been rendered or have failed since it was queued; such a job is dropped
        // without using a slot.
        if (vector_states_.contains(job.key) || vector_textures.get(job.key)) continue;
        // Each job handed out must be answered by finish_vector(), on failure too, or its slot
        // stays taken; after two unanswered jobs this returns nothing.
        vector_states_[job.key] = true;
        ++vectors_rendering_;
        return job;
    }
    return std::nullopt;
}

void ImageStore::finish_vector(const TextureKey& key, design_core::Result<SharedImage, std::string> result) {
    // The guard keeps the unsigned count from wrapping below zero.
    if (vectors_rendering_ > 0) --vectors_rendering_;
    ++generation;
    if (result.ok()) {
        vector_states_.erase(key);
        vector_textures.insert(key, std::move(result).value());
        return;
    }
    std::size_t failures = 0;
    for (const auto& [known, rendering] : vector_states_) failures += rendering ? 0 : 1;
    // The finishing key is not yet marked failed and so is not counted. With 256 failures on
    // record all are forgotten and only the new one is kept, which bounds the map but lets old
    // failures be tried again.
    if (failures >= kept_vector_failures)
        std::erase_if(vector_states_, [](const auto& item) { return !item.second; });
    vector_states_[key] = false;
}

void ImageStore::begin_frame() {
    ++frame;
    vector_textures.advance_frame();
    gradient_textures.advance_frame();
    shadow_textures.advance_frame();
}

void ImageStore::end_frame() {
    // Before painting, pictures this frame is about to use still carry an older last_frame and
    // could be evicted, so trimming belongs here.
    trim_rasters();
    vector_textures.trim(vector_textures.frame());
    gradient_textures.trim(gradient_textures.frame());
    shadow_textures.trim(shadow_textures.frame());
}

}  // namespace olvik::images
