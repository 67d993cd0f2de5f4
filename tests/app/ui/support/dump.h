#pragma once
// The widget tree as JSON, for scripts and test failures: for each widget its id (object name), class,
// geometry in its window ([x, y, width, height]), whether it is visible, enabled and focused, its text and
// checked state where it has them, and its marked properties: the dynamic properties a view sets on itself
// for tests to read (Qt's own "_q_" properties left out).

#include <nlohmann/json.hpp>

class QWidget;

namespace olvik::ui_test {

nlohmann::ordered_json dump(const QWidget* widget);
// Every visible window, the front one first.
nlohmann::ordered_json dump_windows();
// The clipboard: its text and the formats it holds.
nlohmann::ordered_json dump_clipboard();

}  // namespace olvik::ui_test
