/*
 * Keeps the theme panel in step with the document and turns what the user does into edits. An
 * editor change arrives through the subscription and, while the panel shows, reaches
 * `ensure_synced`, which refreshes the usage map and the pickers and ends in `render`; that hands
 * a fresh token list to the `TokenList`. In the other direction a pick runs through `picked` and
 * `edit` to the editor, whose change event can lead back into `ensure_synced`. `syncing_` and each
 * picker's `written` text keep that circle from overwriting colours.
 */
#include "app/panels/theme_panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/controls/color_picker.h"
#include "app/controls/frames.h"
#include "app/controls/icon_button.h"
#include "app/editor/edits.h"
#include "app/look/theme.h"
#include "app/panels/shown_text.h"
#include "app/panels/theme_edits.h"
#include "app/panels/theme_rows.h"
#include "design-core/color/color.h"
#include "design-core/css/value.h"

namespace olvik::theme_panel {

namespace {

// The scroll area of the list: the list takes the viewport's width and the height of its rows.
class TokenScroll final : public QScrollArea {
  public:
    explicit TokenScroll(QWidget* parent) : QScrollArea(parent) {
        setObjectName("theme-tokens");
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The list sets its own size in `TokenList::place`; a resizable scroll area would force
        // another on it.
        setWidgetResizable(false);
        viewport()->setAutoFillBackground(false);
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QScrollArea::resizeEvent(event);
        // `widget()` is null until the panel calls `setWidget`, and a resize can come earlier. The
        // viewport's width already leaves out a visible scroll bar.
        if (auto* list = static_cast<TokenList*>(widget())) list->place(viewport()->width());
    }
    void scrollContentsBy(int dx, int dy) override {
        QScrollArea::scrollContentsBy(dx, dy);
        // Runs after the base call has moved the list, because `reveal` works out the visible span
        // from the list's new `y()`.
        if (auto* list = static_cast<TokenList*>(widget())) list->reveal();
    }
};

// The header: the count, painted, and the add button, with the sidebar's border along the top.
class PanelHeader final : public QWidget {
  public:
    explicit PanelHeader(QWidget* parent) : QWidget(parent) {
        setObjectName("theme-header");
        setFixedHeight(row_height);
    }
    void set_text(const QString& text) {
        if (text == text_) return;
        text_ = text;
        update();
    }
    const QString& text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        const kit::Theme& theme = kit::theme();
        QPainter painter(this);
        painter.fillRect(QRect(0, 0, width(), 1), kit::qcolor(theme.sidebar_border));
        QFont small = font();
        small.setPixelSize(12);
        painter.setFont(small);
        painter.setPen(kit::qcolor(theme.muted_foreground));
        // The text ends 36 px before the right edge, clear of the add button: in a header 300 px
        // wide it runs from 12 to 264.
        painter.drawText(QRect(12, 1, std::max(0, width() - 12 - 36), height() - 1), Qt::AlignVCenter | Qt::AlignLeft,
                         text_);
    }

  private:
    QString text_;
};

}  // namespace

// ---- Kinds and texts ----

std::string count_text(std::size_t count) {
    if (count == 0) return "No tokens";
    if (count == 1) return "1 token";
    return std::to_string(count) + " tokens";
}

std::string users_text(std::size_t count) {
    if (count == 0) return "Not used yet";
    if (count == 1) return "Used by 1 layer";
    return "Used by " + std::to_string(count) + " layers";
}

std::string select_users_text(std::size_t count) {
    if (count == 0) return "Select Layers Using It";
    if (count == 1) return "Select 1 Layer Using It";
    return "Select " + std::to_string(count) + " Layers Using It";
}

std::string menu_label(TokenKind kind) {
    std::string label(info(kind).label);
    // Only an ASCII letter changes; an empty label, or one that starts with another byte, stays as
    // it is.
    if (!label.empty() && label[0] >= 'a' && label[0] <= 'z') label[0] = char(label[0] - 'a' + 'A');
    return label;
}

// ---- Panel ----

