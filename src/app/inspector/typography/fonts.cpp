/*
 * Turns a design node's font family and weight into what two inspector controls show, and turns
 * the user's choice back into CSS text. Free functions read a node's family or weight, from its
 * own values first and the layout's computed ones after that, and build the list of families on
 * offer. The family select shows that list in an editable combo box with a completer; picks are
 * queued, matched against the list and written through the inspector. Its refresh runs the other
 * way, from document to list and line, with a flag that keeps its own changes from counting as
 * picks. The weight select is a plain popup over a fixed table.
 */
#include "app/inspector/typography/fonts.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>

#include <algorithm>
#include <charconv>

#include "app/controls/frames.h"
#include "app/inspector/inspector.h"
#include "app/look/theme.h"
#include "design-core/css/quote.h"
#include "design-core/css/value.h"
#include "design-core/ops/style.h"

namespace olvik::inspector::typography {

using design_core::NodeId;

// Kept in ascending order: the popup lists them as they stand, and nearest_weight depends on the
// order to settle ties.
const std::array<Weight, 9> WEIGHTS{{{100, "Thin"},
                                      {200, "Extra Light"},
                                      {300, "Light"},
                                      {400, "Regular"},
                                      {500, "Medium"},
                                      {600, "Semibold"},
                                      {700, "Bold"},
                                      {800, "Extra Bold"},
                                      {900, "Black"}}};

namespace {

// token_item strips this prefix to make a list item and family_value puts it back, so the two must
// stay inverse to each other.
constexpr std::string_view FONT_TOKEN = "--font-";

// Bytes from 0x80 up count as letters, which lets UTF-8 names through whole. The parameter is
// unsigned because a plain char may be signed, and the comparison with 0x80 would then fail.
bool name_start(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool name_char(unsigned char c) { return name_start(c) || (c >= '0' && c <= '9') || c == '-'; }

// One CSS ident-token, written without escapes.
bool is_identifier(std::string_view text) {
    // The first characters have stricter rules than the rest: "-" alone, "-1" and "1a" are
    // refused, while "-a" and "--a" pass. Text that fails here is written as a quoted string by
    // css_family.
    if (text.empty()) return false;
    std::size_t i = 0;
    if (text[0] == '-') {
        if (text.size() == 1) return false;
        const auto second = static_cast<unsigned char>(text[1]);
        if (second != '-' && !name_start(second)) return false;
        i = 2;
    } else if (!name_start(static_cast<unsigned char>(text[0]))) {
        return false;
    } else {
        i = 1;
    }
    for (; i < text.size(); ++i)
        if (!name_char(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// A token name ("--font-heading") from a link's text, which may be the var() reference.
std::string token_name(std::string_view text) {
    // "var(--font-heading, serif)" has 26 characters; dropping the four in front and the one at
    // the end leaves 21, "--font-heading, serif", and the cut at the comma leaves the name. Text
    // that passes both tests has at least five characters, so size() - 5 cannot wrap. Any other
    // text is returned trimmed.
    text = design_core::trim_ws(text);
    if (text.starts_with("var(") && text.ends_with(")")) {
        text = design_core::trim_ws(text.substr(4, text.size() - 5));
        if (const std::size_t comma = text.find(','); comma != std::string_view::npos)
            text = design_core::trim_ws(text.substr(0, comma));
    }
    return std::string(text);
}

// The item of a font token, or none for a name that is not one.
std::optional<std::string> token_item(std::string_view name) {
    // "--font-heading" gives "heading" plus the suffix. "--font-weight-bold" shares the prefix but
    // is a weight, so it gives none, as does the bare prefix.
    if (!name.starts_with(FONT_TOKEN)) return std::nullopt;
    const std::string_view rest = name.substr(FONT_TOKEN.size());
    if (rest.empty() || rest.starts_with("weight-")) return std::nullopt;
    return std::string(rest) + std::string(TOKEN_SUFFIX);
}

// The first family of a family list, trimmed of blanks and quotes.
std::string first_family(std::string_view list) {
    // Only the part before the first comma counts: "'Open Sans', serif" gives Open Sans. An empty
    // list, or one of blanks and quotes alone, gives an empty string.
    if (const std::size_t comma = list.find(','); comma != std::string_view::npos) list = list.substr(0, comma);
    std::size_t begin = 0;
    std::size_t end = list.size();
    const auto cut = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '"' || c == '\''; };
    while (begin < end && cut(list[begin])) ++begin;
    while (end > begin && cut(list[end - 1])) --end;
    return std::string(list.substr(begin, end - begin));
}

}  // namespace

std::string css_family(std::string_view name) {
    // These words are valid identifiers, but bare they would not be read as a family name. A font
    // that bears one of them is therefore quoted, in whatever case it is written.
    static constexpr std::array<std::string_view, 6> reserved{"inherit", "initial", "unset", "revert", "revert-layer",
                                                               "default"};
    bool keyword = false;
    for (std::string_view word : reserved) keyword = keyword || design_core::ascii_iequals(name, word);
    // Inter goes out bare, Open Sans is quoted for its space. The generic system-ui has to stay
    // bare, since in quotes it would name a font called that.
    if (is_identifier(name) && !keyword) return std::string(name);
    // Hexadecimal escapes for the quote and the backslash, so that the value holds no quote of its own
    // for a reader that knows no escapes.
    return design_core::quote_css_string(name);
}

std::string family_value(std::string_view item) {
    // The suffix alone tells a token item from a family name: "heading" with the suffix becomes
    // var(--font-heading).
    if (item.ends_with(TOKEN_SUFFIX)) {
        const std::string_view rest = item.substr(0, item.size() - TOKEN_SUFFIX.size());
        return "var(" + std::string(FONT_TOKEN) + std::string(rest) + ")";
    }
    return css_family(item);
}

// The order decides what the user sees: a linked font token first, then the first family of a
// uniform value, then the computed family. The result has the same form as the entries of
// family_items, so that refresh can show it and pick can find it again.
std::string shown_family(const Editor& editor, NodeId id) {
    const design_core::Node* node = editor.document.get(id);
    if (node == nullptr) return {};
    const design_core::ops::SpanValue span = design_core::ops::span_value(*node, "font-family");
    std::optional<std::string> token;
    // The span's own token wins; the node's style is asked only when the span gives none. A token
    // that is not a font token does not end the search, and the value below is used instead.
    if (span.kind == design_core::ops::SpanValue::Kind::Uniform && span.token) token = token_name(*span.token);
    if (!token) {
        if (auto linked = node->style.token_for("font-family")) token = token_name(*linked);
    }
    if (token)
        if (auto item = token_item(*token)) return *item;
    if (span.kind == design_core::ops::SpanValue::Kind::Uniform) return first_family(span.value);
    // There may be no layout yet, or no computed entry for this node; the answer is then empty and
    // the line shows its placeholder.
    const design_core::Computed* computed = editor.layout ? editor.layout->computed(id) : nullptr;
    if (computed != nullptr && !computed->text.families().empty())
        return first_family(computed->text.families().front());
    return {};
}

std::vector<std::string> family_items(const Editor& editor, std::optional<NodeId> first) {
    const std::vector<std::string>& installed = editor.fonts.installed();
    std::vector<std::string> items;
    items.reserve(installed.size() + 4);
    // Order of the list: font tokens, the first node's family if it is not installed, system-ui,
    // then the installed families.
    for (const design_core::Token& token : editor.document.theme().tokens)
        if (auto item = token_item(token.name)) items.push_back(*item);
    if (first) {
        // A family the machine lacks is still listed, because pick accepts nothing outside the
        // list. Tokens and system-ui are left out here as they have entries of their own, and the
        // comparison ignores case, so "inter" adds nothing beside an installed "Inter".
        const std::string family = shown_family(editor, *first);
        const auto same = [&family](const std::string& name) { return design_core::ascii_iequals(name, family); };
        if (!family.empty() && !family.ends_with(TOKEN_SUFFIX) && !design_core::ascii_iequals(family, "system-ui") &&
            std::none_of(installed.begin(), installed.end(), same))
            items.push_back(family);
    }
    items.emplace_back("system-ui");
    // Installed names that begin with a dot are kept out of the list.
    for (const std::string& name : installed)
        if (!name.starts_with('.')) items.push_back(name);
    return items;
}

// The strict comparison gives a tie to the lighter weight: for 450, both 400 and 500 are 50 away
// and 400 stays. Values outside the table end at its edges, so 1000 gives 900.
int nearest_weight(int weight) {
    int best = WEIGHTS.front().value;
    for (const Weight& w : WEIGHTS)
        if (std::abs(w.value - weight) < std::abs(best - weight)) best = w.value;
    return best;
}

std::optional<int> node_weight(const Editor& editor, NodeId id) {
    const design_core::Node* node = editor.document.get(id);
    if (node == nullptr) return std::nullopt;
    const design_core::ops::SpanValue span = design_core::ops::span_value(*node, "font-weight");
    if (span.kind == design_core::ops::SpanValue::Kind::Uniform) {
        std::string_view text = design_core::trim_ws(span.value);
        // from_chars takes no leading plus sign, so "+600" is cut to "600" first.
        if (!text.empty() && text.front() == '+') text.remove_prefix(1);
        int weight = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), weight);
        // The whole text must be a number that starts with a digit. "-5", "600.5" and "bold" all
        // fail and go on to the computed weight.
        if (!text.empty() && text.front() >= '0' && text.front() <= '9' && error == std::errc() &&
            end == text.data() + text.size())
            return weight;
    }
    const design_core::Computed* computed = editor.layout ? editor.layout->computed(id) : nullptr;
    if (computed == nullptr) return std::nullopt;
    return computed->text.font_weight;
}

// ---- The family select ----

namespace {

// The combo box draws nothing of its own: its frame is the popup frame around it, its text the line
// edit's. A press beside the text opens the list.
class Combo final : public QComboBox {
  public:
    using QComboBox::QComboBox;

