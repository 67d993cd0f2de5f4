#pragma once
// The root view of a window: its content (the window's shell), overlays above it (the caption buttons),
// the dialog layer (modal dialogs stacked under one scrim) and the notices (toasts at the bottom right).
//
// A dialog is modal inside its window only: the scrim takes every press meant for what lies behind,
// the focus moves into the top dialog and Tab cycles inside it, and the dialog is a dispatch boundary:
// actions from inside reach its own handlers, then the application's, never the views behind. Closing
// gives the focus back to where it was before the dialog opened.
//
// Texts from outside (notices, titles, file and agent names) are always shown as plain text, cut to
// 2,000 characters and 12 lines. UI thread only.

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QTextLayout;

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/async/clock.h"
#include "app/async/oneshot.h"
#include "app/kit/window_side.h"

namespace olvik::kit {

class DialogPanel;
class TextBlock;
class Toast;
class WindowRoot;

// The longest outside text shown: longer texts end with "…".
inline constexpr int kTextMaxChars = 2000;
inline constexpr int kTextMaxLines = 12;
// `text` cut to the limits above, for showing as plain text.
QString outside_text(std::string_view text);

enum class DialogBackground : std::uint8_t { Raised, Window };

struct DialogOptions {
    // The panel's element id; its parts are "{id}-title", "{id}-close" and "{id}-body".
    QString id = "dialog";
    std::string title;
    int width = 480;  // logical pixels; the window's width less 32 at most
    DialogBackground background = DialogBackground::Raised;
    QWidget* footer = nullptr;  // taken over by the dialog
    bool close_button = true;
    bool close_on_outside_click = true;
    bool close_on_escape = true;  // Escape and the close-window key
};

struct Closed {};

// The opener's hold on a dialog; dropping it leaves the dialog open.
class DialogHandle {
  public:
    DialogHandle() = default;
    explicit DialogHandle(DialogPanel* panel);

    // Closes the dialog (nothing once it is closed).
    void close() const;
    void set_title(std::string_view title) const;
    void set_footer(QWidget* footer) const;
    bool is_open() const { return !panel_.isNull(); }
    DialogPanel* panel() const { return panel_.data(); }
    // Fires once when the dialog closes, however it closes; taken once.
    async::OneshotReceiver<Closed> closed();

  private:
    QPointer<DialogPanel> panel_;
    std::shared_ptr<std::optional<async::OneshotReceiver<Closed>>> closed_;
};

// A view drawn over the content of every window root (the caption buttons): `make` builds it for a new
// root as a child of the root's overlay layer, or returns null where the root needs none.
using OverlayMaker = std::function<QWidget*(WindowRoot& root)>;
// Registers `make` for the roots made from now on; a maker already registered under `key` is replaced.
void register_overlay(std::string key, OverlayMaker make);

// Opens `content` (taken over) in a dialog on `root`, above any dialog already open.
DialogHandle open_dialog(WindowRoot& root, DialogOptions options, QWidget* content);
// Closes the top dialog of `root`; false when none is open.
bool close_top_dialog(WindowRoot& root);

struct Notice {
    NoticeKind kind = NoticeKind::Plain;
    std::string text;
    // A button beside the text; none: the notice only closes.
    std::optional<NoticeAction> action = std::nullopt;
    // Notices with the same kind, text and action label are the same notice.
    bool operator==(const Notice& other) const {
        const auto label = [](const Notice& n) { return n.action ? std::optional(n.action->label) : std::nullopt; };
        return kind == other.kind && text == other.text && label(*this) == label(other);
    }
};

// Shows a toast on `root`: plain and success ones leave after `kNoticeLife` (held while the pointer is
// over them), warnings and errors stay until closed. At most five show, the newest; a notice equal to one
// showing restarts that one. Nothing for a gone root or while the program quits.
inline constexpr std::chrono::milliseconds kNoticeLife{4000};
inline constexpr int kMaxNotices = 5;
void notify(WindowRoot* root, Notice notice);
// Closes the notices of `root` that show `text`.
void withdraw(WindowRoot* root, std::string_view text);

class WindowRoot : public QWidget {
    Q_OBJECT

  public:
    explicit WindowRoot(QWidget* parent = nullptr);
    ~WindowRoot() override;