ThemePanel::ThemePanel(EditorHandle editor, QWidget* parent) : QWidget(parent), editor_(std::move(editor)) {
    setObjectName("theme-panel");
    // The focus handle: an edit confirmed with Enter hands the keyboard back here.
    setFocusPolicy(Qt::ClickFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new PanelHeader(this);
    header_ = header;
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(12, 1, 8, 0);
    line->setSpacing(4);
    line->addStretch(1);
    add_ = new controls::IconButton("add-token", "icons/plus.svg", 20, header);
    add_->setToolTip(QStringLiteral("Add Token"));
    connect(add_, &QAbstractButton::clicked, this, [this] { open_add_menu(); });
    line->addWidget(add_);
    column->addWidget(header);

    scroll_ = new TokenScroll(this);
    list_ = new TokenList(*this);
    // The list is made without a parent; from here the scroll area owns it and its parent is the
    // viewport, whose size `TokenList` reads.
    scroll_->setWidget(list_);
    column->addWidget(scroll_, 1);

    subscription_ = editor_->subscribe([this](EditorEvent event) {
        // A hidden panel skips changes. `synced_` then keeps its old key, so the next
        // `ensure_synced` call catches up in one go.
        if (event == EditorEvent::Changed && visible) ensure_synced();
    });
    header->set_text(QString::fromStdString(count_text(0)));
}

QString ThemePanel::header_text() const { return static_cast<PanelHeader*>(header_)->text(); }

ThemePanel::~ThemePanel() {
    // Goes first so that no editor event reaches a half-destroyed panel. The input may outlive
    // this body, as child widgets are deleted later by `~QWidget`, so its filter is removed by
    // hand.
    subscription_ = Subscription();
    if (editing_ && editing_->input) editing_->input->removeEventFilter(this);
}

std::vector<Token> ThemePanel::tokens() const { return editor_->document.theme().tokens; }

std::size_t ThemePanel::users(std::string_view name) const {
    const auto found = usage_.find(std::string(name));
    return found == usage_.end() ? 0 : found->second.size();
}

// Null for a name without an entry and also for an entry whose widget has been deleted, since its
// `QPointer` clears itself.
controls::ColorPicker* ThemePanel::picker(const std::string& name) const {
    const auto found = pickers_.find(name);
    return found == pickers_.end() ? nullptr : found->second.widget.data();
}

void ThemePanel::ensure_synced() {
    // The key: a document loaded into the editor moves the reset count, a token edit the revision.
    const std::pair<std::uint64_t, std::uint64_t> key{editor_->reset_count, editor_->document.tokens_revision()};
    // An empty `synced_` equals no key, so the first call always does the work.
    if (synced_ == key) return;
    // Stored before the work, so that a nested call with the same key returns at once.
    synced_ = key;
    // While this is set `picked` returns early, so a colour set below cannot come back as an edit.
    syncing_ = true;
    ++syncs_;
    usage_ = editor_->token_usage();
    const design_core::Theme& theme = editor_->document.theme();
    const std::vector<Token>& tokens = theme.tokens;
    // Pickers of gone tokens go.
    std::unordered_map<std::string_view, const Token*> by_name;
    // The keys are views into the theme's own strings and hold only while the theme stays
    // unchanged.
    by_name.reserve(tokens.size());
    for (const Token& token : tokens) by_name.emplace(token.name, &token);
    for (auto at = pickers_.begin(); at != pickers_.end();) {
        const auto found = by_name.find(at->first);
        if (found == by_name.end() ||
            TokenKind::of(found->second->name, found->second->value) != TokenKind::Color) {
            // The row gives the picker back before it goes. Deletion waits for the event loop,
            // because this sync may be running inside that picker's own `changed` signal.
            if (TokenRow* row = list_->row(at->first)) row->set_picker(nullptr);
            if (at->second.widget) {
                at->second.widget->hide();
                at->second.widget->deleteLater();
            }
            at = pickers_.erase(at);
        } else {
            ++at;
        }
    }
    // Each colour token's picker, made on first sight, shows the token's colour.
    for (const Token& token : tokens) {
        if (TokenKind::of(token.name, token.value) != TokenKind::Color) continue;
        std::optional<design_core::Color> color;
        // If the value cannot be resolved or parsed, `color` stays empty and the picker keeps the
        // colour it has.
        if (const std::optional<std::string> resolved = theme.resolve_depth(token.value, 0)) {
            auto parsed = design_core::Color::parse(design_core::trim_ws(*resolved));
            if (parsed.ok()) color = parsed.value();
        }
        Picker& entry = pickers_[token.name];
        if (!entry.widget) {
            auto* widget = new controls::ColorPicker(QStringLiteral("color-picker"), this);
            widget->hide();
            // The connection outlives this loop, so it needs its own copy of the name.
            const std::string name = token.name;
            connect(widget, &controls::ColorPicker::changed, this,
                    [this, name](std::optional<paint::Hsla> picked_color) { picked(name, picked_color); });
            entry.widget = widget;
        }
        // A token that still holds what its picker wrote keeps the picker's own colour.
        if (entry.written && *entry.written == token.value) continue;
        // The token no longer holds what the picker wrote, for instance after a typed value, so
        // the document's text decides the colour again.
        entry.written.reset();
        if (color) entry.widget->set_color(controls::color_values::to_hsla(*color));
    }
    // A name gone from the theme is dropped, or a later token of the same name would show up
    // selected.
    if (selected_ && !by_name.contains(*selected_)) selected_.reset();
    syncing_ = false;
    render();
}

void ThemePanel::render() {
    ++renders_;
    // One copy serves the whole render; `show_tokens` points into it until it returns.
    const std::vector<Token> current = tokens();
    static_cast<PanelHeader*>(header_)->set_text(QString::fromStdString(count_text(current.size())));
    list_->show_tokens(current);
    if (editing_ && editing_->frame)
        if (TokenRow* row = list_->row(editing_->name)) row->set_edit(editing_->frame, editing_->is_value);
}

void ThemePanel::picked(const std::string& name, std::optional<paint::Hsla> color) {
    if (!color || syncing_) return;
    // The colour as 8-bit CSS.
    const std::string css = controls::color_values::to_rgb(*color).to_css();
    // One undo step while the picks of this token keep coming within the merge window.
    const auto entry = pickers_.find(name);
    // Noted before the edit, because the edit can run `ensure_synced` before it returns, and that
    // compares `written` with the token's value.
    if (entry != pickers_.end()) entry->second.written = css;
    // The key carries the name, as in "token:--brand", so picks of two tokens never share one.
    if (!edit(theme_changes::set_token(name, css), "token:" + name)) {
        // Looked up again, since a sync during the edit may have erased the entry and left the
        // first iterator dangling.
        if (const auto again = pickers_.find(name); again != pickers_.end()) again->second.written.reset();
    }
}

design_core::Result<design_core::Unit, std::string> ThemePanel::edit(const Editor::ThemeChange& change,
                                                                    std::optional<std::string_view> key) {
    return editor_->edit_theme_merged(key, change);
}

void ThemePanel::select_row(const std::string& name) {
    if (selected_ == name) return;
    selected_ = name;
    render();
}

QMenu* ThemePanel::open_menu(const std::string& name, QPoint at) {
    auto* menu = new QMenu(this);
    menu->setObjectName("token-menu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(160);
    // The actions hold a guarded pointer and their own copy of the name, as the panel or the row
    // may be gone when one is triggered.
    QPointer<ThemePanel> self(this);
    const auto act = [self, name](auto method) {
        return [self, name, method] {
            if (self) (self.data()->*method)(name);
        };
    };
    connect(menu->addAction(QStringLiteral("Edit Value")), &QAction::triggered, this, [self, name] {
        if (self) self->start_edit(name, true);
    });
    connect(menu->addAction(QStringLiteral("Rename")), &QAction::triggered, this, [self, name] {
        if (self) self->start_edit(name, false);
    });
    connect(menu->addAction(QStringLiteral("Duplicate")), &QAction::triggered, this, act(&ThemePanel::duplicate));
    menu->addSeparator();
    // Read from the cache as the menu opens; with no users the entry is disabled.
    const std::size_t count = users(name);
    QAction* select = menu->addAction(QString::fromStdString(select_users_text(count)));
    select->setEnabled(count > 0);
    connect(select, &QAction::triggered, this, act(&ThemePanel::select_users));
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Delete")), &QAction::triggered, this, act(&ThemePanel::remove));
    // `popup` returns at once, unlike `exec`, so the caller gets the menu while it is open. It is
    // deleted on closing, so the pointer must not be used after that.
    menu->popup(at);
    return menu;
}

QMenu* ThemePanel::open_add_menu() {
    auto* menu = new QMenu(this);
    menu->setObjectName("add-token-menu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ThemePanel> self(this);
    for (const KindInfo& kind : KINDS) {
        const TokenKind which = kind.kind;
        connect(menu->addAction(QString::fromStdString(menu_label(which))), &QAction::triggered, this, [self, which] {
            if (self) self->add_token(which);
        });
    }
    menu->popup(add_->mapToGlobal(QPoint(0, add_->height())));
    return menu;
}

}  // namespace olvik::theme_panel
