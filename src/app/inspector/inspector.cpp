#include "app/inspector/inspector.h"

#include <algorithm>

#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/controls/key_press.h"
#include "app/controls/underlay.h"
#include "app/editor/token_kinds.h"
#include "app/inspector/menu_place.h"
#include "app/inspector/panel.h"
#include "app/inspector/token_list.h"
#include "app/kit/window_root.h"
#include "app/look/icons.h"
#include "app/look/theme.h"

namespace olvik::inspector {

namespace {

constexpr int header_height = 36;
// More than the panel's nesting of layouts, from a Field's frame up to the scroll area.
constexpr int LAYOUT_LEVELS = 16;

// A small borderless icon button: no surface until hovered.
class HideButton final : public QWidget {
  public:
    HideButton(std::function<void()> pressed, QWidget* parent) : QWidget(parent), pressed_(std::move(pressed)) {
        setObjectName("hide-inspector");
        setToolTip(QStringLiteral("Hide Inspector (Ctrl+Alt+2)"));
        setAccessibleName(QStringLiteral("Hide Inspector"));
        setAccessibleDescription(QStringLiteral("hide-inspector"));
        setFixedSize(24, 24);
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    bool event(QEvent* event) override {
        if (controls::claims_press(event)) return true;
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!controls::presses(*event)) return QWidget::keyPressEvent(event);
        if (pressed_) pressed_();
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
    void paintEvent(QPaintEvent*) override {
        const kit::Theme& theme = kit::theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovered_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kit::qcolor(down_ ? theme.secondary_active : theme.secondary_hover));
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const QPixmap picture = kit::icon("icons/panel-right.svg", 14, kit::qcolor(theme.muted_foreground), devicePixelRatioF());
        if (!picture.isNull()) painter.drawPixmap(QPoint((width() - 14) / 2, (height() - 14) / 2), picture);
        if (hasFocus()) kit::paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), 3);
    }
    void enterEvent(QEnterEvent*) override {
        hovered_ = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        hovered_ = false;
        update();
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        down_ = true;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || !down_) return;
        down_ = false;
        update();
        // The handler may hide this button's panel; nothing of it is touched afterwards.
        if (rect().contains(event->position().toPoint()) && pressed_) pressed_();
    }

  private:
    std::function<void()> pressed_;
    bool hovered_ = false;
    bool down_ = false;
};

const std::vector<QPointer<Field>> NO_FIELDS;

// The short label of a token, by the kind its own name and value give it (as the theme panel shows it).
std::string token_label(const Editor& editor, const std::string& name, design_core::TokenKind otherwise) {
    const std::optional<std::string_view> value = editor.document.theme().get(name);
    return token_kinds::short_label(name, value ? design_core::TokenKind::of(name, *value) : otherwise);
}

// Holds the panel's body to the width of the scroll area's viewport, the vertical bar taken off. A
// resizable scroll area makes its widget as wide as the widget's minimum when that passes the viewport,
// which would put the right column of every row under the bar because one row is too wide; held to
// the viewport, a row that cannot fit is narrowed on its own.
class ViewportWidth final : public QObject {
  public:
    ViewportWidth(QWidget* viewport, QWidget* body) : QObject(body), viewport_(viewport), body_(body) {
        viewport->installEventFilter(this);
        body->setMaximumWidth(viewport->width());
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == viewport_ && event->type() == QEvent::Resize && body_->maximumWidth() != viewport_->width())
            body_->setMaximumWidth(viewport_->width());
        return false;
    }

  private:
    QWidget* viewport_;
    QWidget* body_;
};

}  // namespace

Inspector::Inspector(EditorHandle editor, QPointer<QWidget> focus, std::function<void()> hide_inspector,
                     kit::WindowRoot* window, QWidget* parent)
    : QWidget(parent),
      editor_(std::move(editor)),
      focus_(std::move(focus)),
      hide_inspector_(std::move(hide_inspector)),
      window_(window) {
    build_frame(true);
    build_panel(*this);
    sync();
}

Inspector::Inspector(Bare, EditorHandle editor, QWidget* parent) : QWidget(parent), editor_(std::move(editor)) {
    build_frame(false);
    sync();
}

