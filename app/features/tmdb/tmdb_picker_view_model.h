#pragma once

#include "core/state/scheduler.h"
#include "features/tmdb/tmdb_records.h"
#include "features/tmdb/tmdb_row_model.h"

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QQmlParserStatus>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace morvet {

// The TMDB language tag of the picker for a UI language code: "tr..." gives
// "tr-TR", a code with "-" stays as it is, any other code gives
// "<code>-<CODE>" ("en" gives "en-EN", "de" gives "de-DE").
QString tmdbPickerLanguage(const QString &code);
// The hits of the given kind first (movies for a movie), each group in
// TMDB's order.
QList<TmdbSearchHit> ownKindFirst(QList<TmdbSearchHit> hits, bool isMovie);
// What a hit row shows: the title (the original title when it has none), the
// original title as a second line when it differs in more than case, the
// kind badge ("FILM" or "DİZİ"), the year, the vote with one decimal when
// above 0; enabled only with a TMDB id.
TmdbRowModel::Row hitRow(const TmdbSearchHit &hit);

// The sheet that corrects the TMDB match of one catalogue movie or series:
// it searches TMDB (350 ms after the last keystroke, or at once on Enter),
// lists the hits with the item's own kind first, stores the chosen hit as
// the item's manual match, or removes the match, and then makes everything
// that shows TMDB data compute again.
//
// Each search is numbered; a reply to an older one than the last is
// dropped, and Enter sends the pending search at once instead of beside it.
// The inputs are set before the sheet is complete; the first search starts
// then (or with start()).
class TmdbPickerViewModel : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY inputsChanged)
    Q_PROPERTY(QString contentId READ contentId WRITE setContentId NOTIFY inputsChanged)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY inputsChanged)
    Q_PROPERTY(bool isMovie READ isMovie WRITE setIsMovie NOTIFY inputsChanged)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool hasOverride READ hasOverride NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(morvet::TmdbRowModel *hits READ hits CONSTANT)
public:
    static constexpr qint64 kDebounceMs = 350;
    static constexpr int kSearchLimit = 20;

    // The search behind the sheet (language tag, trimmed text); by default
    // TmdbService::searchMulti of the current service with kSearchLimit.
    using Search = std::function<QCoro::Task<QList<TmdbSearchHit>>(QString language, QString text)>;

    explicit TmdbPickerViewModel(QObject *parent = nullptr);
    ~TmdbPickerViewModel() override;

    const QString &sourceId() const { return m_sourceId; }
    const QString &contentId() const { return m_contentId; }
    const QString &title() const { return m_title; }
    bool isMovie() const { return m_isMovie; }
    void setSourceId(const QString &id);
    void setContentId(const QString &id);
    void setTitle(const QString &title);
    void setIsMovie(bool isMovie);

    const QString &query() const { return m_query; }
    bool loading() const { return m_loading; }
    bool busy() const { return m_busy; }
    bool hasOverride() const { return m_hasOverride; }
    const QString &error() const { return m_error; }
    TmdbRowModel *hits() { return &m_rows; }
    const QList<TmdbSearchHit> &hitList() const { return m_hits; }

    void setSearch(Search search) { m_search = std::move(search); }

    // Opening: the search text becomes the cleaned title (the title itself
    // when cleaning leaves nothing), which is searched at once.
    void start();

    // The field's text changed: searched kDebounceMs after the last change.
    Q_INVOKABLE void edit(const QString &text);
    // Return in the field: searches its text now.
    Q_INVOKABLE void submit();
    // A tap on a hit row (rows without a TMDB id do nothing).
    Q_INVOKABLE void pick(int row);
    // The override row's button.
    Q_INVOKABLE void clearOverride();
    // The sheet was dismissed: no more searches, no closing of its own.
    Q_INVOKABLE void dismiss();

    // The steps behind pick and clearOverride, for whoever needs to await
    // them.
    QCoro::Task<> choose(int row);
    QCoro::Task<> removeMatch();

    // Makes everything that shows TMDB data or recommendations compute
    // again: the TMDB details, the related titles, the personal
    // recommendations, the cached details and with them the library lists.
    static void propagateOverrideChange();

    void classBegin() override {}
    void componentComplete() override { start(); }

Q_SIGNALS:
    void inputsChanged();
    void queryChanged();
    void stateChanged();
    // The sheet is done (a match chosen or removed) and closes.
    void finished();

private:
    void search(const QString &text);
    QCoro::Task<> runSearch(QString text, int number);
    void setLoading(bool loading);
    // error: the failure's own text for the log; shown: what the sheet says.
    void finishAction(const QString &error, const QString &shown = {});

    QString m_sourceId;
    QString m_contentId;
    QString m_title;
    bool m_isMovie = true;
    QString m_query;
    bool m_loading = false;
    bool m_busy = false;
    bool m_hasOverride = false;
    bool m_started = false;
    bool m_closed = false;
    QString m_error;
    int m_searchNumber = 0;
    QList<TmdbSearchHit> m_hits;
    TmdbRowModel m_rows;
    TimerHandle m_debounce;
    Search m_search;
};

} // namespace morvet
