/*
 * Brings the agent server up and records where it listens. start_with makes the call queue, the
 * host that fills it and the HTTP server; once the server runs, it writes the port to disk and
 * creates the loop that empties the queue. Host and loop share the one queue. A server that does
 * not start ends the attempt, while a connection file that cannot be written costs only a line on
 * stderr.
 */
#include "app/mcp_host/start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "app/disk/disk.h"
#include "app/mcp_host/route.h"
#include "app/program/globals.h"

namespace olvik::mcp_host {

namespace {

using design_core::Unit;
using Written = design_core::Result<Unit, std::string>;

// identity() hands this text to agents, so the tool and argument names in it have to change
// together with the tools.
constexpr const char* instructions =
        "Olvik is a native design canvas whose layers are HTML elements with CSS. Work like a designer "
        "building in the open: call list_documents first; from Home use create_document, then get_document, "
        "create_artboard, and write_html one visual group at a time so the person watches the design build. "
        "Use inline styles with px units; flexbox and grid are fully supported, and so are absolute "
        "positioning, borders, radii, shadows, gradients, and web fonts installed on the machine (see "
        "list_fonts). Elements containing only text become text layers; set "
        "font-family/size/weight/line-height/color on them or an ancestor. The document has design tokens "
        "(get_tokens): write colors, type, spacing, and radii as var(--token) so layers stay linked to the "
        "theme, and add tokens with set_tokens. For a dark version, give tokens dark values (set_tokens with "
        "mode) and put a duplicated artboard in that mode with set_theme_mode. To match a reference 1:1, "
        "capture it (capture_url, or add_asset for a screenshot) and measure with compare_to_reference. "
        "Component states (selected, on/off) are variants: create_variant, then set_variant on instances. "
        "Check your work with get_screenshot after meaningful changes, and fix overflow by setting height: "
        "fit-content (or removing fixed heights). Document edits are undoable. Use batch_edit for atomic "
        "compound edits. Results include structuredContent with document and revision; pass if_revision to "
        "reject stale edits. Re-read with find_nodes, get_tree or get_node when the person changes the "
        "design. Several documents can be open, one per tab: tools act on the one in front unless you pass "
        "`document` (ids are listed by list_documents). Other agents may be working in Olvik at the same "
        "time, and the document in front can change under you: pass `document` on every call, and if_revision "
        "on edits that depend on what you last read. While you work, the document's tab shows that an agent "
        "is working. When your task is done, call finished_working with a one-line summary; the person is "
        "told you finished.";

void say(const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); }

// Reads errno, so call it right after the failing system call, before another call can overwrite
// the value.
Written system_error() { return design_core::err(file::os_error(errno)); }

// The folder and its missing parents, 0777 before the process's mask.
Written make_folders(const std::string& folder) {
    // Each pass makes a longer prefix: for /home/a/.config/olvik first /home, then /home/a,
    // /home/a/.config and the whole path. The search starts at 1 so that the leading slash gives
    // no empty part. After the last slash find returns npos, and substr(0, npos) is the full path.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return system_error();
        if (slash == std::string::npos) break;
    }
    // mkdir also answers EEXIST when a plain file has the name, so the final path is checked to be
    // a folder. stat follows links, so a link to a folder passes.
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return system_error();
    if (!S_ISDIR(info.st_mode)) return design_core::err(file::os_error(ENOTDIR));
    return Unit{};
}

Written write_all(int fd, const std::string& bytes) {
    std::size_t done = 0;
    // write may take fewer bytes than asked, so each pass goes on from `done`. EINTR means that a
    // signal came before a byte was written, and the same piece is tried again.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return system_error();
        // A zero return would leave `done` unchanged and the loop without an end.
        if (n == 0) return design_core::err(std::string("failed to write whole buffer"));
        done += std::size_t(n);
    }
    return Unit{};
}

}  // namespace

design_mcp::ServerIdentity identity() {
    design_mcp::ServerIdentity id;
    id.name = "olvik";
    id.version = "0.1.0";
    id.instructions = instructions;
    return id;
}

std::optional<std::string> config_folder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An empty value fails this test too, since its first character is the terminating zero.
    if (config != nullptr && config[0] == '/') return std::string(config) + "/olvik";
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/olvik";
    return std::nullopt;
}

Written write_connection_file(std::uint16_t port) {
    // The program's configuration folder, made when missing.
    const std::optional<std::string> folder = config_folder();
    if (!folder) return design_core::err(std::string("no app support folder"));
    if (auto made = make_folders(*folder); !made.ok()) return made;
    // A temporary file left by an earlier failed start goes first.
    const std::string target = *folder + "/mcp-connection.json";
    // The temporary file lies in the target's own folder, so the rename stays on one file system
    // and replaces the target in one step; a reader finds the old content or the new, not half of
    // it.
    const std::string temporary = target + ".tmp";
    ::unlink(temporary.c_str());
    // A new file that only the user may read.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return system_error();
    // The port written, then the file renamed into place.
    Written written = write_all(fd, "{\"port\":" + std::to_string(port) + "}");
    // The descriptor is closed even after a failed write, and a close error counts only when the
    // write went well, so the first cause is the one reported.
    if (::close(fd) != 0 && written.ok()) written = system_error();
    if (!written.ok()) return written;
    if (::rename(temporary.c_str(), target.c_str()) != 0) return system_error();
    return Unit{};
}

std::optional<std::string> start_with(std::uint16_t port, bool write_file, Route route,
                                      std::chrono::milliseconds timeout) {
    // The call queue, and the host that sends calls into it with their time limit.
    auto queue = std::make_shared<CallQueue>();
    auto host = std::make_shared<ChannelHost>(queue, timeout);
    // The server on the first free port of the ten from the one asked for; a failure is printed.
    auto started = design_mcp::HttpServer::start(port, identity(), host);
    if (!started.ok()) {
        say("MCP server failed to start: " + started.error());
        return std::nullopt;
    }
    auto server = std::make_shared<design_mcp::HttpServer>(std::move(started).value());
    // The address of the MCP endpoint.
    const std::string address = "http://127.0.0.1:" + std::to_string(server->port()) + "/mcp";
    // When asked, the connection file for the stdio bridge.
    if (write_file) {
        // The port comes from the server, not from the argument: asked for 7000 with 7000 taken
        // and 7001 free, the file says 7001.
        if (auto written = write_connection_file(server->port()); !written.ok()) {
            say("MCP connection file not written; mcp-stdio cannot connect: " + written.error());
        }
    }
    // The loop receives from here on; calls that came in before it wait in the queue.
    auto loop = std::make_shared<CallLoop>(std::move(queue), std::move(route));
    // The global keeps server and loop alive after this function returns. `server` is moved from
    // here, so the address had to be built earlier.
    Globals::of_app().set(McpServer{std::move(server), std::move(loop)});
    // The address, for the caller to print.
    return address;
}

std::optional<std::string> start_with(std::uint16_t port, bool write_file) {
    return start_with(port, write_file, [](std::string name, nlohmann::ordered_json arguments) {
        return route(std::move(name), std::move(arguments));
    });
}

}  // namespace olvik::mcp_host
