#include "app/inspector/rows.h"

#include <QAccessibleWidget>
#include <QAbstractButton>
#include <QActionGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/controls/frames.h"
#include "app/controls/key_press.h"
#include "app/inspector/inspector.h"
#include "app/inspector/menu_place.h"
#include "app/look/icons.h"
#include "app/look/theme.h"

namespace olvik::inspector {

namespace {

// Installs the accessibility of the controls that open menus (below), once.
void install_accessible();

constexpr int ROW_GAP = 8;
constexpr int SIDE = 12;

QFont caption_font(const QFont& base) {
    QFont font = base;
    font.setPixelSize(11);
    return font;
}

// The muted caption text of a `labeled` row.
class RowCaption final : public QWidget {
  public:
    RowCaption(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        return QSize(QFontMetrics(caption_font(font())).horizontalAdvance(text_) + 2, 16);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(caption_font(font()));
        painter.setPen(kit::qcolor(kit::theme().muted_foreground));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

  private:
    QString text_;
};

// The section's heading text.
class Heading final : public QWidget {
  public:
    Heading(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setFixedHeight(24);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(kit::qcolor(kit::theme().foreground));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

  private:
    QString text_;
};

QHBoxLayout* flat_row(QWidget* owner, int spacing = ROW_GAP) {
    auto* row = new QHBoxLayout(owner);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

QString popup_label_of(const std::vector<PopupOption>& options, const std::optional<std::string>& current) {
    if (!current) return QStringLiteral("Mixed");
    for (const PopupOption& option : options)
        if (option.value == *current) return option.label;
    return QString();
}

class PopupText final : public QWidget {
  public:
    explicit PopupText(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }
    void set_text(const QString& text) {
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text);
        update();
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override { return QSize(QFontMetrics(font()).horizontalAdvance(text_) + 2, 18); }
    QSize minimumSizeHint() const override { return QSize(8, 18); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont font = this->font();
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(kit::qcolor(kit::theme().foreground));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

  private:
    QString text_;
};

}  // namespace

// ---- Section ----

Section::Section(const QString& title, const std::vector<QWidget*>& header, QWidget* parent)
    : QWidget(parent), title_(title), rows_(nullptr) {
    setAccessibleName(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(SIDE, 8, SIDE, 12);
    column->setSpacing(ROW_GAP);
    auto* heading = new QWidget(this);
    auto* top = flat_row(heading, 4);
    top->addWidget(new Heading(title, heading), 1);
    for (QWidget* element : header) {
        element->setParent(heading);
        top->addWidget(element);
    }
    column->addWidget(heading);
    rows_ = new QVBoxLayout();
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(ROW_GAP);
    column->addLayout(rows_);
    new FieldRings(this);
}

QWidget* Section::add_row(QWidget* row, std::function<bool()> shown) {
    rows_->addWidget(row);
    if (shown) {
        row->setVisible(shown());
        conditions_.push_back({row, std::move(shown)});
    }
    return row;
}

void Section::set_shown(std::function<bool()> shown) {
    shown_ = std::move(shown);
    setVisible(!shown_ || shown_());
}

void Section::on_refresh(std::function<void()> refresh) { refreshes_.push_back(std::move(refresh)); }

void Section::refresh() {
    const bool show = !shown_ || shown_();
    if (isVisibleTo(parentWidget()) != show) setVisible(show);
    if (!show) return;
    for (auto& [row, shown] : conditions_) {
        if (!row) continue;
        const bool visible = shown();
        if (row->isVisibleTo(this) != visible) row->setVisible(visible);
    }
    for (const auto& refresh : refreshes_) refresh();
}

// ---- RowButton ----

RowButton::RowButton(const QString& id, const QString& icon, const QString& label, QWidget* parent)
    : QToolButton(parent), icon_(icon), label_(label) {
    install_accessible();
    setObjectName(id);
    setAccessibleName(label);
    setAccessibleDescription(id);
    setAutoRaise(true);
    setFocusPolicy(Qt::TabFocus);
    ring_from_block(this);
    setCursor(Qt::PointingHandCursor);
    setProperty("highlighted", false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void RowButton::set_highlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    setProperty("highlighted", highlighted);
    update();
}

void RowButton::set_icon_path(const QString& icon) {
    icon_ = icon;
    update();
}

void RowButton::set_label(const QString& label) {
    if (label_ == label) return;
    label_ = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

QSize RowButton::sizeHint() const {
    if (!icon_.isEmpty()) return QSize(24, 24);
    QFont f = font();
    f.setPixelSize(12);
    return QSize(QFontMetrics(f).horizontalAdvance(label_) + 16, 24);
}

QSize RowButton::minimumSizeHint() const {
    if (!icon_.isEmpty()) return QSize(16, 20);
    QFont f = font();
    f.setPixelSize(12);
    return QSize(QFontMetrics(f).horizontalAdvance(label_) + 4, 20);
}

void RowButton::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) painter.setOpacity(0.45);
    const bool down = isDown();
    const bool hover = underMouse();
    if (highlighted_ || down || hover) {
        painter.setPen(Qt::NoPen);
        const kit::Hsla fill = highlighted_ ? theme.background : down ? theme.secondary_active : theme.secondary_hover;
        painter.setBrush(kit::qcolor(fill));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), theme.radius - 1, theme.radius - 1);
        if (highlighted_) {
            painter.setPen(QPen(kit::qcolor(theme.border), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), theme.radius - 1, theme.radius - 1);
        }
    }
    const QColor ink = kit::qcolor(highlighted_ ? theme.foreground : theme.muted_foreground);
    if (!icon_.isEmpty()) {
        const QPixmap glyph = kit::icon(icon_.toStdString(), 14, ink, devicePixelRatioF());
        painter.drawPixmap(QPointF((width() - 14) / 2.0, (height() - 14) / 2.0), glyph);
        return;
    }
    QFont f = font();
    f.setPixelSize(12);
    if (highlighted_) f.setWeight(QFont::Medium);
    painter.setFont(f);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, painter.fontMetrics().elidedText(label_, Qt::ElideRight, width() - 2));
}

bool RowButton::event(QEvent* event) {
    // Space and Enter press a focused button, ahead of any key binding.
    if (controls::claims_press(event)) return true;
    return QToolButton::event(event);
}

void RowButton::keyPressEvent(QKeyEvent* event) {
    if (!controls::presses(*event)) return QToolButton::keyPressEvent(event);
    if (isEnabled()) click();
}

// ---- Segmented ----

Segmented::Segmented(const QString& group, std::vector<SegOption> options,
                     std::function<std::optional<std::string>()> current,
                     std::function<void(const std::string&)> on_click, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), current_(std::move(current)) {
    setObjectName(group);
    setAccessibleDescription(group);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = flat_row(this, 0);
    row->setContentsMargins(1, 1, 1, 1);
    for (std::size_t i = 0; i < options_.size(); ++i) {
        const SegOption& option = options_[i];
        const QString label = option.seg.text.isEmpty() ? option.tooltip : option.seg.text;
        auto* button = new RowButton(group + "-" + QString::number(i), option.seg.icon, label, this);
        if (!option.tooltip.isEmpty()) button->setToolTip(option.tooltip);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setFixedHeight(22);
        const std::string value = option.value;
        connect(button, &QToolButton::clicked, this, [on_click, value] {
            if (on_click) on_click(value);
        });
        row->addWidget(button, 1);
        buttons_.push_back(button);
    }
    refresh();
}

void Segmented::refresh() {
    const std::optional<std::string> current = current_ ? current_() : std::nullopt;
    for (std::size_t i = 0; i < buttons_.size(); ++i)
        buttons_[i]->set_highlighted(current && options_[i].value == *current);
}

void Segmented::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kit::qcolor(theme.muted));
    painter.drawRoundedRect(QRectF(rect()), theme.radius, theme.radius);
}

// ---- Toggles ----

Toggles::Toggles(const QString& group, std::vector<ToggleItem> items, std::function<void(std::size_t, bool)> on_click,
                 QWidget* parent)
    : QWidget(parent), items_(std::move(items)) {
    setObjectName(group);
    setAccessibleDescription(group);
    auto* row = flat_row(this, 2);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto* button = new RowButton(group + "-" + QString::number(i), items_[i].icon, items_[i].label, this);
        button->setToolTip(items_[i].label);
        connect(button, &QToolButton::clicked, this, [this, on_click, i] {
            if (on_click) on_click(i, buttons_[i]->highlighted());
        });
        row->addWidget(button);
        buttons_.push_back(button);
    }
    row->addStretch(1);
    refresh();
}