Inspector::~Inspector() = default;

kit::WindowRoot* Inspector::window_root() const { return window_; }

void Inspector::build_frame(bool with_header) {
    setObjectName("inspector");
    // Enter in a Field hands the focus here, off every input.
    setFocusPolicy(Qt::ClickFocus);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (with_header) {
        auto* header = new QWidget(this);
        header->setObjectName("inspector-header");
        header->setFixedHeight(header_height);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(12, 0, 6, 0);
        row->addStretch(1);
        row->addWidget(new HideButton([this] {
            if (hide_inspector_) hide_inspector_();
        }, header));
        column->addWidget(header);
    }
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("inspector-scroll");
    // Assistive technology finds the panel's body and its bar by name, and scrolls it by the bar's value.
    scroll_->setAccessibleName(QStringLiteral("Design"));
    scroll_->verticalScrollBar()->setAccessibleName(QStringLiteral("Scroll Design"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // No stop of its own: Tab goes from control to control, and the area scrolls to the one focused.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    content_ = new QWidget();
    content_->setObjectName("inspector-body");
    content_->setAutoFillBackground(false);
    body_ = new QVBoxLayout(content_);
    body_->setContentsMargins(0, 0, 0, 12);
    body_->setSpacing(0);
    body_->addStretch(1);
    scroll_->setWidget(content_);
    new ViewportWidth(scroll_->viewport(), content_);
    column->addWidget(scroll_, 1);

    render_timer_.setSingleShot(true);
    render_timer_.setInterval(0);
    connect(&render_timer_, &QTimer::timeout, this, [this] { render_now(); });
    subscription_ = editor_->subscribe([this](EditorEvent event) { on_editor_event(event); });
}

void Inspector::on_editor_event(EditorEvent event) {
    if (event != EditorEvent::Changed && event != EditorEvent::SelectionChanged && event != EditorEvent::LayoutChanged)
        return;
    // The layout that sync itself brings up to date asks for nothing more.
    if (syncing_) return;
    request_sync();
}

void Inspector::request_sync() {
    if (sync_queued_) return;
    sync_queued_ = true;
    // Queued: a write's handler (a Field's Enter) must not see its row rebuilt under it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            sync_queued_ = false;
            sync();
        },
        Qt::QueuedConnection);
}

void Inspector::sync() {
    syncing_ = true;
    ++syncs_;
    // W and H read the laid-out boxes of the selection; with nothing selected, a large design just opened
    // goes on being laid out a slice a frame.
    if (!editor_->updating() && !editor_->selection.empty()) editor_->ensure_layout();
    const SelectedNodes nodes = selected_nodes(*editor_);
    for (auto& [key, fields] : fields_) {
        std::erase_if(fields, [](const QPointer<Field>& field) { return field.isNull(); });
        std::optional<QString> text;
        std::optional<QString> tip;
        const bool tokens = token_kind(key).has_value();
        for (const QPointer<Field>& field : fields) {
            // A hidden Field reads when it is shown.
            if (!field || !field->isVisibleTo(this)) continue;
            if (!text) {
                text = QString::fromStdString(read_with(key, nodes));
                // A value linked to one token shows the token; its resolved value is the tooltip.
                tip = tokens && token_link(key, nodes).state == TokenLink::State::One
                          ? QString::fromStdString(read_selection(*editor_, key, nodes))
                          : QString();
            }
            field->show_value(*text);
            if (tokens && field->input()->toolTip() != *tip) field->input()->setToolTip(*tip);
        }
    }
    for (const auto& stage : sync_hooks_)
        for (const auto& hook : stage) hook();
    syncing_ = false;
    render();
}

void Inspector::render() {
    if (!render_timer_.isActive()) render_timer_.start();
}

