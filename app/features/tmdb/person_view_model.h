#pragma once

#include "core/router/router.h"
#include "core/state/provider.h"
#include "features/sources/media_item.h"
#include "features/tmdb/tmdb_records.h"
#include "features/tmdb/tmdb_row_model.h"
#include "shared/media_list_model.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

// A title as the person page compares it: lower case, bracketed parts and
// whole-word years 1900..2099 removed, everything but a-z, 0-9 and the space
// made a space, white space collapsed and trimmed ("Heat (1995)" and
// "HEAT 1995" both give "heat").
QString personMatchKey(const QString &title);

// The match keys of a catalogue snapshot's names, one per item, computed
// once per snapshot (the last snapshot asked for is kept); pure otherwise.
struct CatalogueMatchKeys {
    MediaItemList items;
    QStringList keys;
};
std::shared_ptr<const CatalogueMatchKeys> catalogueMatchKeys(const MediaItemList &items);

// The library items, in library order, whose stored name has the match key
// of one of the credits' titles; live channels never match.
MediaItemList matchCatalog(const QList<TmdbPersonCredit> &credits, const CatalogueMatchKeys &catalogue);

// A credit's year: the first four characters of its date as a number.
std::optional<int> creditYear(const QString &date);
// The acting career, newest first, credits without a year last; credits of
// the same year stay in TMDB's order (most popular first).
QList<TmdbPersonCredit> actingTimeline(QList<TmdbPersonCredit> credits);
// "1963-12-18 (61 years)", or the birthday alone without an age.
QString formatBirthLine(const QString &birthday, std::optional<int> age);
// The sidebar's facts (title: the label, detail: the value) in their order,
// each only when there is a value; the credit count always.
QList<TmdbRowModel::Row> personFacts(const TmdbPerson &person);

// The page of "/person/:name": the TMDB person of the route's name, the
// library titles they played in, the best-known titles and the acting
// career. Follows the person lookup and the library; both rebuild the page.
class PersonViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(morvet::Router *router READ router WRITE setRouter NOTIFY routerChanged)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(bool wide READ wide NOTIFY widthChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool found READ found NOTIFY stateChanged)
    Q_PROPERTY(QString personName READ personName NOTIFY stateChanged)
    Q_PROPERTY(QString photo READ photo NOTIFY stateChanged)
    Q_PROPERTY(QString biography READ biography NOTIFY stateChanged)
    Q_PROPERTY(bool bioExpanded READ bioExpanded WRITE setBioExpanded NOTIFY bioExpandedChanged)
    Q_PROPERTY(morvet::TmdbRowModel *facts READ facts CONSTANT)
    Q_PROPERTY(morvet::TmdbRowModel *knownFor READ knownFor CONSTANT)
    Q_PROPERTY(morvet::TmdbRowModel *timeline READ timeline CONSTANT)
    Q_PROPERTY(morvet::MediaListModel *library READ library CONSTANT)
public:
    // From this width on the sidebar stands beside the main column.
    static constexpr qreal kWideFrom = 900;
    static constexpr int kKnownForCount = 10;

    explicit PersonViewModel(QObject *parent = nullptr);
    ~PersonViewModel() override;

    const QString &name() const { return m_name; }
    void setName(const QString &name);
    Router *router() const { return m_router; }
    void setRouter(Router *router);
    qreal width() const { return m_width; }
    void setWidth(qreal width);
    bool wide() const { return m_width >= kWideFrom; }

    bool loading() const;
    QString error() const;
    bool found() const { return m_person.has_value(); }
    QString personName() const { return m_person ? m_person->name : QString(); }
    QString photo() const { return m_person ? m_person->profileUrl : QString(); }
    QString biography() const { return m_person ? m_person->biography.trimmed() : QString(); }
    bool bioExpanded() const { return m_bioExpanded; }
    void setBioExpanded(bool expanded);
    TmdbRowModel *facts() { return &m_facts; }
    TmdbRowModel *knownFor() { return &m_knownFor; }
    TmdbRowModel *timeline() { return &m_timeline; }
    MediaListModel *library() { return &m_library; }

    // Follows the person and the library from now on (also on completion).
    void start();
    // The movie or series page of a library card; other kinds do nothing.
    Q_INVOKABLE void openLibraryItem(int row);

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void nameChanged();
    void routerChanged();
    void widthChanged();
    void stateChanged();
    void bioExpandedChanged();
    // The library cards are up to date with the person and the library.
    void libraryMatched();

private:
    void rebuild();
    QCoro::Task<> matchLibrary(int number);

    QString m_name;
    QPointer<Router> m_router;
    qreal m_width = 0;
    bool m_started = false;
    bool m_bioExpanded = false;
    std::shared_ptr<AsyncProvider<std::optional<TmdbPerson>>> m_lookup;
    std::shared_ptr<AsyncProvider<MediaItemList>> m_items;
    std::optional<TmdbPerson> m_person;
    int m_matchNumber = 0;
    TmdbRowModel m_facts;
    TmdbRowModel m_knownFor;
    TmdbRowModel m_timeline;
    MediaListModel m_library;
};

} // namespace morvet
