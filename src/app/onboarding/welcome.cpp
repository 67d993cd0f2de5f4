/*
 * Runs the first-run welcome as a dialog whose content is replaced at each step. open() picks the
 * steps and starting values, go() makes a step current, render() rebuilds its content, and next()
 * moves along the list until finish() closes the dialog and answers the opener. The storage and
 * update choices live in `cloud_` and `auto_update_` while the person decides and are written to
 * the settings on leaving the saving step. The key view is made once, on first reaching its step,
 * and moves on through a coroutine that waits for its answer.
 */
#include "app/onboarding/welcome.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "app/account/account.h"
#include "app/actions/keymap.h"
#include "app/async/task.h"
#include "app/controls/push_button.h"
#include "app/controls/switch.h"
#include "app/keys/installed.h"
#include "app/look/icons.h"
#include "app/look/looks.h"
#include "app/look/theme.h"
#include "app/onboarding/key_setup.h"
#include "app/settings/settings.h"
#include "app/settings/updates.h"

namespace olvik::welcome {

namespace {

constexpr int kRem = 16;
constexpr int kText = 14;  // 0.875 rem
constexpr int kSmallText = 12;
constexpr int kIconSize = 16;  // the kit's default icon size

// Works on a copy of `base`, so family and other traits carry over and just the pixel size and
// weight differ.
QFont sized(const QFont& base, int pixels, int weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Reads the theme at each call rather than caching a colour, so a repaint or a renewed set_muted()
// picks up the appearance then in force.
QColor muted() {
    return kit::qcolor(kit::theme().muted_foreground);
}
QColor accent() {
    return kit::qcolor(kit::theme().highlight);
}

// Texts in the muted colour carry this property, so that a change of appearance recolours them.
constexpr char kMuted[] = "welcome-muted";

// Writes the colour into the widget's own palette, which does not follow the theme by itself. The
// property lets Welcome::changeEvent() find the widget and call this again.
void set_muted(QWidget* widget) {
    widget->setProperty(kMuted, true);
    QPalette palette = widget->palette();
    palette.setColor(widget->foregroundRole(), muted());
    widget->setPalette(palette);
}

enum class Tone : std::uint8_t { Text, Muted };

// Plain text, wrapped, at `pixels` in the text or the muted colour.
kit::TextBlock* text(const QString& content, int pixels, int weight = QFont::Normal, Tone tone = Tone::Text) {
    auto* block = new kit::TextBlock(content);
    block->setFont(sized(block->font(), pixels, weight));
    if (tone == Tone::Muted) set_muted(block);
    return block;
}

// Installs the layout on `widget`, which then owns it. The margins are cleared because Qt's style
// would otherwise add its own around each nested column.
QVBoxLayout* column(QWidget* widget, int gap) {
    auto* layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(gap);
    return layout;
}

// Waits for the embedded key view's signal, whatever it carries (a dropped sender too), and then
// leaves the key step, unless the welcome has gone meanwhile.
async::Task<int> advance_when_done(async::OneshotReceiver<bool> done, QPointer<Welcome> welcome) {
    (void)co_await done;
    if (welcome) welcome->next();
    co_return 0;
}

}  // namespace

const char* title_of(Step step) {
    switch (step) {
        case Step::Intro:
            return "Welcome to Olvik";
        case Step::Key:
            return "Lock your designs with a key";
        case Step::Saving:
            return "Where your designs go";
        case Step::Agents:
            return "Design with an agent";
    }
    // Reached just for a value outside the enumeration. The switch has no default, so a compiler
    // can warn when a new step lacks a title.
    return "";
}

// ---- The small parts ----

// One bar per step: 18 px wide at the current step and 8 px elsewhere, 4 px high, 4 px apart; the accent
// colour up to the current step, the border colour after it.
class StepMarks final : public QWidget {
  public:
    explicit StepMarks(QWidget* parent) : QWidget(parent) {
        setObjectName("welcome-marks");
        // The bars are placed by hand without a layout, so the height has to be given to the
        // parent's column explicitly.
        setFixedHeight(4);
    }
    // Rebuilds the bars from scratch. With count 4 and current 1 the widths are 8, 18, 8, 8 at x =
    // 0, 12, 34 and 46, and the first two are filled.
    void set(std::size_t count, std::size_t current) {
        for (QWidget* mark : marks_) delete mark;
        marks_.clear();
        int x = 0;
        for (std::size_t i = 0; i < count; ++i) {
            auto* mark = new Mark(i <= current, this);
            mark->setObjectName(QString("welcome-mark-%1").arg(i));
            mark->setGeometry(x, 0, i == current ? 18 : 8, 4);
            // A child added to a parent that is already visible stays hidden until it is shown
            // explicitly.
            mark->show();
            marks_.push_back(mark);
            x += mark->width() + 4;
        }
    }

