#include "app/inspector/row_life.h"

#include <QLineEdit>

#include "app/inspector/field.h"
#include "app/inspector/inspector.h"

namespace olvik::inspector {

RowLife::~RowLife() {
    *live = false;
    for (const QMetaObject::Connection& connection : subscriptions) QObject::disconnect(connection);
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
}

Field* row_field(Inspector& inspector, const std::shared_ptr<bool>& live, const QString& id,
                 std::function<void()> commit) {
    Field::Behaviour behaviour;
    behaviour.commit = [live, commit = std::move(commit)](const QString&,
                                                          const std::optional<std::string>&) -> std::optional<std::string> {
        if (*live) commit();
        return std::nullopt;
    };
    Inspector* panel = &inspector;
    behaviour.focused = [panel](QLineEdit* input) {
        panel->focused_input = input;
        panel->render();
    };
    return new Field(QString(), id, std::move(behaviour), &inspector);
}

}  // namespace olvik::inspector