void Toggles::refresh() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->set_highlighted(items_[i].on && items_[i].on());
}

// ---- Popup ----

namespace {

// A control that opens a menu (a Popup, a row's button) to assistive technology. A popup window is no
// child of the application in the accessibility tree, so the open menu is the control's last child,
// where a screen reader finds its entries. Press (and Show Menu, when it has a menu) do what a click does.
class MenuOwnerAccessible final : public QAccessibleWidget {
  public:
    MenuOwnerAccessible(QWidget* control, std::function<void()> press)
        : QAccessibleWidget(control), press_(std::move(press)) {}

    int childCount() const override { return QAccessibleWidget::childCount() + (open_menu() != nullptr ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        if (QWidget* menu = open_menu(); menu != nullptr && index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(menu);
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (QWidget* menu = open_menu(); menu != nullptr && child != nullptr && child->object() == menu)
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessible::Role role() const override {
        // Asked each time: a button's menu may be made after the button.
        if (qobject_cast<const Popup*>(widget()) != nullptr) return QAccessible::ComboBox;
        return menu() != nullptr ? QAccessible::ButtonMenu : QAccessible::Button;
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget()); button && button->isCheckable()) {
            state.checkable = true;
            state.checked = button->isChecked();
        }
        if (menu() != nullptr) state.hasPopup = true;
        return state;
    }
    QStringList actionNames() const override {
        QStringList names{QAccessibleActionInterface::pressAction()};
        if (menu() != nullptr) names.prepend(QAccessibleActionInterface::showMenuAction());
        return names;
    }
    void doAction(const QString& action) override {
        if (action != QAccessibleActionInterface::showMenuAction() && action != QAccessibleActionInterface::pressAction())
            return QAccessibleWidget::doAction(action);
        if (widget()->isEnabled()) press_();
    }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            if (const auto* popup = qobject_cast<const Popup*>(widget())) return popup->label();
        }
        return QAccessibleWidget::text(t);
    }