  private:
    class Mark final : public QWidget {
      public:
        Mark(bool filled, QWidget* parent) : QWidget(parent), filled_(filled) {}

      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(filled_ ? accent() : kit::qcolor(kit::theme().border));
            painter.drawRoundedRect(QRectF(rect()), 2, 2);
        }

      private:
        bool filled_;
    };
    // The bars are Qt children of this widget. set() deletes the old ones itself and clears the
    // list at once, so no dangling pointer stays in it.
    std::vector<QWidget*> marks_;
};

// A 28 px tile of the highlight tint with an icon in the accent colour.
class IconTile final : public QWidget {
  public:
    // Keeps the pointer, not a copy of the text, so `icon` must outlive the tile; the callers here
    // pass string literals.
    IconTile(const char* icon, QWidget* parent = nullptr) : QWidget(parent), icon_(icon) {
        setFixedSize(28, 28);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 7, 7);
        painter.fillPath(box, kit::qcolor(kit::theme().secondary));
        // Centres the icon: (28 - 16) / 2 leaves 6 px on each side. The device pixel ratio is
        // passed so that the pixmap fits the screen's scale.
        painter.drawPixmap(QPointF((width() - kIconSize) / 2.0, (height() - kIconSize) / 2.0),
                           kit::icon(icon_, kIconSize, accent(), devicePixelRatioF()));
    }

  private:
    const char* icon_;
};

QWidget* feature_row(const char* icon, const QString& title, const QString& description) {
    auto* row = new QWidget;
    row->setObjectName("welcome-feature");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    // Top alignment keeps the tile beside the title when the description wraps to several lines;
    // the texts take the remaining width.
    layout->addWidget(new IconTile(icon), 0, Qt::AlignTop);
    auto* texts = new QWidget;
    QVBoxLayout* lines = column(texts, 2);
    lines->addWidget(text(title, kText, QFont::Medium));
    lines->addWidget(text(description, kSmallText, QFont::Normal, Tone::Muted));
    layout->addWidget(texts, 1);
    return row;
}

