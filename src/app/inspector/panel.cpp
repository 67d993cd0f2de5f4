#include "app/inspector/panel.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "app/actions/keymap.h"
#include "app/controls/color_picker.h"
#include "app/controls/key_press.h"
#include "app/controls/push_button.h"
#include "app/controls/underlay.h"
#include "app/inspector/component/component.h"
#include "app/inspector/effects/section.h"
#include "app/inspector/exporting/export.h"
#include "app/inspector/fills/section.h"
#include "app/inspector/inspector.h"
#include "app/inspector/layout/layout_section.h"
#include "app/inspector/layout/position.h"
#include "app/inspector/sections/appearance.h"
#include "app/inspector/sections/image.h"
#include "app/inspector/sections/item.h"
#include "app/inspector/shader/section.h"
#include "app/inspector/stroke/stroke.h"
#include "app/inspector/typography/section.h"
#include "app/inspector/vectors/vector.h"
#include "app/kit/window_root.h"
#include "app/kit/window_system.h"
#include "app/look/icons.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "design-core/css/value.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "design-core/vector/vector_node.h"

namespace olvik::inspector {

using design_core::NodeId;

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The end of a direct edit: a step it opened and that changed nothing goes again, unannounced;
// anything else is announced.
void close_edit(Editor& editor, bool took) {
    design_core::Document& document = editor.document;
    if (took && !document.history_suspended() && document.unchanged_since_checkpoint()) {
        document.discard_checkpoint();
        // A later change of the same run must not merge into the step just dropped.
        editor.last_edit.reset();
        return;
    }
    editor.changed();
}

}  // namespace

// ---- Artboard presets ----

std::string preset_caption(const ArtboardPreset& preset) {
    return design_core::fmt_num(preset.width) + " × " + design_core::fmt_num(preset.height);
}

std::pair<float, float> preset_outline(const ArtboardPreset& preset) {
    const float scale = 12 / std::max(preset.width, preset.height);
    return {preset.width * scale, preset.height * scale};
}

NodeId add_preset(Editor& editor, const ArtboardPreset& preset) {
    Editor::Update update(editor);
    // One undo step.
    editor.document.checkpoint();
    // Right of the canvas content as it is laid out now.
    editor.ensure_layout();
    const design_core::Point at = design_core::ops::next_free_position(editor.document.roots(), editor.layout->results());
    // The artboard, in the design's default font.
    const std::string css = "font-family: " + editor.default_family;
    const NodeId id =
        design_core::ops::create_artboard(editor.document, std::string(preset.name), preset.width, preset.height, at, css).first;
    // Announced, selected alone and shown.
    editor.changed();
    editor.select({id});
    editor.zoom_to_fit(std::vector<NodeId>{id});
    return id;
}

// ---- The canvas colour ----

std::string canvas_text(const design_core::Document& document) {
    return document.canvas_color() ? document.canvas_color()->to_css() : std::string();
}

void set_canvas_color(Editor& editor, std::optional<design_core::Color> color, std::optional<std::string_view> key) {
    Editor::Update update(editor);
    const bool took = editor.begin_edit(key);
    editor.document.set_canvas_color(color);
    close_edit(editor, took);
}

bool commit_canvas_text(Editor& editor, std::string_view text) {
    const std::string_view typed = trimmed(text);
    if (typed.empty()) {
        set_canvas_color(editor, std::nullopt, std::nullopt);
        return true;
    }
    auto color = design_core::Color::parse(typed);
    if (!color.ok()) return false;
    set_canvas_color(editor, color.value(), std::nullopt);
    return true;
}

void reset_canvas(Editor& editor) {
    Editor::Update update(editor);
    // A step of its own.
    const bool took = editor.begin_edit(std::nullopt);
    // The default colour of the appearance again; the version moves as with every node edit.
    if (editor.document.canvas_color()) editor.document.set_canvas_color(std::nullopt);
    // Nothing to undo when there was no colour.
    close_edit(editor, took);
}

// ---- The selection's name ----

bool rename_first(Editor& editor, std::string_view text) {
    if (editor.selection.empty()) return false;
    const NodeId id = editor.selection.front();
    const design_core::Node* node = editor.document.get(id);
    const std::string_view name = trimmed(text);
    if (node == nullptr || name.empty() || name == node->display_name()) return false;
    Editor::Update update(editor);
    editor.document.checkpoint();
    if (!design_core::ops::rename(editor.document, id, name).ok()) {
        close_edit(editor, true);
        return false;
    }
    close_edit(editor, true);
    return true;
}