  protected:
    void paintEvent(QPaintEvent*) override {}
};

// Opens the list when the chevrons are pressed.
class OpensList final : public QObject {
  public:
    OpensList(QComboBox* combo, QObject* parent) : QObject(parent), combo_(combo) {}

  protected:
    // Returning true swallows the press, so the chevrons do not handle it as well.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress && combo_) {
            combo_->showPopup();
            return true;
        }
        return false;
    }

  private:
    // Becomes null when the combo box is destroyed, since this filter belongs to the chevrons and
    // may outlive it.
    QPointer<QComboBox> combo_;
};

// Return in the open list with no row chosen: the completer only closes the list, so the typed text
// is taken as the pick (after the completer is done with the key).
class ReturnTakesTyped final : public QObject {
  public:
    ReturnTakesTyped(QAbstractItemView* list, std::function<void()> take, QObject* parent)
        : QObject(parent), list_(list), take_(std::move(take)) {}

  protected:
    // The key is only observed: returning false lets the completer still close the list. The
    // current row has to be checked here, while the list is open.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && list_ && !list_->currentIndex().isValid()) take_();
        return false;
    }

  private:
    QPointer<QAbstractItemView> list_;
    std::function<void()> take_;
};

// A line left without a pick, or escaped, shows the node's family again.
class ShowsAgainWhenLeft final : public QObject {
  public:
    ShowsAgainWhenLeft(Inspector& inspector, std::function<void()> restore, QObject* parent)
        : QObject(parent), inspector_(inspector), restore_(std::move(restore)) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // refresh leaves the text alone while the line has the focus, so unpicked text can only be
        // replaced once the focus is gone.
        if (event->type() == QEvent::FocusOut) inspector_.render();
        // Escape may leave the focus in the line, where refresh would not touch the text, so the
        // family is put back directly.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) restore_();
        return false;
    }

  private:
    Inspector& inspector_;
    std::function<void()> restore_;
};

}  // namespace

