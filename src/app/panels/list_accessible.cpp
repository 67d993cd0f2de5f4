/*
 * Builds the accessibility tree of a painted list on demand: the viewport's interface asks the
 * list for its entry keys and makes one small child object per key. A child holds the key but no
 * entry data, and looks the entry up again for each answer, so text, box and selection follow the
 * list without being pushed here. Both kinds of interface hold the list through a guarded pointer
 * and fall back to neutral answers once it is gone.
 */
#include "app/panels/list_accessible.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <string>
#include <unordered_map>

#include "app/panels/painted_list.h"

namespace olvik::panels {

namespace {

class EntryAccessible final : public QAccessibleInterface {
  public:
    EntryAccessible(PaintedList* list, std::string key) : list_(list), key_(std::move(key)) {}
    bool isValid() const override { return entry().has_value(); }
    // An entry is painted and has no QObject of its own, so its interface can only be found again
    // through its registered id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return list_ ? list_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return list_ ? QAccessible::queryAccessibleInterface(list_->viewport()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override {
        const std::optional<PaintedList::Entry> shown = entry();
        if (!shown) return {};
        if (kind == QAccessible::Description) return shown->id;
        if (kind == QAccessible::Name) return shown->name;
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const std::optional<PaintedList::Entry> shown = entry();
        if (!shown) return {};
        // The entry's box is in viewport coordinates; only the corner needs mapping, as the size
        // is the same on screen.
        return QRect(list_->viewport()->mapToGlobal(shown->box.topLeft()), shown->box.size());
    }
    QAccessible::Role role() const override {
        const std::optional<PaintedList::Entry> shown = entry();
        return shown ? shown->role : QAccessible::ListItem;
    }
    QAccessible::State state() const override {
        QAccessible::State state;
        if (const std::optional<PaintedList::Entry> shown = entry()) {
            state.selectable = shown->selectable;
            state.selected = shown->selected;
        }
        return state;
    }

  private:
    std::optional<PaintedList::Entry> entry() const { return list_ ? list_->entry(key_) : std::nullopt; }

    QPointer<PaintedList> list_;
    std::string key_;
};

class ListAccessible final : public QAccessibleWidget {
  public:
    ListAccessible(QWidget* viewport, PaintedList* list)
        : QAccessibleWidget(viewport, QAccessible::List), list_(list) {}
    int childCount() const override { return list_ ? list_->entry_count() : 0; }
    QAccessibleInterface* child(int index) const override {
        if (!list_ || index < 0 || index >= childCount()) return nullptr;
        std::string key = list_->entry_key(index);
        // The map keeps ids, not pointers, because Qt owns registered interfaces and can delete
        // them. An id whose interface is gone resolves to null; a new child is then made and its
        // id replaces the old one.
        auto found = known_.find(key);
        if (found != known_.end()) {
            if (QAccessibleInterface* known = QAccessible::accessibleInterface(found->second)) return known;
        }
        auto* entry = new EntryAccessible(list_, key);
        known_[std::move(key)] = QAccessible::registerAccessibleInterface(entry);
        return entry;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Searching goes through child(), so it also creates and registers interfaces for entries
        // not asked for before. Comparing pointers works because a key yields the same object
        // while that object stays registered.
        for (int i = 0; i < childCount(); ++i)
            if (this->child(i) == child) return i;
        return -1;
    }

  private:
    QPointer<PaintedList> list_;
    mutable std::unordered_map<std::string, QAccessible::Id> known_;
};

}  // namespace

QAccessibleInterface* list_accessible(const QString&, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    auto* list = widget != nullptr ? dynamic_cast<PaintedList*>(widget->parentWidget()) : nullptr;
    // Another child widget of the list has the same parent, so the viewport itself must match.
    // Null leaves the object to Qt's other factories.
    if (list == nullptr || list->viewport() != widget) return nullptr;
    return new ListAccessible(widget, list);
}

}  // namespace olvik::panels
