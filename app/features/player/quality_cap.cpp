/*
 * Holds the table of quality choices and the notifier that keeps the user's pick. A pick is stored
 * under its table name and turned back into a cap when the notifier loads; the table also supplies
 * the value for mpv. All lookups go through the one table, so a new choice needs its row there.
 */
#include "features/player/quality_cap.h"

#include "core/prefs/user_preferences.h"
#include "core/state/app_scope.h"

namespace morvet {

namespace {

QCoro::Task<QualityCap> loadQualityCap(UserPreferences *prefs) {
    QCoro::Task<std::optional<QString>> reading = prefs->getString(UserPreferences::kPlaybackQuality);
    const std::optional<QString> name = co_await reading;
    co_return qualityCapFromName(name);
}

} // namespace

const QList<QualityCapInfo> &qualityCaps() {
    static const QList<QualityCapInfo> caps{
        {QualityCap::Auto, QStringLiteral("auto"), QStringLiteral("Otomatik"),
         QStringLiteral("Bant genişliğine göre değişir"), std::nullopt},
        {QualityCap::Low, QStringLiteral("low"), QStringLiteral("Düşük (≤1 Mbps)"), QStringLiteral("Mobil veri için"),
         1000000},
        {QualityCap::Medium, QStringLiteral("medium"), QStringLiteral("Orta (≤3 Mbps)"), QStringLiteral("720p"),
         3000000},
        {QualityCap::High, QStringLiteral("high"), QStringLiteral("Yüksek (≤6 Mbps)"), QStringLiteral("1080p"),
         6000000},
        {QualityCap::Max, QStringLiteral("max"), QStringLiteral("Maksimum"), QStringLiteral("Mevcut en yüksek"), -1},
    };
    return caps;
}

// The enum value serves as the row index, so the rows must stand in the order of the enum's
// values; at() asserts the range in debug builds.
const QualityCapInfo &qualityCapInfo(QualityCap cap) { return qualityCaps().at(static_cast<int>(cap)); }

std::optional<QString> qualityCapMpvValue(QualityCap cap) {
    const std::optional<qint64> rate = qualityCapInfo(cap).bitRate;
    if (!rate)
        return std::nullopt;
    // -1 marks the row without a limit and becomes a word; other rates are written as digits, so
    // Low gives "1000000". Auto has no rate and gives no value.
    if (*rate == -1)
        return QStringLiteral("max");
    return QString::number(*rate);
}

// A missing or unknown name falls back to Auto, so an outdated stored value still loads.
QualityCap qualityCapFromName(const std::optional<QString> &name) {
    if (name) {
        for (const QualityCapInfo &info : qualityCaps()) {
            if (info.name == *name)
                return info.value;
        }
    }
    return QualityCap::Auto;
}

// The loader captures the parameter's address because the base class is constructed before
// m_prefs. The preferences must outlive the notifier.
QualityNotifier::QualityNotifier(UserPreferences &prefs, QObject *parent)
    : AsyncProvider<QualityCap>([p = &prefs] { return loadQualityCap(p); }, parent), m_prefs(prefs) {}

QCoro::Task<> QualityNotifier::set(QualityCap cap) {
    // The state changes before the write is awaited, so listeners need not wait for storage.
    setData(cap);
    QCoro::Task<> saving = m_prefs.setString(UserPreferences::kPlaybackQuality, qualityCapInfo(cap).name);
    co_await saving;
}

QualityNotifier &qualityProvider() {
    return AppScope::current().service<QualityNotifier>(
        [] { return std::make_unique<QualityNotifier>(userPreferences()); });
}

} // namespace morvet