  private:
    // The control's menu: a QMenu, or a popup window of its own (a token list).
    QWidget* menu() const {
        for (QWidget* child : widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            if (qobject_cast<QMenu*>(child) != nullptr || child->windowType() == Qt::Popup) return child;
        return nullptr;
    }
    QWidget* open_menu() const {
        QWidget* made = menu();
        return made != nullptr && made->isVisible() ? made : nullptr;
    }
    std::function<void()> press_;
};

QAccessibleInterface* menu_owner_accessible(const QString&, QObject* object) {
    if (auto* popup = qobject_cast<Popup*>(object))
        return new MenuOwnerAccessible(popup, [popup] { popup->popup(); });
    if (auto* button = qobject_cast<RowButton*>(object))
        return new MenuOwnerAccessible(button, [button] { button->click(); });
    return nullptr;
}

void install_accessible() {
    static const bool installed = (QAccessible::installFactory(menu_owner_accessible), true);
    (void)installed;
}

}  // namespace

Popup::Popup(const QString& id, std::vector<PopupOption> options, std::function<std::optional<std::string>()> current,
             std::function<void(const std::string&)> on_pick, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      current_(std::move(current)),
      on_pick_(std::move(on_pick)),
      label_(nullptr),
      menu_(new QMenu(this)) {
    install_accessible();
    setObjectName(id);
    setAccessibleDescription(id);
    setFocusPolicy(Qt::TabFocus);
    ring_from_block(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    auto* row = flat_row(this, 0);
    controls::PopupFrame* frame = controls::popup_frame(this);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    auto* text = new PopupText(frame);
    text->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_ = text;
    frame->row()->addWidget(text, 1);
    frame->row()->addWidget(controls::popup_chevrons(frame));
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(frame);
    menu_->setObjectName(id + "-menu");
    refresh();
}

void Popup::set_options(std::vector<PopupOption> options) {
    options_ = std::move(options);
    refresh();
}

QString Popup::label() const { return static_cast<PopupText*>(label_)->text(); }

void Popup::refresh() {
    const QString text = popup_label_of(options_, current_ ? current_() : std::nullopt);
    static_cast<PopupText*>(label_)->set_text(text);
    setAccessibleName(text);
    setProperty("label", text);
}

void Popup::popup() {
    menu_->clear();
    // The group of the last opening goes with its actions, or every opening would leave one behind.
    qDeleteAll(menu_->findChildren<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly));
    const std::optional<std::string> current = current_ ? current_() : std::nullopt;
    auto* group = new QActionGroup(menu_);
    group->setExclusive(true);
    for (const PopupOption& option : options_) {
        QAction* action = menu_->addAction(option.label);
        action->setCheckable(true);
        action->setChecked(current && option.value == *current);
        group->addAction(action);
        const std::string value = option.value;
        // Queued after the menu closes: the handler may rebuild what holds this popup.
        connect(action, &QAction::triggered, this, [this, value] {
            QMetaObject::invokeMethod(
                this,
                [this, value] {
                    if (on_pick_) on_pick_(value);
                },
                Qt::QueuedConnection);
        });
    }
    open_menu_below(*menu_, *this);
}

void Popup::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    popup();
}

