#pragma once
// The document's store of shader-fill images, as the image store holds it: the editor's shader image jobs
// bring it each fill's picture prepared for its shader. It keeps the pending requests, the outcomes, the
// retired list, the exporting flag and the export hold, and its images are retired like any other.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "design-core/document/document.h"
#include "images/render_image.h"

namespace olvik::images {

class ShaderStore {
  public:
    using ImageKey = std::pair<std::string, std::optional<std::string>>;  // (source, processor)

    // True when a load job must start for the pair; false when it is known already.
    bool request_image(const std::string& source, const std::optional<std::string>& processor);
    // The outcome of a job: decoded pixels or a message.
    void finish_image(const std::string& source, const std::optional<std::string>& processor,
                      design_core::Result<SharedImage, std::string> result);
    void prune(const design_core::Document& document);
    void reset();
    void retire_all();
    void retire_atlas();
    std::vector<SharedImage> take_retired() { return std::exchange(retired_, {}); }

    // Grows whenever an image lands or images are dropped.
    std::uint64_t generation() const { return generation_; }

    bool exporting = false;
    std::shared_ptr<int> export_hold = std::make_shared<int>(0);

    const std::set<ImageKey>& pending() const { return pending_; }
    const std::map<ImageKey, design_core::Result<SharedImage, std::string>>& images() const {
        return images_;
    }

  private:
    std::uint64_t generation_ = 0;
    std::vector<SharedImage> retired_;
    std::set<ImageKey> pending_;
    std::map<ImageKey, design_core::Result<SharedImage, std::string>> images_;
};

}  // namespace olvik::images
