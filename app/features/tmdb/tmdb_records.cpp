/*
 * Works out the derived values of the TMDB records: a video's thumbnail address, a person's age
 * and the printable name of a key check's outcome.
 */
#include "features/tmdb/tmdb_records.h"

#include "core/state/scheduler.h"
#include "features/tmdb/title_cleaning.h"

namespace morvet {

QString TmdbVideo::thumbnailUrl() const { return thumbnailHost + QStringLiteral("/vi/") + key + QStringLiteral("/hqdefault.jpg"); }

std::optional<int> TmdbPerson::age(const QDate &today) const {
    const QDate born = QDate::fromString(birthday.trimmed(), Qt::ISODate);
    if (!born.isValid())
        return std::nullopt;
    QDate end = QDate::fromString(deathday.trimmed(), Qt::ISODate);
    if (!end.isValid())
        end = today;
    int years = end.year() - born.year();
    // The year difference is one too high until the birthday has come round in the end year: born
    // 1980-06-15 and died 2020-06-14 gives 40, corrected to 39.
    if (end.month() < born.month() || (end.month() == born.month() && end.day() < born.day()))
        --years;
    // An end date before the birth makes the count negative, which is answered as no age.
    return years < 0 ? std::nullopt : std::optional<int>(years);
}

QString toString(TmdbVerifyResult result) {
    switch (result) {
    case TmdbVerifyResult::Ok:
        return QStringLiteral("TmdbVerifyResult.ok");
    case TmdbVerifyResult::Invalid:
        return QStringLiteral("TmdbVerifyResult.invalid");
    case TmdbVerifyResult::Empty:
        return QStringLiteral("TmdbVerifyResult.empty");
    case TmdbVerifyResult::NetworkError:
        return QStringLiteral("TmdbVerifyResult.networkError");
    }
    return QString();
}

std::optional<int> TmdbPerson::age() const { return age(appClock().nowLocal().date()); }

} // namespace morvet
