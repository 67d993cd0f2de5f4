#include "app/actions/keymap.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include "app/program/globals.h"
#include "design-core/base/check.h"

namespace olvik::actions {

namespace {

constexpr const char* kContextProperty = "olvikKeyContext";
constexpr const char* kBoundaryProperty = "olvikDispatchBoundary";
constexpr const char* kModalTopProperty = "olvikModalTop";
constexpr const char* kKeyCanvasProperty = "olvikKeyCanvas";

// The canvas that keys pressed at `widget` fall back to: the one its nearest declaring ancestor in the
// same window names (a popup or dialog window keeps its keys).
QWidget* key_canvas_of(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        const QVariant canvas = widget->property(kKeyCanvasProperty);
        if (canvas.isValid()) return qobject_cast<QWidget*>(canvas.value<QObject*>());
    }
    return nullptr;
}

// Keys a text input or a list uses without saying so in its ShortcutOverride: Enter confirms, Escape
// reverts, the arrows step a number or move in the list.
bool own_plain_key(const QWidget* widget, const QKeyEvent& event) {
    const bool text_input = qobject_cast<const QLineEdit*>(widget) != nullptr ||
                            qobject_cast<const QAbstractSpinBox*>(widget) != nullptr ||
                            qobject_cast<const QTextEdit*>(widget) != nullptr ||
                            qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
    const bool list = qobject_cast<const QAbstractItemView*>(widget) != nullptr;
    if (!text_input && !list) return false;
    if ((event.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier) return false;
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
        case Qt::Key_Up:
        case Qt::Key_Down:
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
            return list;
        default:
            return false;
    }
}

std::string index_key(std::uint8_t modifiers, std::string_view key) {
    std::string text(1, static_cast<char>('0' + modifiers));
    text += key;
    return text;
}

// Key names of the keys the table binds, and of the characters a US layout types with Shift.
struct NamedKey {
    int qt_key;
    std::string_view name;
    std::string_view unshifted;  // the key that types it without Shift, for shifted characters
};
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Left, "left", ""},         {Qt::Key_Right, "right", ""},
    {Qt::Key_Up, "up", ""},             {Qt::Key_Down, "down", ""},
    {Qt::Key_Home, "home", ""},         {Qt::Key_End, "end", ""},
    {Qt::Key_Return, "enter", ""},      {Qt::Key_Enter, "enter", ""},
    {Qt::Key_Escape, "escape", ""},     {Qt::Key_Backspace, "backspace", ""},
    {Qt::Key_Delete, "delete", ""},     {Qt::Key_Tab, "tab", ""},
    {Qt::Key_Backtab, "tab", ""},       {Qt::Key_Space, "space", ""},
    {Qt::Key_F10, "f10", ""},
    {Qt::Key_Comma, ",", ""},           {Qt::Key_Period, ".", ""},
    {Qt::Key_BracketLeft, "[", ""},     {Qt::Key_BracketRight, "]", ""},
    {Qt::Key_Equal, "=", ""},           {Qt::Key_Minus, "-", ""},
    {Qt::Key_Backslash, "\\", ""},      {Qt::Key_Slash, "/", ""},
    {Qt::Key_Semicolon, ";", ""},       {Qt::Key_Apostrophe, "'", ""},
    {Qt::Key_QuoteLeft, "`", ""},       {Qt::Key_Plus, "+", "="},
    {Qt::Key_Exclam, "!", "1"},         {Qt::Key_At, "@", "2"},
    {Qt::Key_NumberSign, "#", "3"},     {Qt::Key_Dollar, "$", "4"},
    {Qt::Key_Percent, "%", "5"},        {Qt::Key_AsciiCircum, "^", "6"},
    {Qt::Key_Ampersand, "&", "7"},      {Qt::Key_Asterisk, "*", "8"},
    {Qt::Key_ParenLeft, "(", "9"},      {Qt::Key_ParenRight, ")", "0"},
    {Qt::Key_Underscore, "_", "-"},     {Qt::Key_BraceLeft, "{", "["},
    {Qt::Key_BraceRight, "}", "]"},     {Qt::Key_Bar, "|", "\\"},
    {Qt::Key_Less, "<", ","},           {Qt::Key_Greater, ">", "."},
    {Qt::Key_Question, "?", "/"},       {Qt::Key_Colon, ":", ";"},
    {Qt::Key_QuoteDbl, "\"", "'"},      {Qt::Key_AsciiTilde, "~", "`"},
};

const NamedKey* named_key(int qt_key) {
    for (const NamedKey& key : kNamedKeys) {
        if (key.qt_key == qt_key) return &key;
    }
    return nullptr;
}

Keymap& keymap() {
    Globals& globals = Globals::of_app();
    if (Keymap* map = globals.get_mut<Keymap>()) return *map;
    return globals.set(Keymap{});
}

