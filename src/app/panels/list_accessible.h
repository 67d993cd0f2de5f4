#pragma once
// The accessible side of a painted list: its viewport is a list whose children are the list's entries,
// each named as shown, described by its element id, with its box, role and selection. A child keeps its
// entry's key, so it stays the same object while the entry exists and turns invalid when it goes.

#include <QAccessibleInterface>
#include <QString>

class QObject;

namespace olvik::panels {

// The accessibility factory of every painted list's viewport (none for any other object).
QAccessibleInterface* list_accessible(const QString& class_name, QObject* object);

}  // namespace olvik::panels