// A storage option: chosen when its value is the welcome's choice; a click chooses it.
class StorageCard final : public QWidget {
  public:
    StorageCard(const QString& id, const char* icon, const QString& title, const QString& description,
                bool value, std::function<void(bool)> choose)
        : icon_(icon), value_(value), choose_(std::move(choose)) {
        setObjectName(id);
        // The fill in paintEvent() depends on the pointer being over the card, so entering and
        // leaving must cause a repaint.
        setAttribute(Qt::WA_Hover);
        // A card without its choice (the cloud card where there is no service) is shown dimmed and takes
        // no click.
        if (choose_) setCursor(Qt::PointingHandCursor);
        setEnabled(bool(choose_));
        QVBoxLayout* layout = column(this, 6);
        // The icon is painted, not laid out, so the top margin reserves its place: 12 px above it,
        // 16 px of icon and 6 px below make 34.
        layout->setContentsMargins(12, 12 + kIconSize + 6, 12, 12);
        layout->addWidget(text(title, kText, QFont::Medium));
        layout->addWidget(text(description, kSmallText, QFont::Normal, Tone::Muted));
        layout->addStretch(1);
    }
    bool value() const { return value_; }
    bool chosen() const { return chosen_; }
    void set_chosen(bool chosen) {
        if (chosen_ == chosen) return;
        chosen_ = chosen;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const kit::Theme& t = kit::theme();
        QPainterPath box;
        // A 1 px pen is centred on its path. Moving the path in by half a pixel keeps the whole
        // line inside the widget and on whole pixels.
        box.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        // Set before the drawing below, so fill, border and icon are dimmed together. The texts
        // are child widgets and are not affected by it.
        if (!isEnabled()) painter.setOpacity(controls::looks::DISABLED_BUTTON_OPACITY);
        // A chosen card and a hovered one share the same fill; the accent border and icon tell
        // them apart.
        if (chosen_ || (underMouse() && isEnabled())) painter.fillPath(box, kit::qcolor(t.secondary));
        painter.setPen(QPen(chosen_ ? accent() : kit::qcolor(t.border), 1));
        painter.drawPath(box);
        painter.drawPixmap(QPointF(12, 12),
                           kit::icon(icon_, kIconSize, chosen_ ? accent() : muted(), devicePixelRatioF()));
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    // Accepting the press makes Qt deliver the matching release to this card instead of offering
    // the press to the parent.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // The choice is made on release inside the card, so a person can press, drag off and let
        // go without choosing.
        if (choose_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            choose_(value_);
    }

  private:
    const char* icon_;
    bool value_;
    bool chosen_ = false;
    std::function<void(bool)> choose_;
};

// ---- The welcome ----

async::OneshotReceiver<Finished> Welcome::open(Step step, kit::WindowRoot& window,
                                               KeyViewMaker make_key_view) {
    auto [sender, receiver] = async::oneshot<Finished>();
    const Preferences settings = Settings::get();
    std::vector<Step> steps{Step::Intro, Step::Key, Step::Saving, Step::Agents};
    // No key step once a key is stored; without a keyring at all it stays.
    if (keys::installed_keyring() != nullptr && keys::has_key()) std::erase(steps, Step::Key);
    // A caller may supply its own key view; otherwise the embedded KeySetup is used. In both cases
    // the welcome needs just the view and the receiver that tells when the step is over.
    if (!make_key_view) {
        make_key_view = [](kit::WindowRoot& root) {
            onboarding::KeySetup::Made made = onboarding::KeySetup::embedded(root);
            return KeyView{made.view, std::move(made.answer)};
        };
    }
    // Without a cloud service, designs can only be kept on this computer.
    auto* welcome = new Welcome(window, std::move(steps), std::move(sender),
                                !settings.local_first && account::has_service(),
                                settings.auto_update, std::move(make_key_view));
    kit::DialogOptions options;
    options.id = "welcome-dialog";
    options.width = kWidth;
    options.background = kit::DialogBackground::Raised;
    options.close_button = false;
    options.close_on_outside_click = false;
    options.close_on_escape = false;
    // The first step is built before the dialog opens, so the dialog is given a view that already
    // has its content.
    welcome->go(step);
    welcome->dialog_ = kit::open_dialog(window, std::move(options), welcome);
    return std::move(receiver);
}

// `steps` must not be empty for the marks and next() to mean anything; open() passes at least
// Intro, Saving and Agents. The heading built here stays for the whole welcome, and render()
// changes its texts and adds the step's content below it.
Welcome::Welcome(kit::WindowRoot& window, std::vector<Step> steps, async::OneshotSender<Finished> done,
                 bool cloud, bool auto_update, KeyViewMaker make_key_view)
    : window_(&window),
      steps_(std::move(steps)),
      done_(std::move(done)),
      cloud_(cloud),
      auto_update_(auto_update),
      make_key_view_(std::move(make_key_view)),
      marks_(new StepMarks(this)),
      title_(new QLabel(this)),
      subtitle_(new QLabel("Design in the material you ship.", this)) {
    setObjectName("welcome");
    setFont(sized(font(), kText));
    QVBoxLayout* root = column(this, kRem);
    root->addWidget(marks_);
    auto* heading = new QWidget(this);
    QVBoxLayout* lines = column(heading, 4);
    title_->setObjectName("welcome-title");
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(sized(font(), 20, QFont::DemiBold));
    subtitle_->setObjectName("welcome-subtitle");
    subtitle_->setTextFormat(Qt::PlainText);
    // Has to follow the creation of the label but not its placement: the colour is set on the
    // label itself and survives being moved into the heading.
    set_muted(subtitle_);
    lines->addWidget(title_);
    lines->addWidget(subtitle_);
    root->addWidget(heading);
}

void Welcome::go(Step step) {
    step_ = step;
    // The view is made when the step is first entered and reused after that, so a second visit
    // neither loses what it holds nor starts a second wait.
    if (step == Step::Key && !key_setup_ && window_) {
        KeyView made = make_key_view_(*window_);
        key_setup_ = made.view;
        // Gives the view an owner at once; render() then moves it into the step's content.
        if (made.view != nullptr) made.view->setParent(this);
        // The task runs on its own and holds the welcome through a QPointer, so it cannot keep a
        // closed welcome alive or call into it.
        advance_when_done(std::move(made.done), QPointer<Welcome>(this)).detach();
    }
    render();
}

void Welcome::next() {
    // The choices are saved here and not at each click, so a welcome left before Continue keeps
    // the stored settings. Choosing the cloud gives `local_first` false.
    if (step_ == Step::Saving) {
        const bool cloud = cloud_;
        const bool auto_update = auto_update_;
        Settings::update([&](Preferences& settings) {
            settings.local_first = !cloud;
            settings.auto_update = auto_update;
        });
    }
    const auto at = std::find(steps_.begin(), steps_.end(), step_);
    // A step missing from the list counts as position 0. Opened at Key with a key already stored,
    // the list is Intro, Saving, Agents, and the next step is index 1, Saving.
    const std::size_t following = at == steps_.end() ? 1 : std::size_t(at - steps_.begin()) + 1;
    if (following < steps_.size()) {
        go(steps_[following]);
        return;
    }
    finish();
}

void Welcome::finish() {
    Settings::update([](Preferences& settings) { settings.onboarded = true; });
    dialog_.close();
    if (done_) {
        // Moved out and reset before sending, so a second call finds no sender and cannot answer
        // twice.
        async::OneshotSender<Finished> done = std::move(*done_);
        done_.reset();
        (void)std::move(done).send(Finished{});
    }
}

void Welcome::connect_agent() {
    // Copied before finish() closes the dialog, since the code after it must not depend on the
    // welcome's members. The QPointer turns null if the window goes as well.
    QPointer<kit::WindowRoot> window = window_;
    finish();
    // The agent connection dialog is the Shell's: it opens on the same window.
    if (window && window->content() != nullptr)
        actions::dispatch(actions::ActionId::ShowMcpInfo, window->content());
}

void Welcome::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        // Searches all descendants, because muted texts sit several layouts deep. Setting a
        // child's palette sends the change event to that child, so this does not call itself
        // again.
        for (QWidget* child : findChildren<QWidget*>()) {
            if (child->property(kMuted).toBool()) set_muted(child);
        }
    }
    QWidget::changeEvent(event);
}