void Inspector::render_now() {
    render_timer_.stop();
    ++renders_;
    emit rendering();
    // A row shown or hidden asks its parent to lay out again, and that one its own parent, one nesting
    // level per turn of the event loop (events posted while posted events are sent wait for the next
    // turn): the panel would paint, and take clicks, in the half-laid-out states between. Laid out here,
    // level by level, it stands in its final place before it paints.
    for (int level = 0; level < LAYOUT_LEVELS; ++level) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

void Inspector::add_sync_hook(SyncStage stage, std::function<void()> hook) {
    sync_hooks_[static_cast<std::size_t>(stage)].push_back(std::move(hook));
}

void Inspector::add_sync_hook(std::function<void()> hook) { add_sync_hook(SyncStage::Paint, std::move(hook)); }

const design_core::Node* Inspector::first_node() const {
    if (editor_->selection.empty()) return nullptr;
    return editor_->document.get(editor_->selection.front());
}

std::optional<design_core::NodeId> Inspector::first_id() const {
    if (first_node() == nullptr) return std::nullopt;
    return editor_->selection.front();
}

QString Inspector::element_id(const QString& id) {
    const int seen = ids_[id.toStdString()]++;
    return seen == 0 ? id : id + "-" + QString::number(seen);
}

const std::vector<QPointer<Field>>& Inspector::fields_of(std::string_view key) const {
    auto found = fields_.find(std::string(key));
    return found == fields_.end() ? NO_FIELDS : found->second;
}

Field* Inspector::field(std::string_view key, const QString& caption) {
    const FieldSpec& spec = spec_of(key);
    const std::string k(key);
    Field::Behaviour behaviour;
    behaviour.commit = [this, k](const QString& text, const std::optional<std::string>& key_of_merge) {
        if (syncing_) return std::optional<std::string>();
        const std::optional<std::string> saved = merge_key;
        if (key_of_merge) merge_key = key_of_merge;
        std::optional<std::string> refused = commit_to(k, text.toStdString());
        merge_key = saved;
        return refused;
    };
    behaviour.read = [this, k] { return QString::fromStdString(read_value(k)); };
    behaviour.first_read = [this, k] {
        const std::optional<design_core::NodeId> id = first_id();
        if (!id) return QString();
        return QString::fromStdString(read_node(*editor_, k, *id).value_or(""));
    };
    behaviour.focused = [this](QLineEdit* input) { focused_input = input; };
    // Keys given their own path by a later section scrub only when they read numbers.
    behaviour.spec = (spec.kind == Kind::Color || spec.kind == Kind::Text) ? nullptr : &spec;
    // A repeated key's Field gains the count of the live ones before it, so a rebuilt row keeps its id.
    std::vector<QPointer<Field>>& made_for_key = fields_[k];
    std::erase_if(made_for_key, [](const QPointer<Field>& field) { return field.isNull(); });
    QString id = QStringLiteral("field-") + QString::fromUtf8(key.data(), static_cast<int>(key.size()));
    if (!made_for_key.empty()) id += "-" + QString::number(made_for_key.size());
    auto* made = new Field(caption, id, std::move(behaviour), this);
    made->set_placeholder(QString::fromUtf8(spec.placeholder.data(), static_cast<int>(spec.placeholder.size())));
    made_for_key.push_back(made);
    if (const std::optional<design_core::TokenKind> kind = token_kind(key)) add_token_menu(*made, k, *kind);
    made->refresh();
    return made;
}

std::vector<QWidget*> Inspector::tab_stops() const {
    struct Stop {
        QWidget* widget;
        QRect box;
    };
    std::vector<Stop> stops;
    for (QWidget* w : findChildren<QWidget*>()) {
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy() != nullptr ||
            w->window() != window() || !w->isEnabled() || !w->isVisibleTo(this))
            continue;
        // Where it stands with the body unscrolled, so that rows scrolled out of view keep their place.
        const QPoint at = content_->isAncestorOf(w) ? w->mapTo(content_, QPoint(0, 0)) + scroll_->pos()
                                                    : w->mapTo(this, QPoint(0, 0));
        stops.push_back({w, QRect(at, w->size())});
    }
    std::stable_sort(stops.begin(), stops.end(),
                     [](const Stop& a, const Stop& b) { return a.box.center().y() < b.box.center().y(); });
    // A row: the stops whose middles lie within the height of the row's first stop.
    std::vector<QWidget*> order;
    for (std::size_t start = 0; start < stops.size();) {
        const QRect& first = stops[start].box;
        std::size_t end = start + 1;
        while (end < stops.size() && stops[end].box.center().y() <= first.bottom()) ++end;
        std::stable_sort(stops.begin() + static_cast<std::ptrdiff_t>(start),
                         stops.begin() + static_cast<std::ptrdiff_t>(end),
                         [](const Stop& a, const Stop& b) { return a.box.left() < b.box.left(); });
        for (std::size_t i = start; i < end; ++i) order.push_back(stops[i].widget);
        start = end;
    }
    return order;
}