FamilySelect::FamilySelect(Inspector& inspector, QWidget* parent)
    : QWidget(parent), inspector_(inspector), combo_(new Combo()), model_(new QStringListModel(this)), completer_(nullptr) {
    setObjectName("font-family-select");
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    controls::PopupFrame* frame = controls::popup_frame(this);
    frame->row()->setContentsMargins(8, 0, 6, 0);
    row->addWidget(frame);

    combo_->setObjectName("font-family");
    combo_->setAccessibleDescription("font-family");
    combo_->setEditable(true);
    // Without this, Return on typed text would add it to the model, whose contents are to come
    // from refresh alone.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    // The width follows the minimum length set below, not the longest family name, so a long list
    // neither widens the panel nor has to be measured.
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(4);
    combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    combo_->setModel(model_);
    combo_->setMaxVisibleItems(14);
    // One row is measured for all of them, which keeps a long font list quick to open.
    if (auto* view = qobject_cast<QListView*>(combo_->view())) view->setUniformItemSizes(true);
    QLineEdit* edit = combo_->lineEdit();
    edit->setObjectName("font-family-input");
    edit->setPlaceholderText(QStringLiteral("Font"));
    edit->setFrame(false);
    QFont font = edit->font();
    font.setPixelSize(12);
    edit->setFont(font);
    // The combo box is its line's focus proxy: the focus leaves through it.
    combo_->installEventFilter(new ShowsAgainWhenLeft(
        inspector,
        [this] {
            const std::optional<NodeId> first = inspector_.first_id();
            combo_->lineEdit()->setText(first ? QString::fromStdString(shown_family(*inspector_.editor(), *first)) : QString());
        },
        combo_));
    // The combo box hands its palette to its line: both clear, on every palette.
    QPalette clear = combo_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    combo_->setPalette(clear);
    edit->setPalette(clear);

    // Shares the combo box's model, so one setStringList in refresh updates both lists.
    completer_ = new QCompleter(model_, combo_);
    completer_->setObjectName("font-family-completer");
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches anywhere in the name: "sans" finds "Open Sans".
    completer_->setFilterMode(Qt::MatchContains);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setMaxVisibleItems(14);
    if (auto* view = qobject_cast<QListView*>(completer_->popup())) view->setUniformItemSizes(true);
    completer_->popup()->setObjectName("font-family-list");
    QFont list_font = completer_->popup()->font();
    list_font.setPixelSize(12);
    completer_->popup()->setFont(list_font);
    // Needs the line edit that setEditable made, and replaces the combo box's built-in completer.
    combo_->setCompleter(completer_);
    // The window flags are passed along below because setParent without them would turn the popup
    // into an ordinary child widget.
    QAbstractItemView* list = completer_->popup();
    // Owned by the select, so that the window it opens over is known (pictures compose it in).
    list->setParent(combo_, list->windowFlags());
    // Qt runs the filter installed last first, so this one sees Return before the completer does.
    // That is why it queues the pick and does not take the text at once.
    list->installEventFilter(new ReturnTakesTyped(list, [this] { queue_pick(); }, list));

    // The combo box was created without a parent; adding it to the layout gives it one.
    frame->row()->addWidget(combo_, 1);
    controls::PopupChevrons* chevrons = controls::popup_chevrons(frame);
    chevrons->setCursor(Qt::PointingHandCursor);
    chevrons->installEventFilter(new OpensList(combo_, chevrons));
    frame->row()->addWidget(chevrons);

    // A choice from the list or the completer, or Return on the typed text. One keystroke can raise
    // several of them; the line's text is taken once, after all of them.
    connect(combo_, &QComboBox::textActivated, this, [this] { queue_pick(); });
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this, [this] { queue_pick(); });
    connect(edit, &QLineEdit::returnPressed, this, [this] { queue_pick(); });
    // Comes last, as it uses the combo box, its line and the model set up above.
    refresh();
}

