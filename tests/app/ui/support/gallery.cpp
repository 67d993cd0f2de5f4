/*
 * Builds one widget that shows the theme's colours, the installed icons and the app's controls in
 * their various states, for tests to picture and operate. The constructor lays everything out in a
 * column: swatches, the icon strip, then a grid of controls. The handlers of the switches and
 * sliders, and the key and wheel events that reach the gallery itself, append lines to a shared
 * log. Reading that log tells a test what a control reported and which input it let through.
 */
#include "gallery.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QVBoxLayout>

#include <tuple>

#include "app/assets/app_assets.h"
#include "app/controls/check_box.h"
#include "app/controls/frames.h"
#include "app/controls/push_button.h"
#include "app/controls/slider.h"
#include "app/controls/switch.h"
#include "app/look/icons.h"
#include "app/look/palette.h"
#include "app/look/theme.h"

namespace olvik::testing {

namespace {

using kit::Hsla;

// The shown colour is copied when the swatch is made, while the border and the text colour are
// read from the theme at every paint. After a change of mode an existing swatch therefore keeps
// its old colour within a new border, and a new gallery is needed to see the new colours.
class Swatch final : public QWidget {
  public:
    Swatch(const QString& name, Hsla colour) : name_(name), colour_(colour) { setFixedSize(150, 40); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(kit::qcolor(kit::theme().border));
        painter.setBrush(kit::qcolor(colour_));
        // The half-pixel offset puts the one-pixel outline on pixel centres, so its straight edges
        // stay sharp under antialiasing.
        painter.drawRoundedRect(QRectF(0.5, 0.5, 24, 24), 4, 4);
        QFont font = painter.font();
        font.setPixelSize(11);
        painter.setFont(font);
        painter.setPen(kit::qcolor(kit::theme().foreground));
        painter.drawText(QRect(30, 0, width() - 30, 26), Qt::AlignLeft | Qt::AlignVCenter, name_);
    }

  private:
    QString name_;
    Hsla colour_;
};

// Draws all the icons in one widget, twenty to a row. The list of paths is read once, at
// construction, and fixes the size of the strip.
class IconStrip final : public QWidget {
  public:
    IconStrip() : paths_(assets::installed().list("icons/")) {
        // Adding 19 rounds the row count up: 45 icons give 64 / 20 = 3 rows, so the strip is 72
        // pixels high. No icons give a height of 0.
        setFixedSize(20 * 24, static_cast<int>((paths_.size() + 19) / 20) * 24);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor tint = kit::qcolor(kit::theme().foreground);
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            // A 16-pixel icon sits in a 24-pixel cell with a margin of 4. The icon at index 21
            // falls in column 1 of row 1 and is drawn at (28, 28).
            const QPoint at(static_cast<int>(i % 20) * 24 + 4, static_cast<int>(i / 20) * 24 + 4);
            // The tint and the device pixel ratio are read while painting, so the icons follow the
            // theme and the screen they are drawn on.
            painter.drawPixmap(at, kit::icon(paths_[i], 16, tint, devicePixelRatioF()));
        }
    }

  private:
    std::vector<std::string> paths_;
};

}  // namespace

QWidget* make_gallery() { return new Gallery; }

