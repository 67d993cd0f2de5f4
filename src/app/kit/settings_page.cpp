#include "app/kit/settings_page.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/controls/frames.h"
#include "app/kit/window_root.h"
#include "app/look/looks.h"
#include "app/look/theme.h"

namespace olvik::kit {

namespace {

constexpr int kSidebarWidth = 220;
constexpr int kContentWidth = 680;

QFont sized(const QFont& base, qreal pixels, QFont::Weight weight) {
    QFont font = base;
    font.setPixelSize(static_cast<int>(pixels));
    font.setWeight(weight);
    return font;
}

// Line breaks of a text as the text layout breaks lines.
QString shown(QString text) { return text.replace(QChar('\n'), QChar::LineSeparator); }

void set_shown_text(TextBlock* block, const QString& text) {
    block->set_text(shown(text));
    block->setVisible(!text.isEmpty());
}

// A text in the muted colour of the application's palette.
TextBlock* muted_text(const QString& text, qreal pixels) {
    auto* block = new TextBlock(shown(text));
    block->setForegroundRole(QPalette::PlaceholderText);
    block->setFont(sized(block->font(), pixels, QFont::Normal));
    // Hidden while empty; never shown here, where it has no parent yet and would open as a window.
    if (text.isEmpty()) block->hide();
    return block;
}

// The panels' border and the lines between items: the theme's border, which a dark panel swallows, so a
// faint white there.
Hsla divider_colour(const Theme& theme) { return theme.mode == Mode::Dark ? white(0.09f) : theme.border; }

SettingsWidget* widget_of(QWidget* child) {
    for (QWidget* at = child; at != nullptr; at = at->parentWidget()) {
        if (auto* widget = dynamic_cast<SettingsWidget*>(at)) return widget;
    }
    return nullptr;
}

// The rounded panel behind a group's items.
class Panel final : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = kit::theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        controls::looks::paint_box(painter, rect(), theme.group_box, divider_colour(theme), theme.radius_large);
    }
};

}  // namespace

// ---- SettingsItem ----

SettingsItem::SettingsItem(QString title, QString description, QStringList keywords, QWidget* control)
    : title_(std::move(title)), description_(std::move(description)), keywords_(std::move(keywords)) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(16, 12, 16, 12);
    row_->setSpacing(24);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    title_text_ = new TextBlock(title_);
    title_text_->setFont(sized(title_text_->font(), 14, QFont::Medium));
    description_text_ = muted_text(description_, 13);
    texts->addWidget(title_text_);
    texts->addWidget(description_text_);
    row_->addLayout(texts, 1);
    set_control(control);
}

void SettingsItem::set_title(const QString& title) {
    if (title == title_) return;
    title_ = title;
    title_text_->set_text(shown(title));
    if (SettingsWidget* widget = widget_of(this)) widget->set_search(widget->search());
}

void SettingsItem::set_description(const QString& description) {
    if (description == description_) return;
    description_ = description;
    set_shown_text(description_text_, description);
    if (SettingsWidget* widget = widget_of(this)) widget->set_search(widget->search());
}

void SettingsItem::set_keywords(QStringList keywords) {
    if (keywords == keywords_) return;
    keywords_ = std::move(keywords);
    if (SettingsWidget* widget = widget_of(this)) widget->set_search(widget->search());
}

void SettingsItem::set_control(QWidget* control) {
    if (control == control_) return;
    if (control_ != nullptr) {
        row_->removeWidget(control_);
        delete control_;
    }
    control_ = control;
    if (control_ != nullptr) row_->addWidget(control_, 0, Qt::AlignVCenter | Qt::AlignRight);
}

void SettingsItem::set_monospace(bool monospace) {
    QFont font = description_text_->font();
    if (monospace) {
        font.setFamilies({kit::theme().mono_family, QStringLiteral("monospace")});
        font.setStyleHint(QFont::Monospace);
    } else {
        font.setFamilies(this->font().families());
        font.setStyleHint(QFont::AnyStyle);
    }
    description_text_->setFont(font);
}

bool SettingsItem::matches(const QString& query) const {
    if (query.isEmpty()) return true;
    if (title_.contains(query, Qt::CaseInsensitive) || description_.contains(query, Qt::CaseInsensitive)) {
        return true;
    }
    for (const QString& keyword : keywords_) {
        if (keyword.contains(query, Qt::CaseInsensitive)) return true;
    }
    return false;
}

void SettingsItem::set_divider(bool divider) {
    if (divider == divider_) return;
    divider_ = divider;
    update();
}

void SettingsItem::paintEvent(QPaintEvent*) {
    if (!divider_) return;
    QPainter painter(this);
    painter.fillRect(QRect(16, 0, width() - 32, 1), qcolor(divider_colour(kit::theme())));
}

// ---- SettingsGroup ----

