#pragma once
// Elements of the running program by id. An element's id is its widget's object name; lookups search
// the visible windows, the front one (an open dialog or popup) first.

#include <QString>

#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/result.h"

class QWidget;

namespace olvik::ui_test {

template <typename T>
using Result = design_core::Result<T, std::string>;

// The visible top-level widgets, the front first: popups, then modal dialogs, then the other windows in
// the order they were made.
std::vector<QWidget*> visible_windows();

// The visible element `id`; a missing one fails with the ids that are present:
// "no element "save"; ids: cancel, name-field, ok".
Result<QWidget*> element(std::string_view id);

// The ids of the visible elements, sorted, each once.
std::vector<std::string> element_ids();

// A widget's label without the mnemonic marks ("&Save" is "Save", "&&" is "&").
QString plain_label(const QString& text);

}  // namespace olvik::ui_test