HeaderIcon header_icon(const design_core::Node& node) {
    if (node.attr("data-component")) return {"icons/component.svg", true};
    if (node.attr("data-instance")) return {"icons/diamond.svg", true};
    switch (node.kind()) {
        case design_core::NodeKind::Text: return {"icons/type.svg", false};
        case design_core::NodeKind::Image: return {"icons/image.svg", false};
        case design_core::NodeKind::Svg: return {"icons/spline.svg", false};
        case design_core::NodeKind::Frame: break;
    }
    return {"icons/frame.svg", false};
}

std::string tag_badge(const design_core::Node& node) { return node.tag.empty() ? std::string("text") : node.tag; }

// ---- Tokens grouped by kind ----

bool TokenCache::refresh(const Editor& editor) {
    // The key: the editor's document generation and the theme's tokens revision.
    const std::pair<std::uint64_t, std::uint64_t> key{editor.reset_count, editor.document.tokens_revision()};
    if (key_ && *key_ == key) return false;
    // Every token under its kind, in theme order; a spacing token under sizes first.
    std::vector<std::pair<design_core::TokenKind, TokenPairs>> building;
    auto add = [&](design_core::TokenKind kind, const design_core::Token& token) {
        auto group = std::find_if(building.begin(), building.end(), [&](const auto& g) { return g.first == kind; });
        if (group == building.end()) group = building.insert(building.end(), {kind, {}});
        group->second.emplace_back(token.name, token.value);
    };
    for (const design_core::Token& token : editor.document.theme().tokens) {
        const design_core::TokenKind kind = design_core::TokenKind::of(token.name, token.value);
        if (kind == design_core::TokenKind::Spacing) add(design_core::TokenKind::Size, token);
        add(kind, token);
    }
    // Shared lists in place of the old ones.
    TokenGroups groups;
    groups.reserve(building.size());
    for (auto& [kind, pairs] : building) groups.emplace_back(kind, std::make_shared<const TokenPairs>(std::move(pairs)));
    groups_ = std::move(groups);
    key_ = key;
    ++builds_;
    return true;
}

std::shared_ptr<const TokenPairs> TokenCache::group(design_core::TokenKind kind) const {
    for (const auto& [k, pairs] : groups_)
        if (k == kind) return pairs;
    return nullptr;
}

// ---- The panel ----

namespace {

constexpr int ICON = 14;

kit::Hsla component_tint(const kit::Theme& theme) {
    return theme.mode == kit::Mode::Dark ? kit::hsla(270, 75, 72) : kit::hsla(270, 60, 50);
}

QFont sized(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The selection's name, cut with an ellipsis at the width it gets (a QLabel would not cut it); a
// double click starts renaming.
class NameLabel final : public QWidget {
  public:
    NameLabel(std::function<void()> rename, QWidget* parent) : QWidget(parent), rename_(std::move(rename)) {
        setObjectName("inspector-name");
        setToolTip(QStringLiteral("Double-click to rename"));
        setAccessibleDescription(objectName());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        setMinimumWidth(20);
    }
    void set_text(const QString& text) {
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    QString shown() const {
        return QFontMetrics(sized(font(), 13, QFont::DemiBold)).elidedText(text_, Qt::ElideRight, width());
    }
    QSize sizeHint() const override {
        const QFontMetrics metrics(sized(font(), 13, QFont::DemiBold));
        return QSize(metrics.horizontalAdvance(text_), metrics.height());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(sized(font(), 13, QFont::DemiBold));
        painter.setPen(kit::qcolor(kit::theme().foreground));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, shown());
    }
    // Presses stay here, off the header's window drag: the second of a double click must reach it.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rename_) rename_();
    }

  private:
    std::function<void()> rename_;
    QString text_;
};

// The kind icon, tinted violet for components and instances.
class KindIcon final : public QWidget {
  public:
    explicit KindIcon(QWidget* parent) : QWidget(parent) {
        setObjectName("inspector-icon");
        setFixedSize(ICON, ICON);
    }
    void set(const char* path, bool component) {
        if (path == path_ && component == component_) return;
        path_ = path;
        component_ = component;
        setAccessibleDescription(QString::fromUtf8(path));
        update();
    }
    bool component() const { return component_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        if (path_ == nullptr) return;
        const kit::Theme& theme = kit::theme();
        const QColor colour = kit::qcolor(component_ ? component_tint(theme) : theme.muted_foreground);
        QPainter painter(this);
        painter.drawPixmap(0, 0, kit::icon(path_, ICON, colour, devicePixelRatioF()));
    }

