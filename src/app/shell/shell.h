#pragma once
// The root view of a window: the Home tab, one tab per design open in the window and at most one Settings
// tab, the front one among them, the in-place rename of a tab and the window-level actions (close, next
// and previous tab, change the document key, connect an agent). The documents list puts designs into
// tabs and takes them out again; the Shell never closes a document by itself, every close goes through
// the list, which asks about unsaved changes first. UI thread only.

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/documents/window_tabs.h"
#include "app/editor/editor.h"

class QLineEdit;

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::workspace {
class Workspace;
}

namespace olvik::shell {

class Frame;

enum class TabKind : std::uint8_t { Document, Settings };

struct Tab {
    std::uint64_t id = 0;
    TabKind kind = TabKind::Document;
    EditorHandle editor;                       // documents only
    QPointer<workspace::Workspace> workspace;  // documents only
    QPointer<QWidget> settings;                // the Settings tab only
    std::string title;
    bool dirty = false;
    Subscription observer;  // the editor's notifications; none for Settings
};

// What the Shell asks of the documents list; the program's list, or a recording fake in tests.
class ShellDocuments {
  public:
    virtual ~ShellDocuments() = default;
    // Records `window` as the front window.
    virtual void set_active(kit::WindowRoot* window) = 0;
    // Closes a tab, asking first about unsaved changes; the removal comes back as `Shell::remove_tab`.
    virtual void close_tab(kit::WindowRoot* window, std::uint64_t id) = 0;
    virtual void close_other_tabs(kit::WindowRoot* window, std::uint64_t keep) = 0;
    virtual void rename(kit::WindowRoot* window, std::uint64_t id, std::string text) = 0;
    // Shows the tab's file in the file manager.
    virtual void reveal(kit::WindowRoot* window, std::uint64_t id) = 0;
    // True when the window may close now; otherwise the list asks and closes it itself.
    virtual bool request_window_close(kit::WindowRoot* window) = 0;
    virtual void close_window(kit::WindowRoot* window) = 0;
};

class Shell : public documents::WindowTabs {
    Q_OBJECT

  public:
    // An in-place rename: the input and the tab it edits.
    struct Rename {
        QPointer<QLineEdit> input;
        std::uint64_t id = 0;
    };

    // The Shell of `window`, which it titles; `documents` null: the program's documents list.
    explicit Shell(kit::WindowRoot* window, std::shared_ptr<ShellDocuments> documents = nullptr,
                   QWidget* parent = nullptr);
    ~Shell() override;

    // The eight operations. None fails; an id that names no tab is ignored (`activate` shows Home).
    void add_document(std::uint64_t id, EditorHandle editor) override;
    void activate(std::optional<std::uint64_t> id) override;
    void remove_tab(std::uint64_t id) override;
    void cycle(int step);
    void move_tab(std::uint64_t dragged, std::uint64_t target);
    void start_rename(std::uint64_t id);
    void open_settings(std::uint64_t id) override;

    const std::vector<Tab>& tabs() const { return tabs_; }
    std::vector<documents::TabEntry> tab_entries() const override;
    // The front tab; nothing while Home is in front.
    std::optional<std::uint64_t> active() const override { return active_; }
    const Tab* tab(std::uint64_t id) const;
    const std::optional<Rename>& rename() const { return rename_; }
    kit::WindowRoot* window_root() const { return window_; }
    ShellDocuments& documents() const { return *documents_; }
    QWidget* home() const { return home_; }
    Frame* frame() const { return frame_; }

    // The title and edited mark last handed to the window.
    const std::string& window_title() const { return window_title_; }
    bool window_edited() const { return window_edited_; }
    // Hands the front tab's title and mark to the window when either changed.
    void sync_window_title();

    // Shows the state again: title, content and tab strip. Every operation that changes what shows ends
    // with it; the count serves the tests and the benchmark.
    void notify();
    std::uint64_t renders() const { return renders_; }

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Tab* find(std::uint64_t id);
    std::size_t index_of(std::uint64_t id) const;
    void on_editor(std::uint64_t id);
    void end_rename(bool enter);
    void drop_rename();
    void register_actions();

    kit::WindowRoot* window_;
    std::shared_ptr<ShellDocuments> documents_;
    std::vector<Tab> tabs_;
    std::optional<std::uint64_t> active_;
    std::optional<Rename> rename_;
    std::string window_title_;
    bool window_edited_ = false;
    bool title_set_ = false;
    QWidget* home_;
    Frame* frame_;
    std::uint64_t renders_ = 0;
};

// The Shell of the window `widget` lies in, or null.
Shell* shell_of(QWidget* widget);

}  // namespace olvik::shell
