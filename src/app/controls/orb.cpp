#include "app/controls/orb.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace olvik::orb {

namespace {

constexpr double kCell = 3;
constexpr double kPitch = 4.5;  // the cells spread over 12 px: 0, 4.5 and 9

}  // namespace

Dot dot(double t, int k, bool dark) {
    Dot d;
    // Each step of k lags one eighth of a period.
    const double b = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (t + 0.25 - 0.125 * k));
    d.s = b * b;
    d.diameter = kCell * (0.75 + 0.25 * d.s);
    const double hue = std::min(1.0, (213 + 14.25 * k) / 360);
    const double lightness = std::clamp(dark ? 0.7 : 0.55, 0.0, 1.0);
    const double alpha = std::min(1.0, 0.2 + 0.8 * d.s);
    d.fill = kit::Hsla{float(hue), 0.9f, float(lightness), float(alpha)};
    return d;
}

QWidget* orb(std::uint64_t id, QWidget* parent) {
    return new Orb(id, parent);
}

Ticker::Ticker(QWidget* window) : QObject(window) {
    setObjectName("orb-ticker");
    origin_ = async::clock().now();
    frame_ = origin_;
}

Ticker::~Ticker() {
    if (timer_ != 0) async::clock().cancel(timer_);
}

Ticker* Ticker::find(const QWidget* window) {
    return window == nullptr ? nullptr : window->findChild<Ticker*>("orb-ticker", Qt::FindDirectChildrenOnly);
}

Ticker& Ticker::of(QWidget* window) {
    if (Ticker* found = find(window)) return *found;
    return *new Ticker(window);
}

double Ticker::phase() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(frame_ - origin_).count();
    const auto period = std::chrono::duration_cast<std::chrono::microseconds>(kPeriod).count();
    return double(((elapsed % period) + period) % period) / double(period);
}

void Ticker::shown(Orb* orb) {
    if (std::find(orbs_.begin(), orbs_.end(), orb) == orbs_.end()) orbs_.emplace_back(orb);
    if (timer_ == 0) {
        frame_ = async::clock().now();
        timer_ = async::clock().after(kTick, this, [this] { tick(); });
    }
}

void Ticker::hidden(Orb* orb) {
    std::erase_if(orbs_, [orb](const QPointer<Orb>& shown) { return shown.isNull() || shown == orb; });
    if (orbs_.empty() && timer_ != 0) {
        async::clock().cancel(timer_);
        timer_ = 0;
    }
}

void Ticker::tick() {
    timer_ = 0;
    std::erase_if(orbs_, [](const QPointer<Orb>& shown) { return shown.isNull(); });
    if (orbs_.empty()) return;
    // One time for the whole tick, so every orb of the window paints the same phase.
    frame_ = async::clock().now();
    for (const QPointer<Orb>& shown : orbs_) shown->update();
    timer_ = async::clock().after(kTick, this, [this] { tick(); });
}

Orb::Orb(std::uint64_t id, QWidget* parent) : QWidget(parent) {
    setObjectName(QString("agent-orb-%1").arg(id));
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

Orb::~Orb() {
    if (ticker_) ticker_->hidden(this);
}

void Orb::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (ticker_ && ticker_->parent() != window()) ticker_->hidden(this);
    ticker_ = &Ticker::of(window());
    ticker_->shown(this);
}

void Orb::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (ticker_) ticker_->hidden(this);
}

void Orb::paintEvent(QPaintEvent*) {
    const double t = ticker_ ? ticker_->phase() : 0;
    painted_ = t;
    QPainter painter(this);
    paint(painter, t, kit::theme().mode == kit::Mode::Dark);
}

void paint(QPainter& painter, double t, bool dark) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const Dot d = dot(t, r + c, dark);
            const QPointF centre(c * kPitch + kCell / 2, r * kPitch + kCell / 2);
            painter.setBrush(kit::qcolor(d.fill));
            painter.drawEllipse(centre, d.diameter / 2, d.diameter / 2);
        }
    }
    painter.restore();
}

}  // namespace olvik::orb
