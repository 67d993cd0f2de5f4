#pragma once
// The settings widget: a sidebar of pages under a search box, and the shown page's groups. A group has an
// optional title, its items and an optional footer; an item has a title, a description, search keywords
// and one control on its right. Typing in the search box shows, across every page, the items whose
// title, description or keywords contain the text (case-insensitively) under their page's title; an
// empty search shows the selected page again.
//
// The widget is retained: its owner builds the pages once and changes texts and controls in place, and
// the widget keeps its page, its search text and the focus through such changes. Every text is plain.
// Colours come from the theme at paint time. UI thread only.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace olvik::kit {

class TextBlock;
class SettingsGroup;
class SettingsPage;
class SettingsWidget;

// One setting: the title and description on the left, the control on the right.
class SettingsItem final : public QWidget {
  public:
    SettingsItem(QString title, QString description, QStringList keywords, QWidget* control);

    // Each setter changes nothing, and lays nothing out again, when the value is the one shown.
    void set_title(const QString& title);
    void set_description(const QString& description);
    void set_keywords(QStringList keywords);
    // Replaces the control (the old one is deleted); null leaves the right side empty.
    void set_control(QWidget* control);
    // The description in the theme's monospaced family (commands, file snippets).
    void set_monospace(bool monospace);

    QString title() const { return title_; }
    QString description() const { return description_; }
    const QStringList& keywords() const { return keywords_; }
    QWidget* control() const { return control_; }
    // Whether the title, the description or a keyword contains `query`, ignoring case.
    bool matches(const QString& query) const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    friend class SettingsGroup;
    void set_divider(bool divider);

    QString title_;
    QString description_;
    QStringList keywords_;
    TextBlock* title_text_;
    TextBlock* description_text_;
    QWidget* control_ = nullptr;
    QHBoxLayout* row_;
    bool divider_ = false;
};

// Items in one rounded panel, with the optional title above and the optional footer below.
class SettingsGroup final : public QWidget {
  public:
    explicit SettingsGroup(QString title = {});

    // Appends `item` (taken over).
    SettingsItem* add(SettingsItem* item);
    SettingsItem* add(QString title, QString description, QStringList keywords, QWidget* control);
    // Deletes every item.
    void clear();
    void set_footer(const QString& footer);

    const std::vector<SettingsItem*>& items() const { return items_; }
    QString footer() const { return footer_; }
    QString title() const { return title_; }

  private:
    friend class SettingsWidget;
    // Shows the items that match `query` (all for an empty one); answers how many show.
    int filter(const QString& query);
    void place_dividers();

    QString title_;
    QString footer_;
    TextBlock* footer_text_;
    QWidget* panel_;
    QVBoxLayout* panel_column_;
    std::vector<SettingsItem*> items_;
};

// A page's heading and its groups.
class SettingsPage final : public QWidget {
  public:
    SettingsPage(QString id, QString title);

    SettingsGroup* add_group(QString title = {});
    const std::vector<SettingsGroup*>& groups() const { return groups_; }
    QString id() const { return id_; }
    QString title() const { return title_; }

  private:
    QString id_;
    QString title_;
    QVBoxLayout* column_;
    std::vector<SettingsGroup*> groups_;
};

class SettingsWidget final : public QWidget {
  public:
    explicit SettingsWidget(const QString& id, QWidget* parent = nullptr);

    // Appends a page with its sidebar entry: the page is "page-{id}", its entry "nav-{id}".
    SettingsPage* add_page(const QString& id, const QString& title);
    const std::vector<SettingsPage*>& pages() const { return pages_; }

    // Shows page `index` (out of range: the first) and ends a search.
    void select_page(int index);
    int page() const { return page_; }

    // Sets the search box's text, which filters at once.
    void set_search(const QString& text);
    QString search() const;
    QLineEdit* search_field() const { return search_; }

    // The items showing now, in order.
    std::vector<SettingsItem*> visible_items() const;
    // The titles of the pages showing now (one while no search runs).
    QStringList visible_pages() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    class NavEntry;
    void apply();

    QLineEdit* search_;
    QVBoxLayout* nav_column_;
    QScrollArea* scroll_;
    QVBoxLayout* content_column_;
    TextBlock* nothing_found_;
    std::vector<SettingsPage*> pages_;
    std::vector<NavEntry*> entries_;
    int page_ = 0;
};

}  // namespace olvik::kit
