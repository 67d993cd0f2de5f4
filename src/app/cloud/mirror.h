#pragma once
// What saving asks of the cloud mirror: the mirror folder of the signed-in organisation, whether a path
// lies in the mirror, and the upload of a design saved into it. The mirror is "Cloud/{organisation id}"
// in the program's configuration folder.
//
// FIXME: the synchronisation is not built yet; until it is, the upload and the rename are reached through
// the `cloud::Session` global, which nothing but tests installs.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace olvik::cloud {

// What saving hands to the synchronisation; no global installed: nothing is sent.
struct Session {
    // Starts the upload of the new version of a design file that lies in the mirror; returns at once.
    std::function<void(const std::string& path)> upload;
    // Renames the cloud design of a mirror file after the file's new stem; returns at once.
    std::function<void(const std::string& old_path, const std::string& new_path)> rename;
};

// The organisation of the signed-in account: its id while the `Account` global holds a session token and
// a profile, and only when the id is one plain folder name (not empty, "." or "..", no "/" or NUL, at most
// 255 bytes): the service's answer never names a folder elsewhere.
std::optional<std::string> organization();

// "Cloud" in the program's configuration folder; nothing without a configuration folder.
std::optional<std::string> root();

// The mirror folder of the signed-in organisation, created (with its parents) when missing; nothing while
// signed out, for an organisation id that is not a plain folder name, or when it cannot be created.
std::optional<std::string> dir();

// Whether `path` lies under the mirror's root, compared component by component as written; false
// without a configuration folder.
bool is_cloud_path(std::string_view path);

// Called after every successful save: starts the upload when the file lies in the mirror of the
// signed-in organisation; otherwise nothing. Never blocks.
void saved(const std::string& path);

// Called after a design file was renamed on disk: when the file lies directly in the mirror folder of
// the signed-in organisation and the new name has a stem, starts the rename of its cloud design;
// otherwise nothing. Never blocks, reports nothing.
void renamed(const std::string& old_path, const std::string& new_path);

}  // namespace olvik::cloud
