#pragma once

#include "shared/media_list_model.h"
#include "shared/widgets/browse/category_browse_data.h"

#include <QAbstractListModel>
#include <QFutureWatcher>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

#include <atomic>
#include <functional>
#include <memory>

namespace morvet {

// One collection of a browse layout ("favs", "recent", "top", ...). The
// filter takes the whole list and gives the positions of the collection's
// items in it, in the order they are shown. It runs on a worker for big
// lists, so it must only read the list and what it captured by value.
struct SmartCategoryDef {
    QString id;
    QString label; // already translated
    QString icon;  // glyph of the icon font
    std::function<BrowseRows(const MediaItemList &)> filter;
};

// The current choice, as a header above the grid sees it.
struct CategorySelection {
    QString smartId;     // null when no collection is chosen
    QString prefix;      // null when no prefix is chosen
    QString label;       // the chosen category's label; null without one
    QString rawCategory; // the chosen category as the items carry it; null without one
    MediaItemList items; // the choice before the search (the whole list when nothing is chosen)
};

// The rows of the sidebar or of the chip bar.
class BrowseEntriesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by CategoryBrowseModel")
    Q_PROPERTY(int revision READ revision NOTIFY revisionChanged)
public:
    enum class Kind { Heading, Smart, Divider, All, Country, Category, Spacer };
    struct Entry {
        Kind kind = Kind::Category;
        QString label;
        QString icon;
        int count = 0;
        bool selected = false;
        bool indented = false;
        QString section; // sidebar: "top", "b<bucket>" or "rest"
        QString text;    // chip: label + " · " + count
        QString key;     // collection id or raw category name
        QString prefix;  // the bucket's prefix
    };
    enum Role { KindRole = Qt::UserRole + 1, LabelRole, IconRole, CountRole, SelectedRole, IndentedRole, SectionRole, TextRole };

    using QAbstractListModel::QAbstractListModel;

    void setEntries(QList<Entry> entries);
    // Marks the selected rows anew; announces only the rows that changed.
    void select(const std::function<bool(const Entry &)> &isSelected);
    const QList<Entry> &entries() const { return m_entries; }
    int revision() const { return m_revision; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void revisionChanged();

private:
    QList<Entry> m_entries;
    int m_revision = 0;
};

// The lines of the grid: each line holds up to `columns` tiles, rows of the
// shown list from `first`. In the grouped view every group starts a new
// line and its lines share a section (its pinned header).
class BrowseLinesModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by CategoryBrowseModel")
public:
    struct Group {
        QString title;     // the header text; empty in the flat grid
        QString countText; // "· <count>"
        int first = 0;     // first row in the shown list
        int count = 0;
    };
    enum Role { SectionRole = Qt::UserRole + 1, FirstRole, CountRole, TopPaddingRole, BottomPaddingRole };

    // Space around each group's grid, and between its rows.
    static constexpr double kPadding = 24;
    static constexpr double kRowSpacing = 18;
    static constexpr double kColumnSpacing = 14;

    using QAbstractListModel::QAbstractListModel;

    void setGroups(QList<Group> groups, int columns, bool headers);
    // The header of the section of a line ("g<group>"), for the pinned header.
    Q_INVOKABLE QString groupTitle(const QString &section) const;
    Q_INVOKABLE QString groupCount(const QString &section) const;
    int columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    int groupAt(const QString &section) const;

    QList<Group> m_groups;
    std::vector<int> m_firstLine; // per group, and the total at the end
    int m_columns = 1;
    bool m_headers = false;
};

