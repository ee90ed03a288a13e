/*
 * Builds what a person page shows: facts, best known titles, an acting timeline and the library
 * items that person is credited in. start() looks the person up by name and follows both that
 * lookup and the library list; a change in either leads to rebuild(), which refills the row models
 * at once and then starts matchLibrary() in the background. Matching compares normalised titles on
 * a worker thread, with the library's keys cached between runs. A running number lets only the
 * newest match reach the page. The free functions hold the text, sorting and matching rules and
 * touch no view model state.
 */
#include "features/tmdb/person_view_model.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/router/router.h"
#include "core/state/follow.h"
#include "core/utils/detached.h"
#include "features/sources/source_providers.h"
#include "features/tmdb/tmdb_providers.h"
#include "shared/detail_location.h"

#include <QMutex>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent>

#include <algorithm>

namespace morvet {

// Reduces a title to lower-case a-z, digits and single spaces, so that spellings from two
// catalogues compare equal: "Dune: Part Two (2024)" becomes "dune part two". Brackets must go
// before the other signs, because that step would remove the parentheses and leave their content
// behind. A title made only of a year ("1917") or of non-Latin letters gives an empty key.
QString personMatchKey(const QString &title) {
    // The lazy match ends at the nearest ")", so "A (b) c (d)" keeps its "c".
    static const QRegularExpression brackets(QStringLiteral("\\(.*?\\)"));
    static const QRegularExpression years(QStringLiteral("\\b(19|20)\\d{2}\\b"));
    static const QRegularExpression others(QStringLiteral("[^a-z0-9 ]"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString text = title.toLower();
    text.replace(brackets, QStringLiteral(" "));
    text.replace(years, QStringLiteral(" "));
    text.replace(others, QStringLiteral(" "));
    text.replace(spaces, QStringLiteral(" "));
    return text.trimmed();
}

// Remembers the keys of the last list only. A list counts as the same when it shares its storage
// and size with the remembered one, which avoids comparing items. The remembered copy keeps that
// storage alive, so its address cannot be reused by another list. Keys are made outside the lock:
// two callers may both build them, and the later one is kept.
std::shared_ptr<const CatalogueMatchKeys> catalogueMatchKeys(const MediaItemList &items) {
    static QMutex lock;
    static std::shared_ptr<const CatalogueMatchKeys> last;
    {
        const QMutexLocker locked(&lock);
        if (last && last->items.isSharedWith(items) && last->items.size() == items.size())
            return last;
    }
    auto made = std::make_shared<CatalogueMatchKeys>();
    made->items = items;
    made->keys.reserve(items.size());
    // Live channels get an empty key rather than none, so that keys and items keep the same
    // indexes; matchCatalog() relies on this.
    for (const MediaItem &item : items)
        made->keys.append(item.kind() == MediaKind::Live ? QString() : personMatchKey(item.name()));
    const QMutexLocker locked(&lock);
    last = made;
    return made;
}

// Returns the library items whose key equals that of a credit, in library order and once per entry
// even if several credits share the title. Empty credit keys are left out of the set; otherwise
// every title without Latin letters or digits would match every other.
MediaItemList matchCatalog(const QList<TmdbPersonCredit> &credits, const CatalogueMatchKeys &catalogue) {
    QSet<QString> titles;
    for (const TmdbPersonCredit &credit : credits) {
        QString key = personMatchKey(credit.title);
        if (!key.isEmpty())
            titles.insert(std::move(key));
    }
    MediaItemList matches;
    if (titles.isEmpty())
        return matches;
    for (qsizetype i = 0; i < catalogue.items.size(); ++i) {
        const MediaItem &item = catalogue.items.at(i);
        if (item.kind() != MediaKind::Live && titles.contains(catalogue.keys.at(i)))
            matches.append(item);
    }
    return matches;
}

// Reads the first four characters as a number: "1999-03-31" gives 1999, while an empty, shorter or
// non-numeric text gives no year.
std::optional<int> creditYear(const QString &date) {
    if (date.size() < 4)
        return std::nullopt;
    bool ok = false;
    const int year = date.left(4).toInt(&ok);
    return ok ? std::optional<int>(year) : std::nullopt;
}

// Newest year first, undated credits last: 2010, none, 2021 becomes 2021, 2010, none. The stable
// sort keeps credits of one year in their given order. The list is taken by value, so the caller's
// order stays as it was.
QList<TmdbPersonCredit> actingTimeline(QList<TmdbPersonCredit> credits) {
    std::stable_sort(credits.begin(), credits.end(), [](const TmdbPersonCredit &a, const TmdbPersonCredit &b) {
        const std::optional<int> ya = creditYear(a.date);
        const std::optional<int> yb = creditYear(b.date);
        if (ya && yb)
            return *ya > *yb;
        // Two undated credits must compare as equal (false both ways), or the ordering would be
        // invalid for the sort.
        return ya.has_value() && !yb.has_value();
    });
    return credits;
}

QString formatBirthLine(const QString &birthday, std::optional<int> age) {
    if (!age)
        return birthday;
    return birthday + QStringLiteral(" (") +
           morvet::trCount(QStringLiteral("person.ageYears"), *age, {{QStringLiteral("n"), LocaleFormat::current().integer(*age)}}) +
           QStringLiteral(")");
}

// Adds a row only for facts that are present, so the number of rows varies; the order of the calls
// is the order of the rows.
QList<TmdbRowModel::Row> personFacts(const TmdbPerson &person) {
    QList<TmdbRowModel::Row> facts;
    const auto add = [&facts](const char *key, const QString &value) {
        TmdbRowModel::Row row;
        row.title = morvet::tr(QString::fromLatin1(key));
        row.detail = value;
        facts.append(row);
    };
    if (!person.knownForDepartment.isEmpty())
        add(trKey("person.knownFor"), person.knownForDepartment);
    // A count of none says nothing: without credits the entry is not shown.
    if (!person.credits.isEmpty())
        add(trKey("person.knownCredits"), LocaleFormat::current().integer(person.credits.size()));
    // 0 means not stated and gives no row; values other than 1 and 2 share one label.
    if (person.gender != 0) {
        const char *gender = person.gender == 1   ? trKey("person.genderFemale")
                             : person.gender == 2 ? trKey("person.genderMale")
                                                  : trKey("person.genderOther");
        add(trKey("person.gender"), morvet::tr(QString::fromLatin1(gender)));
    }
    if (!person.birthday.isEmpty())
        add(trKey("person.birthDate"), formatBirthLine(person.birthday, person.age()));
    if (!person.deathday.isEmpty())
        add(trKey("person.deathDate"), person.deathday);
    if (!person.placeOfBirth.isEmpty())
        add(trKey("person.birthPlace"), person.placeOfBirth);
    if (!person.alsoKnownAs.isEmpty())
        add(trKey("person.alsoKnownAs"), person.alsoKnownAs.join(QLatin1Char('\n')));
    return facts;
}

PersonViewModel::PersonViewModel(QObject *parent) : QObject(parent) {}

PersonViewModel::~PersonViewModel() = default;

void PersonViewModel::setName(const QString &name) {
    if (name == m_name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
}

void PersonViewModel::setRouter(Router *router) {
    if (router == m_router)
        return;
    m_router = router;
    Q_EMIT routerChanged();
}

void PersonViewModel::setWidth(qreal width) {
    // qFuzzyCompare() is relative and does not work against 0, so both sides are shifted by 1.
    if (qFuzzyCompare(width + 1, m_width + 1))
        return;
    m_width = width;
    Q_EMIT widthChanged();
}

void PersonViewModel::setBioExpanded(bool expanded) {
    if (expanded == m_bioExpanded)
        return;
    m_bioExpanded = expanded;
    Q_EMIT bioExpandedChanged();
}

// False before start(), when there is no lookup yet, and again once it holds data or an error.
bool PersonViewModel::loading() const {
    return m_lookup && !m_lookup->peek().hasData() && !m_lookup->peek().hasError();
}

QString PersonViewModel::error() const {
    if (!m_lookup || !m_lookup->peek().hasError())
        return {};
    return morvet::tr(QStringLiteral("common.error")) + QStringLiteral(": ") + m_lookup->peek().errorMessage();
}

// Runs once. The name is read here, so it must be set before; a later setName() does not start
// another lookup.
void PersonViewModel::start() {
    if (m_started)
        return;
    m_started = true;
    m_lookup = tmdbPersonProvider(m_name);
    m_items = libraryItemsProvider();
    // Every settled state of either rebuilds: a person, none, a failure, a
    // new library list (the page showed none of them yet).
    struct Seen {
        // The selector below sets this to true, so even a result without a person differs from the
        // default Seen{}.
        bool settled = false;
        bool failed = false;
        QString error;
        bool hasPerson = false;
        qint64 id = 0;
        QString name;
        QString biography;
        qsizetype credits = 0;
        bool operator==(const Seen &) const = default;
    };
    follow(
        *m_lookup, this,
        [](const AsyncValue<std::optional<TmdbPerson>> &state) {
            Seen seen{.settled = true, .failed = state.hasError(), .error = state.errorMessage()};
            const std::optional<TmdbPerson> *person = state.valueOrNull();
            if (state.hasData() && person && person->has_value()) {
                seen.hasPerson = true;
                seen.id = (*person)->id;
                seen.name = (*person)->name;
                seen.biography = (*person)->biography;
                seen.credits = (*person)->credits.size();
            }
            return seen;
        },
        [this](const Seen &) { rebuild(); }, Seen{});
    follow(
        *m_items, this, [](const MediaItemList &items) { return items; }, [this](const MediaItemList &) { rebuild(); },
        MediaItemList());
    m_lookup->ensureBuilt();
    m_items->ensureBuilt();
    // Shows whatever the providers already hold. rebuild() dereferences both without a check, so
    // they must be assigned first.
    rebuild();
}

void PersonViewModel::rebuild() {
    const AsyncValue<std::optional<TmdbPerson>> &state = m_lookup->peek();
    // Data may be present and still hold no person; that case, like loading or failure, empties
    // the rows below.
    m_person = state.hasData() && state.valueOrNull()->has_value() ? *state.valueOrNull() : std::nullopt;
    if (m_person) {
        m_facts.setRows(personFacts(*m_person));
        QList<TmdbRowModel::Row> known;
        // Takes the first credits in the order they came, unlike the timeline, which sorts a copy.
        for (const TmdbPersonCredit &credit : m_person->credits.mid(0, kKnownForCount)) {
            TmdbRowModel::Row row;
            row.title = credit.title;
            row.poster = credit.posterUrl;
            known.append(row);
        }
        m_knownFor.setRows(std::move(known));
        QList<TmdbRowModel::Row> rows;
        for (const TmdbPersonCredit &credit : actingTimeline(m_person->credits)) {
            TmdbRowModel::Row row;
            const std::optional<int> year = creditYear(credit.date);
            row.year = year ? QString::number(*year) : QStringLiteral("-");
            row.title = credit.title;
            if (!credit.character.isEmpty())
                row.detail = morvet::tr(QStringLiteral("person.asCharacter"), {{QStringLiteral("character"), credit.character}});
            rows.append(row);
        }
        m_timeline.setRows(std::move(rows));
    } else {
        m_facts.setRows({});
        m_knownFor.setRows({});
        m_timeline.setRows({});
    }
    Q_EMIT stateChanged();
    // Raising the number outdates any match still running.
    runDetached(matchLibrary(++m_matchNumber));
}

QCoro::Task<> PersonViewModel::matchLibrary(int number) {
    const QPointer<PersonViewModel> self(this);
    // Credits and items are copied before the wait, so the worker never reads this object, which
    // may change or be destroyed meanwhile.
    const QList<TmdbPersonCredit> credits = m_person ? m_person->credits : QList<TmdbPersonCredit>();
    const AsyncValue<MediaItemList> &listed = m_items->peek();
    const MediaItemList items = listed.valueOrNull() ? *listed.valueOrNull() : MediaItemList();
    MediaItemList matches;
    if (!items.isEmpty()) {
        // The keys are made as soon as the library is there, so that the
        // person's reply finds them ready.
        QFuture<MediaItemList> matching = QtConcurrent::run([credits, items] {
            const std::shared_ptr<const CatalogueMatchKeys> keys = catalogueMatchKeys(items);
            return credits.isEmpty() ? MediaItemList() : matchCatalog(credits, *keys);
        });
        matches = co_await matching;
    }
    // The pointer is tested first, since the number can only be read from a living object. If
    // match 3 ends after match 4 was started, 3 differs from 4 and its result is dropped.
    if (!self || number != self->m_matchNumber)
        co_return;
    self->m_library.setItems(std::move(matches));
    Q_EMIT self->libraryMatched();
}

// Opens movies and series only; an item of another kind is ignored.
void PersonViewModel::openLibraryItem(int row) {
    const MediaItem item = m_library.itemAt(row);
    if (item.kind() != MediaKind::Movie && item.kind() != MediaKind::Series)
        return;
    // Without a router set on this object, the application's own is used.
    Router &router = m_router ? *m_router : appRouter();
    router.pushLocationOnce(detailLocation(item));
}

} // namespace morvet