void FamilySelect::queue_pick() {
    // Signals raised while refresh fills the list, or while the inspector syncs, are not the
    // user's choice. A pick already waiting covers any further signal.
    if (refreshing_ || inspector_.syncing() || pick_queued_) return;
    pick_queued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the pick, so that a signal raised from here on can queue a new one.
            // With this object as the context, a queued call is dropped if the select is destroyed
            // first.
            pick_queued_ = false;
            pick(combo_->lineEdit()->text());
        },
        Qt::QueuedConnection);
}

void FamilySelect::pick(const QString& text) {
    if (refreshing_ || inspector_.syncing()) return;
    const std::string typed(design_core::trim_ws(text.toStdString()));
    // Case is ignored and the list's spelling wins: "inter" picks "Inter". Text that matches no
    // item is not written at all.
    const auto item = std::find_if(items_.begin(), items_.end(),
                                   [&](const std::string& name) { return design_core::ascii_iequals(name, typed); });
    if (item == items_.end()) return;
    // A copy, because moving the focus renders the inspector, and a refresh may then replace
    // items_ and leave the iterator dangling. The focus moves before the write because refresh
    // does not update a focused line.
    const std::string chosen = *item;
    // Back to the panel; the sync after the write shows what was written.
    if (combo_->lineEdit()->hasFocus()) inspector_.setFocus(Qt::OtherFocusReason);
    inspector_.set({{"font-family", family_value(chosen)}});
}