    // The view filling the window under everything else (taken over; the previous one is deleted).
    void set_content(QWidget* content);
    QWidget* content() const { return content_; }
    // The layer for views drawn over the content (caption buttons): it fills the window and lets
    // presses through where it has no child.
    QWidget* overlays() const { return overlays_; }

    // The dialogs open, bottom first, and their titles.
    std::vector<DialogPanel*> dialogs() const;
    std::vector<std::string> dialog_titles() const;
    DialogPanel* top_dialog() const;
    // The toasts showing, oldest first.
    std::vector<Notice> notices() const;
    std::vector<Toast*> toasts() const;

  protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent* event) override;

  private:
    friend DialogHandle open_dialog(WindowRoot&, DialogOptions, QWidget*);
    friend void notify(WindowRoot*, Notice);
    friend void withdraw(WindowRoot*, std::string_view);
    friend class DialogPanel;
    friend class Toast;

    void dialog_closed(DialogPanel* panel);
    void toast_closed(Toast* toast);
    void place_layers();
    void place_dialogs();
    void place_toasts();
    void mark_modal();
    void keep_focus_in_dialog(QWidget* now);

    QPointer<QWidget> content_;
    QWidget* overlays_;
    QWidget* scrim_;
    QWidget* toast_layer_;
    std::vector<QPointer<DialogPanel>> dialogs_;
    std::vector<QPointer<Toast>> toasts_;
};

// The root `widget` lies in, or null.
WindowRoot* root_of(QWidget* widget);

// A dialog's panel: title row, scrolling body, footer.
class DialogPanel final : public QWidget {
    Q_OBJECT

  public:
    DialogPanel(WindowRoot& root, DialogOptions options, QWidget* content);
    ~DialogPanel() override;

    const DialogOptions& options() const { return options_; }
    std::string title() const { return options_.title; }
    void set_title(std::string_view title);
    void set_footer(QWidget* footer);
    QWidget* body() const { return body_; }
    // Closes and deletes the panel (later), giving the focus back.
    void close_dialog();
    // The preferred height at `width`.
    int wanted_height(int width) const;

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool focusNextPrevChild(bool next) override;

  private:
    friend class DialogHandle;
    friend class WindowRoot;
    friend DialogHandle open_dialog(WindowRoot&, DialogOptions, QWidget*);

    QPointer<WindowRoot> root_;
    DialogOptions options_;
    QPointer<QWidget> focus_before_;
    // The last widget inside the panel that had the focus.
    QPointer<QWidget> last_focus_;
    QWidget* title_row_;
    TextBlock* title_;
    QWidget* close_;
    QScrollArea* scroll_;
    QWidget* body_;
    QWidget* footer_row_;
    std::optional<async::OneshotSender<Closed>> closed_;
    bool closing_ = false;
};

// One notice at the bottom right.
class Toast final : public QWidget {
    Q_OBJECT

  public:
    Toast(WindowRoot& root, Notice notice);
    ~Toast() override;

    const Notice& notice() const { return notice_; }
    // (Re)starts the countdown of a leaving notice.
    void restart();
    void close_toast();
    bool leaves() const { return notice_.kind == NoticeKind::Plain || notice_.kind == NoticeKind::Success; }
    QSize sizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    friend class WindowRoot;
    QPointer<WindowRoot> root_;
    Notice notice_;
    TextBlock* text_;
    QWidget* close_;
    QWidget* action_ = nullptr;  // the action's button, under the text
    async::TimerId timer_ = 0;
    bool hovered_ = false;
};

// Plain text wrapped at word boundaries, or anywhere when a word is longer than the line.
class TextBlock final : public QWidget {
    Q_OBJECT

  public:
    explicit TextBlock(QString text, QWidget* parent = nullptr);
    ~TextBlock() override;
    void set_text(QString text);
    QString text() const { return text_; }
    void set_bold(bool bold);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;
    bool hasHeightForWidth() const override { return true; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

  private:
    // The text laid out at one width, kept until the text, the font or the width changes.
    const QTextLayout& laid_out(int width) const;

    QString text_;
    mutable std::unique_ptr<QTextLayout> layout_;
    mutable int layout_width_ = -1;
    mutable int layout_height_ = 0;
};

}  // namespace olvik::kit