bool Inspector::focusNextPrevChild(bool next) {
    const std::vector<QWidget*> stops = tab_stops();
    QWidget* focus = QApplication::focusWidget();
    const auto reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    if (stops.empty()) return QWidget::focusNextPrevChild(next);
    const auto at = std::find(stops.begin(), stops.end(), focus);
    if (at == stops.end()) {
        (next ? stops.front() : stops.back())->setFocus(reason);
        return true;
    }
    const std::ptrdiff_t index = (at - stops.begin()) + (next ? 1 : -1);
    if (index >= 0 && index < static_cast<std::ptrdiff_t>(stops.size())) {
        stops[static_cast<std::size_t>(index)]->setFocus(reason);
        return true;
    }
    // Past the last (or before the first): the window's next stop outside the panel.
    for (QWidget* w = next ? nextInFocusChain() : previousInFocusChain(); w != nullptr && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isAncestorOf(w) || w->window() != window()) continue;
        if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->focusProxy() == nullptr && w->isEnabled() &&
            w->isVisible()) {
            w->setFocus(reason);
            return true;
        }
    }
    (next ? stops.front() : stops.back())->setFocus(reason);
    return true;
}

void Inspector::add_token_menu(Field& field, const std::string& key, design_core::TokenKind kind) {
    const QString id = element_id(QStringLiteral("token-") + QString::fromStdString(key));
    auto* button = new RowButton(id, QStringLiteral("icons/diamond.svg"), QStringLiteral("Design Tokens"));
    button->setToolTip(QStringLiteral("Design Tokens"));
    button->setFixedSize(16, 16);
    // After the value and its unit, inside the Field's frame (the caption's parent).
    if (auto* row = qobject_cast<QHBoxLayout*>(field.caption()->parentWidget()->layout())) row->addWidget(button);
    auto* list = new TokenList(id + "-menu", button);
    // Queued: the write re-renders the panel, which must not happen inside the list's own click.
    connect(list, &TokenList::picked, this, [this, key](const std::string& name) { set(key_pairs(key, "var(" + name + ")")); },
            Qt::QueuedConnection);
    connect(list, &TokenList::detached, this, [this, key] { detach_token(key); }, Qt::QueuedConnection);
    // Shown while the design has tokens of the kind or the value is linked (to be detached).
    const auto offered = [this, key, kind] {
        const auto* panel = findChild<Panel*>(QString(), Qt::FindDirectChildrenOnly);
        const std::shared_ptr<const TokenPairs> group = panel != nullptr ? panel->tokens().group(kind) : nullptr;
        return (group && !group->empty()) || token_link(key, selected_nodes(*editor_)).state != TokenLink::State::None;
    };
    button->setVisible(offered());
    connect(this, &Inspector::rendering, button, [button, offered] {
        const bool shown = offered();
        if (button->isVisibleTo(button->parentWidget()) != shown) button->setVisible(shown);
    });
    // The entries are made again only for another group of tokens: a list of thousands opens at once when
    // only the linked token or the Detach entry changed.
    auto made_for = std::make_shared<std::shared_ptr<const TokenPairs>>();
    auto made = std::make_shared<bool>(false);
    connect(button, &QToolButton::clicked, button, [this, button, list, key, kind, made_for, made] {
        const auto* panel = findChild<Panel*>(QString(), Qt::FindDirectChildrenOnly);
        const std::shared_ptr<const TokenPairs> group = panel != nullptr ? panel->tokens().group(kind) : nullptr;
        const TokenLink link = token_link(key, selected_nodes(*editor_));
        if (!*made || *made_for != group) {
            *made = true;
            *made_for = group;
            std::vector<TokenList::Entry> entries;
            if (group) {
                entries.reserve(group->size());
                // The label from the pair's own value: the theme's, without looking each name up again.
                for (const auto& [name, value] : *group)
                    entries.push_back({QString::fromStdString(
                                           token_kinds::short_label(name, design_core::TokenKind::of(name, value))),
                                       QString::fromStdString(value), name});
            }
            list->set_entries(std::move(entries));
        }
        list->set_linked(link.state == TokenLink::State::One ? link.name : std::string());
        list->set_detach(link.state != TokenLink::State::None);
        if (list->entries().empty() && !list->offers_detach()) return;
        list->open_from(*button);
    });
}

