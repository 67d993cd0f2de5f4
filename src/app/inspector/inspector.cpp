#include "app/inspector/inspector.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/kit/icons.h"
#include "app/kit/theme.h"
#include "app/kit/window_root.h"

namespace olvik::inspector {

namespace {

constexpr int header_height = 36;

// A small borderless icon button: no surface until hovered.
class HideButton final : public QWidget {
  public:
    HideButton(std::function<void()> pressed, QWidget* parent) : QWidget(parent), pressed_(std::move(pressed)) {
        setObjectName("hide-inspector");
        setToolTip(QStringLiteral("Hide Inspector (Ctrl+Alt+2)"));
        setFixedSize(24, 24);
        setCursor(Qt::PointingHandCursor);
    }

  protected:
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

}  // namespace

Inspector::Inspector(EditorHandle editor, QPointer<QWidget> focus, std::function<void()> hide_inspector,
                     kit::WindowRoot* window, QWidget* parent)
    : QWidget(parent),
      editor_(std::move(editor)),
      focus_(std::move(focus)),
      hide_inspector_(std::move(hide_inspector)),
      window_(window) {
    setObjectName("inspector");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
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
    column->addStretch(1);
    subscription_ = editor_->subscribe([this](EditorEvent event) {
        if (event == EditorEvent::SelectionChanged || event == EditorEvent::Changed) update();
    });
}

Inspector::~Inspector() = default;

QString Inspector::summary() const {
    if (editor_->selection.empty()) return QStringLiteral("No selection");
    QStringList names;
    for (design_core::NodeId id : editor_->selection) {
        if (const design_core::Node* node = editor_->document.get(id)) names << QString::fromStdString(node->display_name());
    }
    return names.join(QStringLiteral(", "));
}

void Inspector::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    painter.fillRect(rect(), kit::qcolor(theme.sidebar));
    painter.fillRect(QRect(0, 0, 1, height()), kit::qcolor(theme.sidebar_border));
    QFont font = painter.font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(kit::qcolor(theme.foreground));
    painter.drawText(QRect(12, 0, width() - 48, header_height), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Design"));
    font.setWeight(QFont::Normal);
    painter.setFont(font);
    painter.setPen(kit::qcolor(theme.muted_foreground));
    const QRect body(12, header_height + 4, width() - 24, 24);
    painter.drawText(body, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(summary(), Qt::ElideRight, body.width()));
}

}  // namespace olvik::inspector