SettingsGroup::SettingsGroup(QString title) : title_(std::move(title)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* heading = new TextBlock(title_);
    heading->setFont(sized(heading->font(), 13, QFont::DemiBold));
    if (title_.isEmpty()) heading->hide();
    column->addWidget(heading);
    panel_ = new Panel;
    panel_column_ = new QVBoxLayout(panel_);
    panel_column_->setContentsMargins(0, 2, 0, 2);
    panel_column_->setSpacing(0);
    column->addWidget(panel_);
    footer_text_ = muted_text({}, 12);
    footer_text_->setContentsMargins(0, 0, 0, 0);
    column->addWidget(footer_text_);
}

SettingsItem* SettingsGroup::add(SettingsItem* item) {
    items_.push_back(item);
    panel_column_->addWidget(item);
    place_dividers();
    if (SettingsWidget* widget = widget_of(this)) widget->set_search(widget->search());
    return item;
}

SettingsItem* SettingsGroup::add(QString title, QString description, QStringList keywords, QWidget* control) {
    return add(new SettingsItem(std::move(title), std::move(description), std::move(keywords), control));
}

void SettingsGroup::clear() {
    for (SettingsItem* item : items_) {
        panel_column_->removeWidget(item);
        delete item;
    }
    items_.clear();
}

void SettingsGroup::set_footer(const QString& footer) {
    if (footer == footer_) return;
    footer_ = footer;
    set_shown_text(footer_text_, footer);
}

int SettingsGroup::filter(const QString& query) {
    int showing = 0;
    for (SettingsItem* item : items_) {
        const bool match = item->matches(query);
        item->setVisible(match);
        showing += match ? 1 : 0;
    }
    place_dividers();
    return showing;
}

void SettingsGroup::place_dividers() {
    bool first = true;
    for (SettingsItem* item : items_) {
        if (item->isHidden()) continue;
        item->set_divider(!first);
        first = false;
    }
}

// ---- SettingsPage ----

SettingsPage::SettingsPage(QString id, QString title) : id_(std::move(id)), title_(std::move(title)) {
    setObjectName("page-" + id_);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(24);
    auto* heading = new TextBlock(title_);
    heading->setObjectName("page-title-" + id_);
    heading->setFont(sized(heading->font(), 20, QFont::DemiBold));
    column_->addWidget(heading);
}

SettingsGroup* SettingsPage::add_group(QString title) {
    auto* group = new SettingsGroup(std::move(title));
    groups_.push_back(group);
    column_->addWidget(group);
    return group;
}

// ---- SettingsWidget ----

// A page's entry in the sidebar: its title on the selection tint when selected, the hover tint under
// the pointer. It takes the focus by Tab only (shown by a ring inside it); Space or Enter shows its page,
// and the up and down arrows show the page above or below, moving the focus there.
class SettingsWidget::NavEntry final : public QWidget {
  public:
    NavEntry(SettingsWidget* owner, int index, const QString& id, QString title)
        : owner_(owner), index_(index), title_(std::move(title)) {
        setObjectName("nav-" + id);
        setFixedHeight(30);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::TabFocus);
        setFont(sized(font(), 14, QFont::Normal));
    }

    void set_selected(bool selected) {
        if (selected == selected_) return;
        selected_ = selected;
        update();
    }
    bool selected() const { return selected_; }
    QString title() const { return title_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = kit::theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (selected_ || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(qcolor(selected_ ? theme.sidebar_accent : theme.list_hover));
            painter.drawRoundedRect(QRectF(rect()), theme.radius, theme.radius);
        }
        QFont drawn = font();
        if (selected_) drawn.setWeight(QFont::Medium);
        painter.setFont(drawn);
        painter.setPen(qcolor(selected_ ? theme.sidebar_accent_foreground : theme.sidebar_foreground));
        painter.drawText(rect().adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         title_);
        if (hasFocus()) {
            painter.setPen(QPen(qcolor(with_alpha(theme.highlight, 0.7f)), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), theme.radius - 1, theme.radius - 1);
        }
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
    void keyPressEvent(QKeyEvent* event) override {
        switch (event->key()) {
            case Qt::Key_Space:
            case Qt::Key_Return:
            case Qt::Key_Enter:
                owner_->select_page(index_);
                return;
            case Qt::Key_Up:
            case Qt::Key_Down:
                owner_->step_from(index_, event->key() == Qt::Key_Down ? 1 : -1);
                return;
            default:
                QWidget::keyPressEvent(event);
        }
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) pressed_ = true;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
        pressed_ = false;
        if (click) owner_->select_page(index_);
    }

  private:
    SettingsWidget* owner_;
    int index_;
    QString title_;
    bool selected_ = false;
    bool pressed_ = false;
};

