#pragma once
// The plain look the side panels share until each has its own: a heading and rows of text on the panel's
// surface. Colours come from the theme at paint time.

#include <QString>
#include <QStringList>
#include <QWidget>

namespace olvik::panels {

class ListView : public QWidget {
  public:
    ListView(const QString& id, QString heading, QWidget* parent = nullptr);

    void set_lines(QStringList lines);
    const QStringList& lines() const { return lines_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString heading_;
    QStringList lines_;
};

}  // namespace olvik::panels
