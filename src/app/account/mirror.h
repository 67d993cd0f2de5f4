#pragma once
// Where the cloud mirror lies: the mirror folder of the signed-in organisation, "Cloud/{organisation id}"
// in the program's configuration folder, and whether a path lies in the mirror. It follows the account (the
// organisation signed in), so it stands beside it, under the documents that save into it and the cloud.

#include <optional>
#include <string>
#include <string_view>

namespace olvik::cloud {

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

}  // namespace olvik::cloud