SettingsWidget::SettingsWidget(const QString& id, QWidget* parent) : QWidget(parent) {
    setObjectName(id);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* sidebar = new QWidget;
    sidebar->setObjectName(id + "-sidebar");
    sidebar->setFixedWidth(kSidebarWidth);
    nav_column_ = new QVBoxLayout(sidebar);
    nav_column_->setContentsMargins(12, 16, 12, 16);
    nav_column_->setSpacing(2);
    search_ = new QLineEdit;
    search_->setObjectName(id + "-search");
    search_->setPlaceholderText("Search");
    search_->setClearButtonEnabled(true);
    controls::FieldFrame* frame = controls::text_field(search_);
    frame->setFixedHeight(28);
    nav_column_->addWidget(frame);
    nav_column_->addSpacing(10);
    nav_column_->addStretch(1);
    row->addWidget(sidebar);

    scroll_ = new QScrollArea;
    scroll_->setObjectName(id + "-content");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* holder_row = new QHBoxLayout(holder);
    holder_row->setContentsMargins(40, 32, 40, 40);
    auto* content = new QWidget;
    content->setMaximumWidth(kContentWidth);
    content_column_ = new QVBoxLayout(content);
    content_column_->setContentsMargins(0, 0, 0, 0);
    content_column_->setSpacing(36);
    nothing_found_ = muted_text("No settings match your search.", 14);
    nothing_found_->setObjectName(id + "-nothing-found");
    content_column_->addWidget(nothing_found_);
    content_column_->addStretch(1);
    holder_row->addWidget(content, 1);
    holder_row->addStretch(0);
    scroll_->setWidget(holder);
    row->addWidget(scroll_, 1);

    connect(search_, &QLineEdit::textChanged, this, [this] { apply(); });
    search_->installEventFilter(this);
}

bool SettingsWidget::eventFilter(QObject* watched, QEvent* event) {
    // Escape in a search in progress ends it; with nothing typed it goes on to the window.
    if (watched == search_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !search_->text().isEmpty()) {
        search_->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

SettingsPage* SettingsWidget::add_page(const QString& id, const QString& title) {
    auto* page = new SettingsPage(id, title);
    const int index = static_cast<int>(pages_.size());
    pages_.push_back(page);
    content_column_->insertWidget(index, page);
    auto* entry = new NavEntry(this, index, id, title);
    nav_column_->insertWidget(nav_column_->count() - 1, entry);
    // Tab goes from the search box through the sidebar before it reaches the page.
    setTabOrder(entries_.empty() ? static_cast<QWidget*>(search_) : entries_.back(), entry);
    entries_.push_back(entry);
    apply();
    return page;
}

void SettingsWidget::select_page(int index) {
    page_ = index >= 0 && index < static_cast<int>(pages_.size()) ? index : 0;
    if (!search_->text().isEmpty()) {
        search_->clear();  // filters again
    } else {
        apply();
    }
    scroll_->verticalScrollBar()->setValue(0);
}

void SettingsWidget::step_from(int index, int step) {
    const int to = index + step;
    if (to < 0 || to >= static_cast<int>(entries_.size())) return;
    select_page(to);
    entries_[static_cast<std::size_t>(to)]->setFocus(Qt::TabFocusReason);
}

void SettingsWidget::set_search(const QString& text) {
    if (text != search_->text()) {
        search_->setText(text);  // filters again
    } else if (!text.trimmed().isEmpty()) {
        apply();
    }
}

QString SettingsWidget::search() const { return search_->text(); }

void SettingsWidget::apply() {
    const QString query = search_->text().trimmed();
    int showing = 0;
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        SettingsPage* page = pages_[i];
        int on_page = 0;
        for (SettingsGroup* group : page->groups()) {
            const int in_group = group->filter(query);
            group->setVisible(query.isEmpty() || in_group > 0);
            on_page += in_group;
        }
        page->setVisible(query.isEmpty() ? static_cast<int>(i) == page_ : on_page > 0);
        showing += on_page;
    }
    nothing_found_->setVisible(!query.isEmpty() && showing == 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_[i]->set_selected(query.isEmpty() && static_cast<int>(i) == page_);
    }
}

std::vector<SettingsItem*> SettingsWidget::visible_items() const {
    std::vector<SettingsItem*> items;
    for (SettingsPage* page : pages_) {
        if (page->isHidden()) continue;
        for (SettingsGroup* group : page->groups()) {
            if (group->isHidden()) continue;
            for (SettingsItem* item : group->items()) {
                if (!item->isHidden()) items.push_back(item);
            }
        }
    }
    return items;
}

QStringList SettingsWidget::visible_pages() const {
    QStringList titles;
    for (SettingsPage* page : pages_) {
        if (!page->isHidden()) titles.push_back(page->title());
    }
    return titles;
}

void SettingsWidget::paintEvent(QPaintEvent*) {
    const Theme& theme = kit::theme();
    QPainter painter(this);
    painter.fillRect(rect(), qcolor(theme.background));
    painter.fillRect(QRect(0, 0, kSidebarWidth, height()), qcolor(theme.sidebar));
    painter.fillRect(QRect(kSidebarWidth - 1, 0, 1, height()), qcolor(theme.sidebar_border));
}

}  // namespace olvik::kit