  private:
    const char* path_ = nullptr;
    bool component_ = false;
};

// The small badge with the node's tag.
class TagBadge final : public QWidget {
  public:
    explicit TagBadge(QWidget* parent) : QWidget(parent) {
        setObjectName("inspector-tag");
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void set_text(const QString& text) {
        if (text == text_) return;
        text_ = text;
        setAccessibleName(text);
        updateGeometry();
        update();
    }
    const QString& text() const { return text_; }
    QSize sizeHint() const override {
        const QFontMetrics metrics(sized(font(), 10));
        return QSize(metrics.horizontalAdvance(text_) + 10, 16);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const kit::Theme& theme = kit::theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(theme.muted));
        painter.drawRoundedRect(QRectF(rect()), 4, 4);
        painter.setFont(sized(font(), 10));
        painter.setPen(kit::qcolor(theme.muted_foreground));
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

  private:
    QString text_;
};

// One artboard preset: the outline of its proportions, its name and its size; a click adds it.
class PresetRow final : public QWidget {
  public:
    PresetRow(const ArtboardPreset& preset, std::function<void()> pick, QWidget* parent)
        : QWidget(parent), preset_(preset), pick_(std::move(pick)) {
        const QString name = QString::fromUtf8(preset.name.data(), static_cast<int>(preset.name.size()));
        setObjectName("preset-" + name);
        setAccessibleName(name);
        setAccessibleDescription(objectName());
        setFocusPolicy(Qt::TabFocus);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(30);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const kit::Theme& theme = kit::theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (hovered_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(kit::qcolor(theme.secondary_hover));
            painter.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        const auto [w, h] = preset_outline(preset_);
        const QRectF outline(8 + (12 - w) / 2 + 0.5, (height() - h) / 2 + 0.5, w - 1, h - 1);
        painter.setPen(QPen(kit::qcolor(theme.muted_foreground), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(outline, 1.5, 1.5);
        painter.setFont(sized(font(), 13));
        painter.setPen(kit::qcolor(theme.foreground));
        const QRect text = rect().adjusted(30, 0, -8, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QString::fromUtf8(preset_.name.data(), static_cast<int>(preset_.name.size())));
        painter.setFont(sized(font(), 12));
        painter.setPen(kit::qcolor(theme.muted_foreground));
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignRight, QString::fromStdString(preset_caption(preset_)));
        if (hasFocus()) kit::paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), 3);
    }
    bool event(QEvent* event) override {
        if (controls::claims_press(event)) return true;
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!controls::presses(*event)) return QWidget::keyPressEvent(event);
        if (pick_) pick_();
    }
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }
    void enterEvent(QEnterEvent*) override {
        hovered_ = true;
        update();
    }
    void leaveEvent(QEvent*) override {
        hovered_ = false;
        update();
    }
    void mousePressEvent(QMouseEvent* event) override { event->setAccepted(event->button() == Qt::LeftButton); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && pick_) pick_();
    }

  private:
    ArtboardPreset preset_;
    std::function<void()> pick_;
    bool hovered_ = false;
};

}  // namespace

// Facts the section conditions share, computed once a render.
struct Panel::Facts {
    const design_core::Node* first = nullptr;
    bool top_level = false;
    bool all_vectors = false;
    std::optional<design_core::Display> parent_display;
    bool in_flow = false;
};

Panel::Panel(Inspector& inspector) : QObject(&inspector), inspector_(inspector) {
    setObjectName("inspector-panel");
}