// The view model of CategoryBrowseLayout: the list, the caller's
// collections, the choice and the search text; what the sidebar, the chip
// bar and the panel show. The derived data of a list (categories, buckets,
// normalised names) is computed once per list and "other" label, and the
// panel's list once per choice and search text; for big lists both run on
// a worker, and a result that a newer request overtook is dropped.
class CategoryBrowseModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowWidthChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY windowWidthChanged)
    Q_PROPERTY(qreal gridWidth READ gridWidth WRITE setGridWidth NOTIFY gridChanged)
    Q_PROPERTY(qreal maxCrossAxisExtent READ maxCrossAxisExtent WRITE setMaxCrossAxisExtent NOTIFY gridChanged)
    Q_PROPERTY(qreal childAspectRatio READ childAspectRatio WRITE setChildAspectRatio NOTIFY gridChanged)
    Q_PROPERTY(int columns READ columns NOTIFY gridChanged)
    Q_PROPERTY(qreal cellWidth READ cellWidth NOTIFY gridChanged)
    Q_PROPERTY(qreal cellHeight READ cellHeight NOTIFY gridChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool hasSearch READ hasSearch NOTIFY searchTextChanged)
    Q_PROPERTY(QString smartId READ smartId NOTIFY choiceChanged)
    Q_PROPERTY(QString prefix READ prefix NOTIFY choiceChanged)
    Q_PROPERTY(QString rawCategory READ rawCategory NOTIFY choiceChanged)
    Q_PROPERTY(QString selectedLabel READ selectedLabel NOTIFY choiceChanged)
    Q_PROPERTY(bool grouped READ grouped NOTIFY choiceChanged)
    Q_PROPERTY(QString heading READ heading NOTIFY headingChanged)
    Q_PROPERTY(QString headingLine READ headingLine NOTIFY headingChanged)
    Q_PROPERTY(QString countLine READ countLine NOTIFY headingChanged)
    Q_PROPERTY(int shownCount READ shownCount NOTIFY headingChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool noResults READ noResults NOTIFY headingChanged)
    Q_PROPERTY(bool hasItems READ hasItems NOTIFY itemsChanged)
    Q_PROPERTY(morvet::BrowseEntriesModel *sidebar READ sidebar CONSTANT)
    Q_PROPERTY(morvet::BrowseEntriesModel *chips READ chips CONSTANT)
    Q_PROPERTY(morvet::MediaListModel *shown READ shown CONSTANT)
    Q_PROPERTY(morvet::BrowseLinesModel *lines READ lines CONSTANT)
public:
    // The sidebar from this window width on, the chip bar below.
    static constexpr qreal kWideFrom = 980;
    // Lists from this size on are worked through on a worker.
    static constexpr qsizetype kWorkerFrom = 5000;

    explicit CategoryBrowseModel(QObject *parent = nullptr);
    ~CategoryBrowseModel() override;

    // A new list object is new content; the same one changes nothing.
    void setItems(MediaItemList items);
    const MediaItemList &items() const { return m_items; }
    void setSmartCategories(QList<SmartCategoryDef> defs);
    // Runs the collections' filters again (what they read changed).
    void refreshCollections();

    // The choice and its items before the search, once computed (see
    // selectionChanged).
    CategorySelection selection() const;
    // The collection's items, by id (empty when unknown or not computed yet).
    BrowseRows collectionRows(const QString &id) const;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    qreal windowWidth() const { return m_windowWidth; }
    void setWindowWidth(qreal width);
    bool wide() const { return isWide(m_windowWidth); }
    static bool isWide(qreal windowWidth) { return windowWidth >= kWideFrom; }
    qreal gridWidth() const { return m_gridWidth; }
    void setGridWidth(qreal width);
    qreal maxCrossAxisExtent() const { return m_maxExtent; }
    void setMaxCrossAxisExtent(qreal extent);
    qreal childAspectRatio() const { return m_aspect; }
    void setChildAspectRatio(qreal aspect);
    int columns() const { return m_cells.columns; }
    qreal cellWidth() const { return m_cells.cellWidth; }
    qreal cellHeight() const { return m_cells.cellHeight; }

    QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    bool hasSearch() const { return !m_searchText.isEmpty(); }

    QString smartId() const { return m_smartId; }
    QString prefix() const { return m_prefix; }
    QString rawCategory() const { return m_category; }
    QString selectedLabel() const;
    bool grouped() const { return m_smartId.isNull() && m_category.isNull() && m_prefix.isNull(); }
    QString heading() const;
    QString headingLine() const;
    // The count part of the heading line, "·  <count>": the page writes it
    // beside the heading, which alone is cut where room is short.
    QString countLine() const;
    int shownCount() const { return m_shownModel->count(); }
    // No derived data yet for the current list.
    bool loading() const;
    bool noResults() const { return !loading() && m_shownReady && m_shownModel->count() == 0; }
    bool hasItems() const { return !m_items.isEmpty(); }

    BrowseEntriesModel *sidebar() const { return m_sidebar; }
    BrowseEntriesModel *chips() const { return m_chips; }
    MediaListModel *shown() const { return m_shownModel; }
    BrowseLinesModel *lines() const { return m_lines; }

    // The derived data in use (null before the first list is through).
    std::shared_ptr<const BrowseIndex> index() const { return m_index; }

    Q_INVOKABLE void selectSmart(const QString &id);
    Q_INVOKABLE void selectAll();
    Q_INVOKABLE void selectCountry(const QString &prefix);
    Q_INVOKABLE void selectSub(const QString &rawCategory, const QString &bucketPrefix);
    // A click on a sidebar row or a chip, and on a sidebar section's header.
    Q_INVOKABLE void pickSidebar(int row);
    Q_INVOKABLE void pickChip(int row);
    Q_INVOKABLE void pickBucket(const QString &section);
    // The pinned header of a sidebar section: {visible, label, count, selected}.
    // revision only makes a binding follow the sidebar.
    Q_INVOKABLE QVariantMap bucketHeader(const QString &section, int revision = 0) const;
    // A tile's item (a MediaItem in a QVariant), and a tap on it.
    Q_INVOKABLE QVariant item(int row) const;
    Q_INVOKABLE void activate(int row);