void Inspector::detach_token(const std::string& key) {
    if (syncing_) return;
    // Each node keeps the value its link resolved to: the declared values, written plain, drop the link.
    const std::vector<std::string> properties = key_properties(key);
    EachPairs items;
    for (const auto& [id, node] : selected_nodes(*editor_)) {
        Pairs pairs;
        for (const std::string& property : properties)
            if (node->style.token_for(property)) pairs.push_back({property, node->style.get(property).value_or("")});
        if (!pairs.empty()) items.push_back({id, std::move(pairs)});
    }
    if (!items.empty()) apply_each(items);
}

std::string Inspector::read_value(std::string_view key) const { return read_with(key, selected_nodes(*editor_)); }

std::string Inspector::read_with(std::string_view key, const SelectedNodes& nodes) const {
    auto path = key_paths_.find(std::string(key));
    if (path != key_paths_.end() && path->second.read) return path->second.read();
    if (token_kind(key)) {
        const TokenLink link = token_link(key, nodes);
        if (link.state == TokenLink::State::Mixed) return "Mixed";
        if (link.state == TokenLink::State::One) return token_label(*editor_, link.name, *token_kind(key));
    }
    return read_selection(*editor_, key, nodes);
}

std::optional<std::string> Inspector::commit_to(std::string_view key, std::string_view text) {
    if (syncing_) return std::nullopt;
    const std::string typed(design_core::trim_ws(text));
    // "Mixed" left as it was, or any text equal to the read, writes nothing.
    if (typed == read_value(key)) return std::nullopt;
    auto path = key_paths_.find(std::string(key));
    if (path != key_paths_.end() && path->second.commit) return path->second.commit(typed);
    if (editor_->selection.empty()) return std::nullopt;
    auto writes = writes_of(*editor_, key, typed);
    if (!writes) return writes.error();
    if (writes.value().vector_paint) {
        editor_->set_vector_paint(editor_->selection, writes.value().vector_property, writes.value().vector_value,
                                  merge_key);
        return std::nullopt;
    }
    if (writes.value().each.empty()) return std::nullopt;
    apply_each(writes.value().each);
    return std::nullopt;
}

void Inspector::set_key_path(std::string_view key, KeyPath path) {
    (void)spec_of(key);
    key_paths_[std::string(key)] = std::move(path);
}

void Inspector::set(const Pairs& pairs) {
    if (syncing_) return;
    const std::vector<design_core::NodeId> ids = editor_->selection;
    if (ids.empty()) return;
    if (merge_key) {
        editor_->set_styles_merged(ids, pairs, merge_key);
    } else {
        (void)editor_->set_styles(ids, pairs);
    }
}

void Inspector::apply_each(const EachPairs& items) {
    if (syncing_) return;
    const std::optional<std::string> key = merge_key;
    editor_->set_styles_each(items, key);
}

std::optional<std::string> Inspector::style_value() const {
    const design_core::Node* node = first_node();
    if (node == nullptr) return std::nullopt;
    return node->style.get("justify-self");
}

void Inspector::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    painter.fillRect(rect(), kit::qcolor(theme.sidebar));
    painter.fillRect(QRect(0, 0, 1, height()), kit::qcolor(theme.sidebar_border));
    // The header's title is the panel's (panel.cpp).
}

}  // namespace olvik::inspector