bool Popup::event(QEvent* event) {
    // The keys that open the list are the popup's own, ahead of any key binding.
    if (event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
            event->accept();
            return true;
        }
    }
    return QWidget::event(event);
}

void Popup::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter ||
        event->key() == Qt::Key_Down) {
        popup();
        return;
    }
    QWidget::keyPressEvent(event);
}

void fill_menu(QMenu& menu, const std::vector<MenuEntry>& entries, const std::function<void(const QString&)>& on_pick) {
    for (const MenuEntry& entry : entries) {
        if (entry.label.isEmpty()) {
            const QList<QAction*> actions = menu.actions();
            if (!actions.isEmpty() && !actions.back()->isSeparator()) menu.addSeparator();
            continue;
        }
        QAction* action = menu.addAction(entry.label);
        action->setEnabled(entry.enabled);
        const QString label = entry.label;
        QObject::connect(action, &QAction::triggered, &menu, [on_pick, label, &menu] {
            QMetaObject::invokeMethod(
                &menu,
                [on_pick, label] {
                    if (on_pick) on_pick(label);
                },
                Qt::QueuedConnection);
        });
    }
}

// ---- The builders ----

Section* Inspector::section(const QString& title, const std::vector<QWidget*>& header) {
    auto* made = new Section(title, header, content_);
    made->setObjectName(element_id("section-" + title.toLower().replace(' ', '-')));
    // Before the closing stretch.
    body_->insertWidget(body_->count() - 1, made);
    sections_.push_back(made);
    connect(this, &Inspector::rendering, made, [made] { made->refresh(); });
    return made;
}

QWidget* Inspector::labeled(const QString& caption, QWidget* control) {
    return labeled_with(caption, nullptr, control);
}

QWidget* Inspector::labeled_with(const QString& caption, QWidget* extra, QWidget* control) {
    auto* row = new QWidget();
    row->setAccessibleName(caption);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout();
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    top->addWidget(new RowCaption(caption, row), 1);
    if (extra != nullptr) {
        extra->setParent(row);
        top->addWidget(extra);
    }
    column->addLayout(top);
    control->setParent(row);
    column->addWidget(control);
    return row;
}

QWidget* Inspector::pair(QWidget* left, QWidget* right) {
    auto* row = new QWidget();
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(ROW_GAP);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(0, 0);
    if (left != nullptr) {
        left->setParent(row);
        grid->addWidget(left, 0, 0);
    }
    if (right != nullptr) {
        right->setParent(row);
        grid->addWidget(right, 0, 1);
    }
    return row;
}

QWidget* Inspector::quad(const std::array<std::string_view, 4>& keys, const std::array<QString, 4>& captions) {
    auto* row = new QWidget();
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    for (int i = 0; i < 4; ++i) {
        grid->setColumnStretch(i, 1);
        grid->addWidget(new RowCaption(captions[i], row), 0, i);
        Field* made = field(keys[i], QString());
        made->setParent(row);
        made->input()->setAccessibleName(captions[i]);
        grid->addWidget(made, 1, i);
    }
    return row;
}

