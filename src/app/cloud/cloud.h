#pragma once
// The cloud designs as the Home page reads them: the `Cloud` global (the listing of the signed-in
// organisation's designs, whether a listing has completed since start and the last listing's error) and
// the two things a person does with one: open it and delete it.
//
// FIXME: the synchronisation (listing, downloads, uploads) is not built yet. Until it is, the `Cloud` global
// is installed by nothing but tests, and what the storage does (downloads into the mirror, deletes on the
// server) is reached through `CloudStorage`, which the global carries.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/cloud/api.h"

namespace olvik {
class DocumentsSide;
class WindowSide;
}  // namespace olvik

namespace olvik::cloud {

// What the cloud storage does for a design; every call returns at once and reports its own failures.
class CloudStorage {
  public:
    virtual ~CloudStorage() = default;
    // The mirror file of design `id` as the mirror's index names it; nothing when it has none.
    virtual std::optional<std::string> mirror_file(const std::string& id) const = 0;
    // Downloads the design into the mirror when needed, then opens it in a tab.
    virtual void open(const RemoteFile& file) = 0;
    // Deletes the design on the server, removes its mirror file and index entry and lists again.
    virtual void remove(const RemoteFile& file) = 0;
};

// The application global of the cloud mirror.
struct Cloud {
    // In listing order.
    std::vector<RemoteFile> files;
    // The message of the last failed listing; nothing after a successful one.
    std::optional<std::string> error;
    // Whether a listing has succeeded since start.
    bool listed = false;
    std::shared_ptr<CloudStorage> storage;
};

// Opens a cloud design: brings its tab to the front when its mirror file is open, else starts the
// storage's open. Nothing while signed out (no mirror folder) or without the `Cloud` global.
void open(const RemoteFile& file, DocumentsSide& documents);

// Deletes a cloud design after asking in `window`; refused while the design is open.
void delete_design(const RemoteFile& file, std::shared_ptr<WindowSide> window);

}  // namespace olvik::cloud