Q_SIGNALS:
    void titleChanged();
    void windowWidthChanged();
    void gridChanged();
    void searchTextChanged();
    void choiceChanged();
    void headingChanged();
    void loadingChanged();
    void itemsChanged();
    // The choice's items (selection().items) are ready for a header.
    void selectionChanged();
    // A tile was tapped.
    void itemActivated(const morvet::MediaItem &item);
    // The grid or the grouped view shows a new result (tests wait on it).
    void shownUpdated();

private:
    struct Prepared {
        std::shared_ptr<const BrowseIndex> index;
        QList<BrowseRows> collections;
        bool cancelled = false;
    };

    QString otherLabel() const;
    QString language() const;
    void prepare(bool rebuildIndex);
    void installPrepared(Prepared prepared);
    void recompute();
    void installShown(BrowseShown shown);
    void rebuildEntries();
    void updateSelectedEntries();
    void rebuildLines();
    void updateGrid();
    void choose(QString smartId, QString category, QString prefix);
    void onLanguageChanged();

    MediaItemList m_items;
    QList<SmartCategoryDef> m_defs;
    QList<BrowseRows> m_collections; // per def, for m_index's list
    QStringList m_collectionIds;     // the ids m_collections were computed for
    std::shared_ptr<const BrowseIndex> m_index;
    QString m_language;

    QString m_title;
    qreal m_windowWidth = 0;
    qreal m_gridWidth = 0;
    qreal m_maxExtent = 180;
    qreal m_aspect = 2.0 / 3.0;
    GridCells m_cells;

    QString m_searchText;
    QString m_smartId;
    QString m_category;
    QString m_prefix;

    BrowseShown m_shown;
    std::shared_ptr<const BrowseIndex> m_shownIndex; // the index m_shown was computed from
    bool m_shownReady = false;

    BrowseEntriesModel *m_sidebar;
    BrowseEntriesModel *m_chips;
    MediaListModel *m_shownModel;
    BrowseLinesModel *m_lines;

    quint64 m_prepareGeneration = 0;
    quint64 m_shownGeneration = 0;
    std::shared_ptr<std::atomic<bool>> m_prepareStop;
    std::shared_ptr<std::atomic<bool>> m_shownStop;
};

} // namespace morvet
