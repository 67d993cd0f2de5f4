#pragma once
// The life of the rows the inspector keeps across renders and builds anew when a list changes shape (the
// Fill section's layers, the Effects section's entries, the Shader section's controls). A row holds the
// widget that places it, the connections of its widgets to the section's handlers, and the flag its
// Fields' own handlers read, since those outlive the connections by a moment. When the row goes, all of
// it ends: the flag turns false, the connections are cut, and the widget is hidden first (a focused input
// then gives up the focus while the row is no longer live, so it writes nothing) and deleted later.

#include <functional>
#include <memory>
#include <vector>

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace olvik::inspector {

class Field;
class Inspector;

struct RowLife {
    // The widget that holds the row; deleted later when the row goes.
    QPointer<QWidget> widget;
    std::vector<QMetaObject::Connection> subscriptions;
    std::shared_ptr<bool> live = std::make_shared<bool>(true);

    RowLife() = default;
    RowLife(const RowLife&) = delete;
    RowLife& operator=(const RowLife&) = delete;
    ~RowLife();
};

// A Field of a row that lives while `live` holds: Enter and leaving the input call `commit` (nothing once
// the row has gone); taking the focus makes it the inspector's focused input and renders the panel.
Field* row_field(Inspector& inspector, const std::shared_ptr<bool>& live, const QString& id,
                 std::function<void()> commit);

// Keeps `rows` when `same_shape` says they still fit the list, else builds all `count` anew with
// `make(index)` and places each row's widget at the end of `into`.
template <typename Row, typename Make, typename Into>
void renew_rows(std::vector<std::unique_ptr<Row>>& rows, bool same_shape, std::size_t count, Make&& make,
                Into* into) {
    if (same_shape) return;
    rows.clear();
    for (std::size_t i = 0; i < count; ++i) {
        rows.push_back(make(i));
        into->addWidget(rows.back()->widget);
    }
}

}  // namespace olvik::inspector