const Panel::Facts& Panel::facts() {
    if (facts_ && facts_render_ == inspector_.renders()) return *facts_;
    facts_render_ = inspector_.renders();
    auto facts = std::make_shared<Facts>();
    const Editor& editor = *inspector_.editor();
    const design_core::Document& document = editor.document;
    facts->first = inspector_.first_node();
    if (const design_core::Node* first = facts->first) {
        facts->top_level = !first->parent.has_value();
        const design_core::Position* position = first->style.position();
        facts->in_flow = position == nullptr ||
                         (*position != design_core::Position::Absolute && *position != design_core::Position::Fixed);
        if (first->parent && editor.layout)
            if (const design_core::Computed* computed = editor.layout->computed(*first->parent))
                facts->parent_display = computed->display;
    }
    facts->all_vectors = !editor.selection.empty() &&
                         std::all_of(editor.selection.begin(), editor.selection.end(),
                                     [&](NodeId id) { return design_core::vector_node::is_vector(document, id); });
    facts_ = std::move(facts);
    return *facts_;
}

// -- Header --

void Panel::build_header() {
    header_ = inspector_.findChild<QWidget*>(QStringLiteral("inspector-header"));
    if (header_ == nullptr) return;
    auto* row = static_cast<QHBoxLayout*>(header_->layout());
    // The title slot takes the free width in place of the row's spacer.
    for (int i = row->count() - 1; i >= 0; --i)
        if (row->itemAt(i)->spacerItem() != nullptr) delete row->takeAt(i);
    title_ = new QWidget(header_);
    title_->setObjectName("inspector-title");
    auto* slot = new QHBoxLayout(title_);
    slot->setContentsMargins(0, 0, 0, 0);
    slot->setSpacing(6);
    auto* text = new QLabel(title_);
    text->setObjectName("inspector-title-text");
    text->setFont(sized(text->font(), 13, QFont::DemiBold));
    auto* icon = new KindIcon(title_);
    auto* name = new NameLabel([this] { start_renaming(); }, title_);
    auto* tag = new TagBadge(title_);
    icon_ = icon;
    name_ = name;
    tag_ = tag;
    name_field_ = inspector_.field("name", QString());
    name_field_->setParent(title_);
    slot->addWidget(text);
    slot->addWidget(icon);
    slot->addWidget(name, 1);
    slot->addWidget(tag);
    slot->addWidget(name_field_, 1);
    slot->addStretch(0);
    row->insertWidget(0, title_, 1);
    name_field_->hide();

    // The name's key path: the first node's shown name; a commit renames it.
    inspector_.set_key_path("name", KeyPath{
        [this] {
            const design_core::Node* first = inspector_.first_node();
            return first != nullptr ? first->display_name() : std::string();
        },
        [this](const std::string& typed) -> std::optional<std::string> {
            // Only the rename in progress writes, and only to the node it began on: a rename ended by a
            // selection from elsewhere loses its text rather than renaming another node.
            if (inspector_.syncing() || !renaming_ || inspector_.first_id() != renaming_id_) return std::nullopt;
            rename_first(*inspector_.editor(), typed);
            return std::nullopt;
        }});
    // Enter and leaving the input end the rename after the Field's own commit; Escape after it put the
    // text back.
    struct Ends final : public QObject {
        Panel* panel;
        explicit Ends(Panel* p, QObject* parent) : QObject(parent), panel(p) {}
        bool eventFilter(QObject*, QEvent* event) override {
            const bool escape = event->type() == QEvent::KeyPress &&
                                static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
            if (event->type() == QEvent::FocusOut || escape) {
                QPointer<Panel> self(panel);
                QMetaObject::invokeMethod(panel, [self] {
                    if (self) self->end_renaming();
                }, Qt::QueuedConnection);
            }
            return false;
        }
    };
    name_field_->input()->installEventFilter(new Ends(this, name_field_));
    allow_window_drag(true);
}

void Panel::allow_window_drag(bool allow) {
    if (header_ == nullptr) return;
    if (!allow) {
        delete drag_;
        return;
    }
    if (drag_) return;
    const QObjectList before = header_->children();
    kit::drag_area(header_);
    for (QObject* child : header_->children())
        if (!before.contains(child)) drag_ = child;
}

void Panel::start_renaming() {
    if (renaming_ || inspector_.editor()->selection.size() != 1 || inspector_.first_node() == nullptr) return;
    renaming_ = true;
    renaming_id_ = inspector_.first_id();
    allow_window_drag(false);
    refresh_header();
    name_field_->refresh();
    name_field_->input()->setFocus(Qt::MouseFocusReason);
    name_field_->input()->selectAll();
    inspector_.render();
}

void Panel::end_renaming() {
    if (!renaming_) return;
    renaming_ = false;
    if (name_field_->input()->hasFocus()) inspector_.setFocus(Qt::OtherFocusReason);
    allow_window_drag(true);
    refresh_header();
    inspector_.render();
}