// The order matters: the key view is taken out of the old content before that is given up for
// deletion, the pointers into it are cleared, and then the new content is built and placed.
void Welcome::render() {
    const auto at = std::find(steps_.begin(), steps_.end(), step_);
    // A step missing from the list is marked as the first one, in line with next().
    const std::size_t current = at == steps_.end() ? 0 : std::size_t(at - steps_.begin());
    marks_->set(steps_.size(), current);
    title_->setText(title_of(step_));
    subtitle_->setVisible(step_ == Step::Intro);
    // The key view outlives its step's content.
    if (key_setup_ && key_setup_->parentWidget() != this) key_setup_->setParent(this);
    if (content_) {
        // This can run inside the click handler of a button in the old content, so deleting it
        // directly would destroy the button during its own call. It is hidden now and deleted
        // later by the event loop.
        content_->hide();
        content_->deleteLater();
    }
    // These pointers refer to widgets of the content just given up; saving() fills them again when
    // its step is built.
    cards_.clear();
    switch_ = nullptr;
    QWidget* content = nullptr;
    switch (step_) {
        case Step::Intro:
            content = intro();
            break;
        case Step::Key:
            content = new QWidget;
            // A key view maker may return no view. The step is then empty and ends when the
            // receiver resolves.
            if (key_setup_) {
                column(content, 0)->addWidget(key_setup_);
                key_setup_->show();
            }
            break;
        case Step::Saving:
            content = saving();
            break;
        case Step::Agents: {
            content = new QWidget;
            QVBoxLayout* layout = column(content, kRem);
            layout->addWidget(
                text("Olvik runs an MCP server on this computer. Connect Claude Code, Codex, Cursor, or "
                     "any MCP client, and it builds designs in the open while you watch. Several agents "
                     "can work at once, and a tab shows when one is working in it.",
                     kText));
            layout->addWidget(
                buttons(std::pair<QString, QString>("welcome-agent", QString::fromUtf8("Connect an Agent…")),
                        {"welcome-finish", "Start Designing"}));
            break;
        }
    }
    // Outside its step the view is a child of the welcome but in no layout, so it must be hidden
    // or it would lie over the other content.
    if (key_setup_ && step_ != Step::Key) key_setup_->hide();
    content->setObjectName("welcome-content");
    content_ = content;
    // The cast holds because the constructor installed a vertical layout through column(). The
    // content lands after the marks and the heading.
    static_cast<QVBoxLayout*>(layout())->addWidget(content);
    content->show();
    // The step's first control takes the focus, so Tab and Space alone lead through the welcome.
    if (step_ != Step::Key) {
        for (QWidget* control : content->findChildren<QWidget*>()) {
            // isVisibleTo() asks whether the control would show along with the content, which also
            // works during open(), before the dialog is on screen. The key step is left out
            // because its view places the focus itself.
            if ((control->focusPolicy() & Qt::TabFocus) && control->isVisibleTo(content)) {
                control->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    // Steps differ in height, so the welcome and the panel around it are both told that their size
    // hints are out of date.
    updateGeometry();
    if (QWidget* panel = parentWidget()) panel->updateGeometry();
}

QWidget* Welcome::intro() {
    auto* content = new QWidget;
    QVBoxLayout* layout = column(content, kRem);
    layout->addWidget(feature_row("icons/code-xml.svg", "Layers are HTML",
                                  "Flexbox, grid, and type behave the way the browser will, and export as "
                                  "code that renders the same."));
    layout->addWidget(feature_row(
        "icons/bot.svg", "Agents work alongside you",
        "Connect Claude Code, Codex, or Cursor and watch them build, one undoable step at a time."));
    layout->addWidget(
        feature_row("icons/lock-keyhole.svg", "Sealed with your key",
                    "Designs are encrypted before they're saved, on this computer and in Olvik Cloud."));
    layout->addWidget(buttons(std::nullopt, {"welcome-start", "Get Started"}));
    return content;
}

QWidget* Welcome::saving() {
    auto* content = new QWidget;
    QVBoxLayout* layout = column(content, kRem);
    auto* options = new QWidget;
    auto* row = new QHBoxLayout(options);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto choose = [this](bool cloud) { choose_storage(cloud); };
    const bool service = account::has_service();
    // The cloud card carries true and the local card false, the same meaning as `cloud_`. Without
    // a service the cloud card gets an empty function, which disables it, and its description
    // gives the reason instead.
    cards_.push_back(new StorageCard(
        "save-cloud", "icons/cloud.svg", "Olvik Cloud",
        service ? QString("Designs sync to your workspace and open on any computer you sign in on.")
                : QString::fromUtf8(account::kNoServiceText.data(), qsizetype(account::kNoServiceText.size())),
        true, service ? std::function<void(bool)>(choose) : nullptr));
    cards_.push_back(new StorageCard("save-local", "icons/laptop.svg", "This computer",
                                     "Designs stay in a folder here. Nothing is uploaded.", false, choose));
    for (StorageCard* card : cards_) {
        // Compares with the current choice rather than a default, so a rebuilt step shows what was
        // chosen before.
        card->set_chosen(card->value() == cloud_);
        row->addWidget(card, 1);
    }
    layout->addWidget(options);

    // The update box, on the panel tint.
    class UpdateBox final : public QWidget {
      protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath box;
            box.addRoundedRect(QRectF(rect()), 10, 10);
            const bool dark = kit::theme().mode == kit::Mode::Dark;
            // A faint overlay instead of a theme colour: white at 13/255, about 5 %, on dark and
            // black at 9/255, about 3.5 %, on light.
            painter.fillPath(box, dark ? QColor(255, 255, 255, 13) : QColor(0, 0, 0, 9));
        }
    };
    auto* update = new UpdateBox;
    update->setObjectName("welcome-update-box");
    auto* line = new QHBoxLayout(update);
    line->setContentsMargins(12, 12, 12, 12);
    line->setSpacing(12);
    auto* texts = new QWidget;
    QVBoxLayout* lines = column(texts, 2);
    lines->addWidget(text("Install updates automatically", kText, QFont::Medium));
    lines->addWidget(text(QString::fromUtf8(updates::kInstallText.data(), qsizetype(updates::kInstallText.size())),
                          kSmallText, QFont::Normal, Tone::Muted));
    line->addWidget(texts, 1);
    auto* toggle = new controls::Switch("welcome-auto-update", auto_update_);
    toggle->on_change([this, toggle](bool on) {
        // Kept in the welcome until next() saves it; the switch is then set to match.
        auto_update_ = on;
        toggle->set_on(on);
    });
    switch_ = toggle;
    line->addWidget(toggle, 0, Qt::AlignVCenter);
    layout->addWidget(update);
    layout->addWidget(text("Both can be changed in Settings.", kSmallText, QFont::Normal, Tone::Muted));
    layout->addWidget(buttons(std::nullopt, {"welcome-continue", "Continue"}));
    return content;
}

// In each pair the first string is the control's id and the second its label. The primary button
// goes to next(), which finishes on the last step; a secondary button leads to connect_agent()
// whatever its label says.
QWidget* Welcome::buttons(std::optional<std::pair<QString, QString>> secondary,
                          std::pair<QString, QString> primary) {
    auto* row = new QWidget;
    row->setObjectName("welcome-buttons");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(8);
    // The stretch comes first and pushes the buttons to the right edge, the primary one last.
    layout->addStretch(1);
    if (secondary) {
        auto* button = new controls::PushButton(secondary->first, secondary->second);
        button->on_click([this] { connect_agent(); });
        layout->addWidget(button);
    }
    auto* button = new controls::PushButton(primary.first, primary.second);
    button->set_style(controls::ButtonStyle::Accent);
    button->on_click([this] { next(); });
    layout->addWidget(button);
    return row;
}

void Welcome::choose_storage(bool cloud) {
    cloud_ = cloud;
    // Updates both cards from the one value, so exactly one is shown as chosen; set_chosen() skips
    // the repaint for a card whose state stays the same.
    for (StorageCard* card : cards_) card->set_chosen(card->value() == cloud_);
}

}  // namespace olvik::welcome