void FamilySelect::refresh() {
    // The inspector must already have an editor, even at construction, since the constructor ends
    // with this call.
    const Editor& editor = *inspector_.editor();
    const std::optional<NodeId> first = inspector_.first_id();
    const std::string shown = first ? shown_family(editor, *first) : std::string();
    // The items follow from the tokens, the installed list and the first node's family alone.
    const std::vector<std::string>& installed = editor.fonts.installed();
    // The installed list is represented by its address and length, which avoids comparing every
    // name on each refresh. The shown family is part of the key because family_items may add it as
    // an entry.
    ItemsKey key{editor.document.tokens_revision(), installed.data(), installed.size(), shown};
    // Holds off queue_pick and pick while the model and the line change below.
    refreshing_ = true;
    if (!(key == items_key_)) {
        items_key_ = std::move(key);
        std::vector<std::string> items = family_items(editor, first);
        // A new key often yields the same items, as when the selection goes from one installed
        // family to another; the model is then left as it is.
        if (items != items_) {
            items_ = std::move(items);
            QStringList list;
            list.reserve(static_cast<qsizetype>(items_.size()));
            for (const std::string& item : items_) list.push_back(QString::fromStdString(item));
            // Replacing the model's strings and clearing the current index both affect the line's
            // text, so what the user has typed is saved and put back.
            const QString typed = combo_->lineEdit()->text();
            model_->setStringList(list);
            combo_->setCurrentIndex(-1);
            combo_->lineEdit()->setText(typed);
            ++items_set_;
        }
    }
    // Text being typed is never overwritten. Otherwise the line is set only if it differs, since
    // setText also moves the cursor and drops the selection.
    if (!combo_->lineEdit()->hasFocus()) {
        const QString text = QString::fromStdString(shown);
        if (combo_->lineEdit()->text() != text) combo_->lineEdit()->setText(text);
    }
    refreshing_ = false;
}

FamilySelect* font_family_select(Inspector& inspector) { return new FamilySelect(inspector); }

Popup* font_weight_select(Inspector& inspector) {
    std::vector<PopupOption> options;
    for (const Weight& weight : WEIGHTS) options.push_back({std::to_string(weight.value), QString::fromUtf8(weight.label)});
    Inspector* panel = &inspector;
    return inspector.popup(
        QStringLiteral("font-weight"), std::move(options),
        [panel]() -> std::optional<std::string> {
            // Shows the nearest table entry without changing the node: a weight of 450 appears as
            // 400 until the user picks. With no node or no known weight the value is empty, which
            // matches no option.
            const std::optional<NodeId> first = panel->first_id();
            if (!first) return std::string();
            const std::optional<int> weight = node_weight(*panel->editor(), *first);
            return weight ? std::to_string(nearest_weight(*weight)) : std::string();
        },
        [panel](const std::string& value) { panel->set({{"font-weight", value}}); });
}

}  // namespace olvik::inspector::typography