// Binds key presses by the application's keymap. Installed on the application, it sees every key press
// before the focused widget does.
class KeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // A key press that a widget ignores travels on to its parent: bind it once, at the focus.
        QWidget* focus = QApplication::focusWidget();
        if (widget == nullptr || (focus != nullptr ? widget != focus : !widget->isWindow())) return false;
        // Behind an open dialog a key does nothing at all.
        if (behind_modal(widget)) return true;
        const Keymap* map = Globals::of_app().get<Keymap>();
        if (map == nullptr) return false;
        const auto& key = *static_cast<QKeyEvent*>(event);
        const std::vector<Keystroke> keystrokes = keystrokes_of(key);
        const KeyContext context = key_context_of(widget);
        for (const Keystroke& keystroke : keystrokes) {
            if (const KeyBinding* binding = map->find(keystroke, context)) {
                if (keymap().dispatch(binding->action, widget)) return true;
                break;
            }
        }
        // Elsewhere in a design tab, a key the focused widget does not take is the canvas's.
        QWidget* canvas = key_canvas_of(widget);
        if (canvas == nullptr || canvas == widget || canvas->isAncestorOf(widget) || !canvas->isEnabled()) {
            return false;
        }
        if (takes_key(widget, key)) return false;
        const KeyContext canvas_context = key_context_of(canvas);
        for (const Keystroke& keystroke : keystrokes) {
            if (const KeyBinding* binding = map->find(keystroke, canvas_context)) {
                return keymap().dispatch(binding->action, canvas);
            }
        }
        return false;
    }
};

}  // namespace

std::vector<Keystroke> keystrokes_of(const QKeyEvent& event) {
    std::uint8_t modifiers = 0;
    Qt::KeyboardModifiers held = event.modifiers();
    if (held & Qt::ControlModifier) modifiers |= kCtrl;
    if (held & Qt::AltModifier) modifiers |= kAlt;
    if (held & Qt::ShiftModifier) modifiers |= kShift;
    int qt_key = event.key();
    if (qt_key == Qt::Key_Backtab) modifiers |= kShift;

    std::vector<Keystroke> keystrokes;
    if (qt_key >= Qt::Key_A && qt_key <= Qt::Key_Z) {
        keystrokes.push_back({modifiers, std::string(1, static_cast<char>('a' + (qt_key - Qt::Key_A)))});
    } else if (qt_key >= Qt::Key_0 && qt_key <= Qt::Key_9) {
        keystrokes.push_back({modifiers, std::string(1, static_cast<char>('0' + (qt_key - Qt::Key_0)))});
    } else if (const NamedKey* key = named_key(qt_key)) {
        keystrokes.push_back({modifiers, std::string(key->name)});
        if (!key->unshifted.empty() && (modifiers & kShift)) {
            keystrokes.push_back({static_cast<std::uint8_t>(modifiers & ~kShift), std::string(key->name)});
            keystrokes.push_back({modifiers, std::string(key->unshifted)});
        }
    }
    return keystrokes;
}

int qt_key_combination(const Keystroke& keystroke) {
    int combination = 0;
    if (keystroke.modifiers & kCtrl) combination |= Qt::ControlModifier;
    if (keystroke.modifiers & kAlt) combination |= Qt::AltModifier;
    if (keystroke.modifiers & kShift) combination |= Qt::ShiftModifier;
    const std::string& key = keystroke.key;
    if (key.size() == 1 && key[0] >= 'a' && key[0] <= 'z') return combination | (Qt::Key_A + (key[0] - 'a'));
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return combination | (Qt::Key_0 + (key[0] - '0'));
    for (const NamedKey& named : kNamedKeys) {
        if (named.name == key) return combination | named.qt_key;
    }
    return 0;
}

void Keymap::add(std::span<const KeyBinding> bindings) {
    for (const KeyBinding& binding : bindings) {
        std::optional<Keystroke> keystroke = Keystroke::parse(binding.keystroke);
        OLVIK_CHECK(keystroke.has_value(), "a key binding with no keystroke");
        index_.emplace(index_key(keystroke->modifiers, keystroke->key), bindings_.size());
        bindings_.push_back(binding);
    }
}

const KeyBinding* Keymap::find(const Keystroke& keystroke, KeyContext context) const {
    const KeyBinding* first = nullptr;
    std::size_t first_row = bindings_.size();
    auto [begin, end] = index_.equal_range(index_key(keystroke.modifiers, keystroke.key));
    for (auto it = begin; it != end; ++it) {
        const KeyBinding& binding = bindings_[it->second];
        bool active = binding.context == KeyContext::None || binding.context == context;
        if (active && it->second < first_row) {
            first = &binding;
            first_row = it->second;
        }
    }
    return first;
}

const KeyBinding* Keymap::first_of(ActionId action, KeyContext context) const {
    for (const KeyBinding& binding : bindings_) {
        if (binding.action == action && (binding.context == KeyContext::None || binding.context == context)) {
            return &binding;
        }
    }
    return nullptr;
}