void Panel::refresh_header() {
    if (title_ == nullptr) return;
    const Editor& editor = *inspector_.editor();
    const design_core::Node* first = inspector_.first_node();
    auto* text = title_->findChild<QLabel*>(QStringLiteral("inspector-title-text"));
    auto* icon = static_cast<KindIcon*>(icon_);
    auto* name = static_cast<NameLabel*>(name_);
    auto* tag = static_cast<TagBadge*>(tag_);
    // A rename ends when what it renames goes.
    if (renaming_ && (first == nullptr || editor.selection.size() != 1 || inspector_.first_id() != renaming_id_)) {
        renaming_ = false;
        allow_window_drag(true);
    }
    const bool one = first != nullptr && editor.selection.size() == 1;
    QString title;
    if (first == nullptr) title = QStringLiteral("Design");
    else if (editor.selection.size() > 1) title = QStringLiteral("%1 layers").arg(editor.selection.size());
    text->setText(title);
    text->setVisible(!one);
    name_field_->setVisible(one && renaming_);
    icon->setVisible(one && !renaming_);
    name->setVisible(one && !renaming_);
    tag->setVisible(one && !renaming_);
    if (one && !renaming_) {
        const HeaderIcon kind = header_icon(*first);
        icon->set(kind.path, kind.component);
        icon->update();
        name->set_text(QString::fromStdString(first->display_name()));
        tag->set_text(QString::fromStdString(tag_badge(*first)));
    }
}

// -- Empty state, canvas, connect --

void Panel::build_empty() {
    empty_ = new QWidget();
    empty_->setObjectName("inspector-empty");
    auto* column = new QVBoxLayout(empty_);
    column->setContentsMargins(8, 12, 8, 8);
    column->setSpacing(2);
    auto* hint = new QLabel(QStringLiteral("Select a layer to edit it, or start a new artboard."), empty_);
    hint->setObjectName("inspector-hint");
    hint->setWordWrap(true);
    hint->setContentsMargins(4, 0, 4, 8);
    hint->setFont(sized(hint->font(), 12));
    column->addWidget(hint);
    for (const ArtboardPreset& preset : ARTBOARD_PRESETS) {
        column->addWidget(new PresetRow(preset, [this, preset] { add_preset(*inspector_.editor(), preset); }, empty_));
    }
    inspector_.body()->insertWidget(inspector_.body()->count() - 1, empty_);
}

void Panel::build_canvas() {
    auto* reset = new RowButton(QStringLiteral("canvas-reset"), QStringLiteral("icons/rotate-cw.svg"), QString());
    reset->setToolTip(QStringLiteral("Reset to Default"));
    reset->setAccessibleName(QStringLiteral("Reset to Default"));
    QObject::connect(reset, &QToolButton::clicked, this, [this] { reset_canvas(*inspector_.editor()); });
    canvas_reset_ = reset;
    Section* canvas = inspector_.section(QStringLiteral("Canvas"), {reset});
    canvas->set_shown([this] { return inspector_.editor()->selection.empty(); });
    canvas->on_refresh([this] { canvas_reset_->setVisible(inspector_.editor()->document.canvas_color().has_value()); });

    auto* control = new QWidget();
    auto* row = new QHBoxLayout(control);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    canvas_picker_ = new controls::ColorPicker(QStringLiteral("color-picker"), control);
    canvas_picker_->set_fallback([] { return std::optional(palette::doc_canvas(std::nullopt)); });
    Field::Behaviour behaviour;
    behaviour.commit = [this](const QString& text, const std::optional<std::string>&) -> std::optional<std::string> {
        if (inspector_.syncing()) return std::nullopt;
        if (commit_canvas_text(*inspector_.editor(), text.toStdString())) return std::nullopt;
        auto parsed = design_core::Color::parse(text.trimmed().toStdString());
        return parsed.ok() ? std::string() : parsed.error().message();
    };
    behaviour.read = [this] { return QString::fromStdString(canvas_text(inspector_.editor()->document)); };
    canvas_input_ = new Field(QString(), inspector_.element_id(QStringLiteral("field-canvas")), std::move(behaviour),
                              &inspector_, control);
    canvas_input_->set_placeholder(QStringLiteral("Default"));
    row->addWidget(canvas_picker_);
    row->addWidget(canvas_input_, 1);
    canvas->add_row(inspector_.labeled(QStringLiteral("Background"), control));
    QObject::connect(canvas_picker_, &controls::ColorPicker::changed, this, [this](std::optional<kit::Hsla> color) {
        if (inspector_.syncing() || !color) return;
        set_canvas_color(*inspector_.editor(), controls::color_values::to_rgb(*color), "color:canvas");
    });
    inspector_.add_sync_hook([this] { refresh_canvas(); });
    refresh_canvas();

    auto* connect = new controls::PushButton(QStringLiteral("connect-agent"), QStringLiteral("Connect Agent"));
    connect->setAccessibleDescription(QStringLiteral("connect-agent"));
    connect->set_full_width(true);
    // The connection dialog is the window's, opened as the menu's "Connect Agent…" opens it.
    connect->on_click([connect] { actions::dispatch(actions::ActionId::ShowMcpInfo, connect); });
    auto* holder = new QWidget();
    holder->setObjectName("inspector-connect");
    auto* around = new QVBoxLayout(holder);
    around->setContentsMargins(12, 8, 12, 8);
    around->addWidget(connect);
    connect_ = holder;
    inspector_.body()->insertWidget(inspector_.body()->count() - 1, holder);
}

