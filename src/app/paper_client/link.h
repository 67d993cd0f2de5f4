#pragma once
// Links to a frame of the Paper application, as its "Copy link" gives them:
// https://app.paper.design/file/{file id}/{node id}, or with the page between them
// (…/file/{file id}/{page id}/{node id}).

#include <optional>
#include <string>
#include <string_view>

namespace olvik::paper {

struct Link {
    std::string file_id;
    std::string node_id;
    bool operator==(const Link&) const = default;
};

// The frame `text` links to: white space around it ignored, the scheme (http or https) optional, the
// host case-blind, a query and a fragment cut off; the file id is the path's segment after "file" and
// the node id its last, with one page segment at most between them. None for any other text.
std::optional<Link> parse_link(std::string_view text);

}  // namespace olvik::paper