Toggles* Inspector::toggles(const QString& group, std::vector<ToggleItem> items,
                            std::function<void(std::size_t, bool)> on_click) {
    auto* made = new Toggles(group, std::move(items), [this, on_click](std::size_t index, bool on) {
        if (!syncing_ && on_click) on_click(index, on);
    });
    connect(this, &Inspector::rendering, made, [made] { made->refresh(); });
    return made;
}

Segmented* Inspector::segmented(const QString& group, std::vector<SegOption> options,
                                std::function<std::optional<std::string>()> current,
                                std::function<void(const std::string&)> on_click) {
    auto* made = new Segmented(group, std::move(options), std::move(current), [this, on_click](const std::string& value) {
        if (!syncing_ && on_click) on_click(value);
    });
    connect(this, &Inspector::rendering, made, [made] { made->refresh(); });
    return made;
}

Popup* Inspector::popup(const QString& id, std::vector<PopupOption> options,
                        std::function<std::optional<std::string>()> current,
                        std::function<void(const std::string&)> on_pick) {
    auto* made = new Popup(id, std::move(options), std::move(current), [this, on_pick](const std::string& value) {
        if (!syncing_ && on_pick) on_pick(value);
    });
    connect(this, &Inspector::rendering, made, [made] { made->refresh(); });
    return made;
}

RowButton* Inspector::add_menu(const QString& id, const QString& tooltip, std::function<std::vector<MenuEntry>()> entries,
                               std::function<void(const QString&)> on_pick) {
    auto* button = new RowButton(id, "icons/plus.svg", tooltip);
    button->setToolTip(tooltip);
    auto* menu = new QMenu(button);
    menu->setObjectName(id + "-menu");
    connect(button, &QToolButton::clicked, button, [this, button, menu, entries, on_pick] {
        menu->clear();
        fill_menu(*menu, entries ? entries() : std::vector<MenuEntry>{}, [this, on_pick](const QString& label) {
            if (!syncing_ && on_pick) on_pick(label);
        });
        open_menu_below(*menu, *button);
    });
    return button;
}

RowButton* Inspector::remove_button(const QString& id, const QString& tooltip, std::function<void()> on_click) {
    auto* button = new RowButton(id, "icons/minus.svg", tooltip);
    button->setToolTip(tooltip);
    connect(button, &QToolButton::clicked, button, [this, on_click] {
        if (!syncing_ && on_click) on_click();
    });
    return button;
}

RowButton* Inspector::more_button(const std::string& key) {
    auto* button = new RowButton("more-" + QString::fromStdString(key), QString(),
                                 expanded(key) ? QStringLiteral("Fewer Options") : QStringLiteral("More Options"));
    button->setToolTip(button->label());
    connect(button, &QToolButton::clicked, button, [this, key] {
        if (expanded(key)) {
            expanded_sections.erase(key);
        } else {
            expanded_sections.insert(key);
        }
        render();
    });
    connect(this, &Inspector::rendering, button, [this, button, key] {
        button->set_label(expanded(key) ? QStringLiteral("Fewer Options") : QStringLiteral("More Options"));
        button->setToolTip(button->label());
    });
    return button;
}

RowButton* Inspector::split_button(const std::string& key, SplitForm form) {
    const QString tooltip = form == SplitForm::Sides ? QStringLiteral("Edit Each Side") : QStringLiteral("Edit Each Corner");
    const QString icon = form == SplitForm::Sides ? QStringLiteral("icons/scan.svg") : QStringLiteral("icons/square-round-corner.svg");
    auto* button = new RowButton(element_id("split-" + QString::fromStdString(key)), icon, tooltip);
    button->setToolTip(tooltip);
    button->setFixedSize(20, 20);
    connect(button, &QToolButton::clicked, button, [this, key] {
        if (split(key)) {
            split_fields.erase(key);
        } else {
            split_fields.insert(key);
        }
        render();
    });
    connect(this, &Inspector::rendering, button, [this, button, key] { button->set_highlighted(split(key)); });
    button->set_highlighted(split(key));
    return button;
}

}  // namespace olvik::inspector
