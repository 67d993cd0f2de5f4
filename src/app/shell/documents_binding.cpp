#include "app/shell/documents_binding.h"

#include <optional>
#include <string>
#include <utility>

#include "app/documents/closing.h"
#include "app/documents/list.h"
#include "app/documents/window_tabs.h"
#include "app/kit/window_root.h"
#include "app/shell/shell.h"

namespace olvik::shell {

namespace {

using documents::Documents;
using documents::WindowHandle;

// The Shell's reach into the list: each operation names the window by its root, which the list knows by
// its handle; a root the list does not hold is left alone.
class ClosingDocuments final : public ShellDocuments {
  public:
    void set_active(kit::WindowRoot* window) override {
        if (std::optional<WindowHandle> handle = documents::handle_of(window)) Documents::set_active(*handle);
    }
    void close_tab(kit::WindowRoot* window, std::uint64_t id) override {
        if (std::optional<WindowHandle> handle = documents::handle_of(window))
            documents::close_tab(*handle, id);
    }
    void close_other_tabs(kit::WindowRoot* window, std::uint64_t keep) override {
        if (std::optional<WindowHandle> handle = documents::handle_of(window))
            documents::close_other_tabs(*handle, keep);
    }
    void rename(kit::WindowRoot* window, std::uint64_t id, std::string text) override {
        if (std::optional<WindowHandle> handle = documents::handle_of(window))
            documents::rename(*handle, id, text);
    }
    void reveal(kit::WindowRoot* window, std::uint64_t id) override {
        if (std::optional<WindowHandle> handle = documents::handle_of(window)) documents::reveal(*handle, id);
    }
    // A window the list does not hold may close.
    bool request_window_close(kit::WindowRoot* window) override {
        const std::optional<WindowHandle> handle = documents::handle_of(window);
        return !handle || documents::request_window_close(*handle);
    }
    void close_window(kit::WindowRoot* window) override {
        if (std::optional<WindowHandle> handle = documents::handle_of(window)) documents::end_window(*handle);
    }
};

}  // namespace

std::shared_ptr<ShellDocuments> program_documents() {
    static const std::shared_ptr<ShellDocuments> documents = std::make_shared<ClosingDocuments>();
    return documents;
}

}  // namespace olvik::shell

// A window of the list shows its Shell, which reaches the list through the binding above.
olvik::documents::WindowTabs* olvik::documents::make_window_content(kit::WindowRoot* window) {
    return new shell::Shell(window);
}