void Keymap::on(QWidget* owner, ActionId action, Handler handler) {
    Owned& owned = element_handlers_[owner];
    owned.owner = owner;
    owned.handlers[action] = std::move(handler);
}

bool Keymap::dispatch(ActionId action, QWidget* target) {
    std::erase_if(element_handlers_, [](const auto& entry) { return entry.second.owner.isNull(); });
    for (QWidget* widget = target; widget != nullptr; widget = widget->parentWidget()) {
        auto owned = element_handlers_.find(widget);
        if (owned != element_handlers_.end()) {
            auto handler = owned->second.handlers.find(action);
            if (handler != owned->second.handlers.end()) {
                Handler run = handler->second;  // the handler may register or drop handlers
                run();
                return true;
            }
        }
        if (widget->property(kBoundaryProperty).toBool()) break;
    }
    auto handler = app_handlers_.find(action);
    if (handler == app_handlers_.end()) return false;
    Handler run = handler->second;
    run();
    return true;
}

void bind_keys() {
    Keymap& map = keymap();
    for (int batch = 1; batch <= 3; ++batch) map.add(key_batch(batch));
    qApp->installEventFilter(new KeyFilter(qApp));
}

void on(QWidget* owner, ActionId action, Handler handler) { keymap().on(owner, action, std::move(handler)); }

void on_app(ActionId action, Handler handler) { keymap().on_app(action, std::move(handler)); }

bool dispatch(ActionId action, QWidget* target) {
    return keymap().dispatch(action, target != nullptr ? target : QApplication::focusWidget());
}

void set_dispatch_boundary(QWidget* widget) { widget->setProperty(kBoundaryProperty, true); }

void set_key_canvas(QWidget* tab, QWidget* canvas) {
    tab->setProperty(kKeyCanvasProperty, QVariant::fromValue<QObject*>(canvas));
}

bool takes_key(QWidget* widget, const QKeyEvent& event) {
    QKeyEvent probe(QEvent::ShortcutOverride, event.key(), event.modifiers(), event.nativeScanCode(),
                    event.nativeVirtualKey(), event.nativeModifiers(), event.text(), event.isAutoRepeat(),
                    event.count());
    probe.setAccepted(false);
    QCoreApplication::sendEvent(widget, &probe);
    return probe.isAccepted() || own_plain_key(widget, event);
}

void set_modal_top(QWidget* root, QWidget* top) {
    root->setProperty(kModalTopProperty, top != nullptr ? QVariant::fromValue<QObject*>(top) : QVariant());
}

bool behind_modal(const QWidget* focus) {
    for (const QWidget* widget = focus; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant top = widget->property(kModalTopProperty);
        if (!top.isValid()) continue;
        auto* panel = qobject_cast<QWidget*>(top.value<QObject*>());
        return panel != nullptr && panel != focus && !panel->isAncestorOf(focus);
    }
    return false;
}

QString key_text(ActionId action, const QWidget* context) {
    const Keymap* map = Globals::of_app().get<Keymap>();
    if (map == nullptr) return {};
    const KeyBinding* binding = map->first_of(action, key_context_of(context));
    if (binding == nullptr) return {};
    std::optional<Keystroke> keystroke = Keystroke::parse(binding->keystroke);
    if (!keystroke) return {};
    return QKeySequence(qt_key_combination(*keystroke)).toString(QKeySequence::PortableText);
}

QAction* add_action_entry(QMenu* menu, const QString& label, ActionId action, QWidget* context, bool checked) {
    const QString keys = key_text(action, context);
    QAction* entry = menu->addAction(keys.isEmpty() ? label : label + '\t' + keys);
    if (checked) {
        entry->setCheckable(true);
        entry->setChecked(true);
    }
    QObject::connect(entry, &QAction::triggered, qApp, [action, context = QPointer<QWidget>(context)] {
        // After the menu has closed and given the focus back.
        QTimer::singleShot(0, qApp, [action, context] {
            dispatch(action, context.isNull() ? nullptr : context.data());
        });
    });
    return entry;
}

QAction* add_separator_entry(QMenu* menu) {
    const QList<QAction*> entries = menu->actions();
    if (entries.isEmpty() || entries.back()->isSeparator()) return nullptr;
    return menu->addSeparator();
}

void set_key_context(QWidget* widget, KeyContext context) {
    widget->setProperty(kContextProperty, static_cast<int>(context));
}

KeyContext key_context_of(const QWidget* widget) {
    for (; widget != nullptr; widget = widget->parentWidget()) {
        QVariant context = widget->property(kContextProperty);
        if (context.isValid() && context.toInt() != static_cast<int>(KeyContext::None)) {
            return static_cast<KeyContext>(context.toInt());
        }
    }
    return KeyContext::None;
}

}  // namespace olvik::actions
