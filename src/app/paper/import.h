#pragma once
// Frames of the Paper application brought into an open design: those selected in Paper, or the one a
// link names. Each import fetches the frames' code and their file's tokens from Paper in the background,
// turns them into nodes, and inserts them on the UI thread as one undo step with the tokens taken into
// the design's theme. Failures are one error notice in the window; the design stays as it was.

#include <memory>
#include <string>
#include <vector>

#include "app/file/import.h"
#include "app/kit/window_side.h"
#include "app/paper_client/link.h"
#include "app/paper_client/session.h"

namespace olvik::file {

// Starts the import of the frames selected in Paper's active file and returns at once.
void import_from_paper(EditorHandle editor, std::shared_ptr<WindowSide> window);

// Starts the import of the frame `link` names and returns at once.
void import_paper_link(EditorHandle editor, paper::Link link, std::shared_ptr<WindowSide> window);

}  // namespace olvik::file

namespace olvik::paper {

// One frame fetched from Paper and imported as a page.
struct Frame {
    std::string node_id;
    file::PageImport page;
};

// The blocking half of both imports: the frames' pages made from their code and their file's tokens
// (JSX evaluated as a snippet with the tokens as its theme; HTML given the tokens as a style sheet),
// in the order asked. `node_ids` empty asks for Paper's selection in `file_id`, and `file_id` empty for
// Paper's active file. A failure reads as the end of "Could not import from Paper: …".
Result<std::vector<Frame>> fetch_frames(Session& session, std::string file_id,
                                                   std::vector<std::string> node_ids, bool fetch);

// The notice of a failed import.
std::string failure_notice(const std::string& why);

}  // namespace olvik::paper
