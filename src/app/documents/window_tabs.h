#pragma once
// A window's content as the documents list reaches it: the tabs it reads and changes. The window's Shell
// is the one kind; it stands above the list, which makes it through `make_window_content`, defined where
// the Shell is. UI thread only.

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

#include "app/editor/editor.h"

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::documents {

// A tab as the list sees it: its id, and its design's editor (null for the Settings tab).
struct TabEntry {
    std::uint64_t id = 0;
    EditorHandle editor;
};

class WindowTabs : public QWidget {
  public:
    using QWidget::QWidget;

    // Every tab in order; Home is no tab.
    virtual std::vector<TabEntry> tab_entries() const = 0;
    // The front tab; nothing while Home is in front.
    virtual std::optional<std::uint64_t> active() const = 0;
    // An id that names no tab is ignored (`activate` shows Home).
    virtual void add_document(std::uint64_t id, EditorHandle editor) = 0;
    virtual void activate(std::optional<std::uint64_t> id) = 0;
    virtual void remove_tab(std::uint64_t id) = 0;
    virtual void open_settings(std::uint64_t id) = 0;
};

// The content of a new window of the list, made for `window` (which then takes it as its content).
WindowTabs* make_window_content(kit::WindowRoot* window);

}  // namespace olvik::documents