void Panel::refresh_canvas() {
    const std::optional<design_core::Color>& color = inspector_.editor()->document.canvas_color();
    canvas_picker_->set_color(color ? std::optional(controls::color_values::to_hsla(*color)) : std::nullopt);
    canvas_input_->refresh();
}

// -- Sections --

void Panel::build_sections() {
    using design_core::NodeKind;
    const auto has_selection = [this] { return !inspector_.editor()->selection.empty(); };
    const auto kind_is = [](NodeKind kind) {
        return [kind](const Facts& f) { return f.first != nullptr && f.first->kind() == kind; };
    };
    // 1 to 13, in this order.
    sections_.push_back(component::render_component(inspector_));
    sections_.push_back(layout::render_position(inspector_));
    Section* layout = layout::render_layout(inspector_);
    layout->set_shown(has_selection);
    sections_.push_back(layout);
    sections_.push_back(sections::render_item(inspector_, sections::Item::Flex));
    sections_.push_back(sections::render_item(inspector_, sections::Item::Grid));
    sections_.push_back(shader::render_shader(inspector_));
    Section* typography = typography::render_text(inspector_);
    typography->set_shown([this, has_selection, shown = kind_is(NodeKind::Text)] { return has_selection() && shown(facts()); });
    sections_.push_back(typography);
    sections_.push_back(sections::render_image(inspector_));
    sections_.push_back(sections::render_appearance(inspector_));
    Section* fill = fills::render_fill(inspector_);
    fill->set_shown([this, has_selection] { return has_selection() && !facts().all_vectors; });
    sections_.push_back(fill);
    sections_.push_back(stroke::render_stroke(inspector_));
    sections_.push_back(vectors::render_vector(inspector_));
    Section* effect_section = effects::render_effects(inspector_);
    effect_section->set_shown(has_selection);
    sections_.push_back(effect_section);
    sections_.push_back(exporting::render_export(inspector_));
}

std::vector<QString> Panel::shown_sections() const {
    std::vector<QString> titles;
    QVBoxLayout* body = inspector_.body();
    for (int i = 0; i < body->count(); ++i)
        if (auto* section = qobject_cast<Section*>(body->itemAt(i)->widget()))
            if (!section->isHidden()) titles.push_back(section->title());
    return titles;
}

Section* Panel::section_titled(const QString& title) const {
    for (const QPointer<Section>& section : sections_)
        if (section && section->title() == title) return section;
    return nullptr;
}

void build_panel(Inspector& inspector) {
    auto* panel = new Panel(inspector);
    // Read first on every render: the token groups, then the header and the empty state.
    QObject::connect(&inspector, &Inspector::rendering, panel, [panel, &inspector] {
        panel->tokens_.refresh(*inspector.editor());
        panel->refresh_header();
        const bool empty = inspector.editor()->selection.empty();
        panel->empty_->setVisible(empty);
        panel->connect_->setVisible(empty);
    });
    panel->build_header();
    panel->build_empty();
    panel->build_canvas();
    panel->build_sections();
    inspector.render();
}

}  // namespace olvik::inspector