Gallery::Gallery() {
    Gallery* gallery = this;
    gallery->setObjectName("gallery");
    gallery->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(gallery);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    const kit::Theme& t = kit::theme();
    auto* swatches = new QGridLayout;
    const std::pair<const char*, Hsla> roles[] = {
        {"accent", t.accent}, {"accent_foreground", t.accent_foreground}, {"background", t.background},
        {"foreground", t.foreground}, {"border", t.border}, {"input", t.input}, {"muted", t.muted},
        {"muted_foreground", t.muted_foreground}, {"popover", t.popover}, {"popover_foreground", t.popover_foreground},
        {"secondary", t.secondary}, {"secondary_hover", t.secondary_hover}, {"secondary_active", t.secondary_active},
        {"secondary_foreground", t.secondary_foreground}, {"sidebar", t.sidebar}, {"sidebar_accent", t.sidebar_accent},
        {"sidebar_accent_foreground", t.sidebar_accent_foreground}, {"sidebar_border", t.sidebar_border},
        {"sidebar_foreground", t.sidebar_foreground}, {"title_bar", t.title_bar},
        {"title_bar_border", t.title_bar_border}, {"list_active", t.list_active}, {"list_hover", t.list_hover},
        {"group_box", t.group_box}, {"group_box_foreground", t.group_box_foreground}, {"highlight", t.highlight},
        {"success", t.success}, {"warning", t.warning}, {"danger", t.danger},
    };
    // Counts on through both groups of swatches, six to a row. The 29 theme roles fill cells 0 to
    // 28, so the first app colour lands in row 4, column 5, directly after them.
    int cell = 0;
    for (const auto& [name, colour] : roles) {
        swatches->addWidget(new Swatch(name, colour), cell / 6, cell % 6);
        ++cell;
    }
    // Without an app palette these swatches are left out and the rest of the gallery is unchanged.
    if (const palette::AppPalette* p = palette::app_palette()) {
        for (const auto& [name, colour] : {std::pair{"app canvas", p->canvas}, std::pair{"app title_bar", p->title_bar},
                                           std::pair{"app panel", p->panel}, std::pair{"app raised", p->raised},
                                           std::pair{"app highlight", p->highlight}}) {
            swatches->addWidget(new Swatch(name, colour), cell / 6, cell % 6);
            ++cell;
        }
    }
    column->addLayout(swatches);
    column->addWidget(new IconStrip);

    auto* buttons = new QGridLayout;
    buttons->setHorizontalSpacing(12);
    buttons->setVerticalSpacing(12);
    // Shared by everything added to this grid below, so a new group has to advance it or the next
    // one lands in the same cells.
    int row = 0;
    for (auto style : {controls::ButtonStyle::Default, controls::ButtonStyle::Accent, controls::ButtonStyle::Subtle}) {
        const QString name = style == controls::ButtonStyle::Default  ? "Default"
                             : style == controls::ButtonStyle::Accent ? "Accent"
                                                                      : "Subtle";
        // The style's name goes into the ids, which keeps them distinct across the loop:
        // "button-Accent", "compact-Accent" and "disabled-Accent" for the second row.
        auto* normal = new controls::PushButton("button-" + name, name);
        normal->set_style(style);
        auto* compact = new controls::PushButton("compact-" + name, name + " compact");
        compact->set_style(style).set_compact(true);
        auto* disabled = new controls::PushButton("disabled-" + name, name + " disabled");
        disabled->set_style(style).set_disabled(true);
        buttons->addWidget(normal, row, 0);
        buttons->addWidget(compact, row, 1);
        buttons->addWidget(disabled, row, 2);
        ++row;
    }
    auto* on = new controls::CheckBox("check-on", "Clip content", true);
    auto* off = new controls::CheckBox("check-off", "Show in exports", false);
    buttons->addWidget(on, row, 0);
    buttons->addWidget(off, row, 1);
    ++row;
    // The two flags are focus and disabled, in that order, as the labels of the frames below show.
    // They set the look of the frame and do not depend on where the keyboard focus is.
    auto* field = controls::field_frame(false, false);
    auto* edit = new QLineEdit("Field text");
    // The surrounding frame draws the border, so the line edit's own is turned off and its base
    // made transparent to let the frame's surface show through.
    edit->setFrame(false);
    edit->setObjectName("field-edit");
    // Only its surface is set, so its text follows the application's palette into either mode.
    QPalette clear;
    clear.setColor(QPalette::Base, Qt::transparent);
    edit->setPalette(clear);
    field->row()->addWidget(edit);
    field->setFixedWidth(160);
    auto* focused = controls::field_frame(true, false);
    focused->setFixedWidth(160);
    focused->row()->addWidget(new QLabel("Focused"));
    auto* dimmed = controls::field_frame(true, true);
    dimmed->setFixedWidth(160);
    dimmed->row()->addWidget(new QLabel("Focused, disabled"));
    buttons->addWidget(field, row, 0);
    buttons->addWidget(focused, row, 1);
    buttons->addWidget(dimmed, row, 2);
    ++row;
    auto* popup = controls::popup_frame();
    popup->setFixedWidth(160);
    // The stretch gives the label the spare width and so pushes the chevrons to the right edge.
    popup->row()->addWidget(new QLabel("Inter"), 1);
    popup->row()->addWidget(controls::popup_chevrons());
    buttons->addWidget(popup, row, 0);
    // A plain Qt line edit with no styling of its own, to show what the application's palette and
    // style do to a stock widget.
    auto* stock = new QLineEdit("A stock line edit");
    stock->setObjectName("stock-edit");
    buttons->addWidget(stock, row, 1);
    ++row;
    // Switches and sliders with a caller that stores what their handlers ask for.
    auto* toggles = new QHBoxLayout;
    toggles->setSpacing(16);
    for (const auto& [id, on, disabled] : {std::tuple{"switch-on", true, false}, std::tuple{"switch-off", false, false},
                                            std::tuple{"switch-disabled", true, true}}) {
        auto* toggle = new controls::Switch(id, on);
        toggle->set_disabled(disabled);
        // The log line holds the id and the state asked for, so turning the first switch off logs
        // "switch-on off". The id is copied into a string that the handler owns.
        toggle->on_change([this, toggle, id = std::string(id)](bool asked) {
            log.push_back(id + (asked ? " on" : " off"));
            toggle->set_on(asked);
        });
        toggles->addWidget(toggle);
    }
    // Keeps the switches together at the left instead of spreading them over the cell.
    toggles->addStretch(1);
    buttons->addLayout(toggles, row, 0);
    ++row;
    for (const auto& [id, value, disabled, handled] :
         {std::tuple{"slider-a", 0.5f, false, true}, std::tuple{"slider-b", 0.2f, false, true},
          std::tuple{"slider-disabled", 0.7f, true, true}, std::tuple{"slider-idle", 0.3f, false, false}}) {
        auto* slider = new controls::Slider(id, value, 0, 1, 0.1f);
        slider->setFixedWidth(200);
        slider->set_disabled(disabled);
        // "slider-idle" gets no handler, so using it adds no slider line to the log and nothing
        // here stores a new value for it.
        if (handled) {
            slider->on_change([this, slider, id = std::string(id)](float v, bool commit) {
                // Seven significant digits hide the noise of widening a float: 0.6f is
                // 0.6000000238 as a double but is logged as "slider-a 0.6 move". The last word
                // separates steps of a drag from the final value.
                log.push_back(id + " " + QString::number(static_cast<double>(v), 'g', 7).toStdString() +
                              (commit ? " commit" : " move"));
                // The value is stored for moves as well as commits, so the slider follows a drag
                // while it is still going on.
                slider->set_value(v);
            });
        }
        buttons->addWidget(slider, row, 0);
        ++row;
    }
    column->addLayout(buttons);
    // Takes up spare height, so the rows above keep their place when the window is taller than
    // they need.
    column->addStretch(1);
}

// Qt passes a key press up to the parent when the focused control ignores it, so an entry here
// means that no control kept the key.
void Gallery::keyPressEvent(QKeyEvent* event) {
    // Modifiers alone are not keys a control could have kept.
    const int key = event->key();
    if (key != Qt::Key_Shift && key != Qt::Key_Control && key != Qt::Key_Alt && key != Qt::Key_Meta) {
        // The entry holds the text the key produces. A key without text, such as an arrow, is
        // logged as "key " with nothing after it.
        log.push_back("key " + event->text().toStdString());
    }
    // The base class ignores the event, which lets it travel on to the gallery's own parent.
    QWidget::keyPressEvent(event);
}

void Gallery::wheelEvent(QWheelEvent* event) {
    log.push_back("wheel");
    // A wheel turn that the controls did not take stops here and does not reach a parent, unlike a
    // key press.
    event->accept();
}

}  // namespace olvik::testing

