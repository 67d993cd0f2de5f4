#pragma once
// The Home page behind every window's Home tab: the program's icon, name and motto, New Design, Open…
// and Settings, the designs kept in Olvik Cloud (while signed in) and the recent designs, each opening
// with a click and going to the Trash (or deleted from the cloud) after a question. The column scrolls
// when it is taller than the window.
//
// The page keeps no state of the program's own: it follows the `Recents`, `Cloud` and cloud session
// globals and the theme. Its row widgets are retained: a change of those globals, the page coming into
// view and a one-minute tick while it shows refresh them. Reading the recent files' metadata can block
// (a network mount), so the recent rows' texts are computed on the background executor; a row is
// rebuilt only when its texts changed.

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/async/clock.h"
#include "app/cloud/cloud.h"

class QScrollArea;
class QVBoxLayout;

namespace olvik {
class DocumentsSide;
namespace controls {
class GhostButton;
}
}

namespace olvik::start {

// The Unix time of an RFC 3339 stamp read from its fixed ranges (year [0, 4), month [5, 7), day [8, 10),
// hour [11, 13), minute [14, 16), second [17, 19)), each a decimal integer with an optional sign;
// what lies between and after them (fraction, zone offset) is ignored. Nothing when a range is missing,
// is not on character boundaries or does not read as an integer.
std::optional<std::int64_t> cloud_time(std::string_view text);
// The age phrase of a cloud design's time of last change at `now`; a future time counts as age 0.
// Empty when the stamp cannot be read or the clock reads before 1970.
std::string cloud_age(std::string_view text, std::chrono::system_clock::time_point now);

// A section heading: 12 px, weight 600, muted, 10 px in from each side.
QWidget* heading(const QString& text);

// The texts of one row.
struct RowTexts {
    QString title;
    // The folder of a recent design; for a cloud one "Olvik Cloud", or "Not uploaded yet" while its
    // latest changes wait for an upload.
    QString second;
    QString age;
    bool operator==(const RowTexts&) const = default;
};

// A recent design's title: the file name without its extension (a name whose only dot leads keeps it),
// read leniently as UTF-8; empty when the last component is not a name.
QString recent_title(std::string_view path);
// Its folder as people read it ("~/..."); empty without a parent.
QString recent_folder(std::string_view path);


// One design: the document icon, the title over the second line (both cut with an ellipsis), the age and
// the trash button; the hover and pressed tints; a click opens it, a click on the trash button does not.
// The row and its trash button are Tab stops with the kit's focus ring; Space or Enter presses them.
class Row final : public QWidget {
  public:
    Row(const QString& id, const QString& trash_id, const QString& trash_tip, QWidget* parent = nullptr);
    void set_texts(RowTexts texts);
    const RowTexts& texts() const { return texts_; }
    void on_open(std::function<void()> handler) { open_ = std::move(handler); }
    void on_trash(std::function<void()> handler);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    // The height of every row in the interface font `base`.
    static int height_hint(const QFont& base);
    // The title and second line as painted (cut to their width).
    QString shown_title() const { return elide().first; }
    QString shown_second() const { return elide().second; }
    // Where the age is drawn, whole.
    QRect age_rect() const;
    QWidget* trash() const;

  protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void changeEvent(QEvent*) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

  private:
    QFont title_font() const;
    QFont second_font() const;
    int text_left() const;
    int text_width() const;
    std::pair<QString, QString> elide() const;

    controls::GhostButton* trash_;
    RowTexts texts_;
    std::function<void()> open_;
    bool pressed_ = false;
    mutable int elided_width_ = -1;
    mutable std::pair<QString, QString> elided_;
};

class StartPage final : public QWidget {
    Q_OBJECT

  public:
    // `documents`: where rows open designs (the program's documents list when null).
    explicit StartPage(std::shared_ptr<DocumentsSide> documents = nullptr, QWidget* parent = nullptr);
    ~StartPage() override;

    // Reads the globals again; the recent rows follow once their texts have been read.
    void refresh();
    // Whether a read of the recent rows is under way.
    bool refreshing() const { return pending_ != 0; }
    // How many rows were made or given new texts since the page was made.
    std::uint64_t rows_built() const { return rows_built_; }
    QScrollArea* scroll_area() const { return scroll_; }

  protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct RecentEntry {
        std::string path;
        RowTexts texts;
        bool operator==(const RecentEntry&) const = default;
    };
    class Section;

    void apply_recents(std::vector<RecentEntry> entries);
    void apply_cloud();
    void make_rows_in_view();
    void arm_tick();
    std::shared_ptr<DocumentsSide> documents() const;

    std::shared_ptr<DocumentsSide> documents_;
    QScrollArea* scroll_;
    Section* cloud_;
    Section* recent_;
    std::vector<RecentEntry> recents_;
    std::vector<cloud::RemoteFile> cloud_files_;
    std::uint64_t generation_ = 0;
    std::uint64_t pending_ = 0;
    std::uint64_t rows_built_ = 0;
    async::TimerId tick_ = 0;
    bool stale_ = false;
};

}  // namespace olvik::start
