/*
 * Converts a bit rate cap between its enum value, its stored name and libmpv's text, with one
 * static table behind every conversion. QualityNotifier reads the saved name through
 * qualityCapFromName and writes the table's name back, so loading and saving depend on the same
 * rows. The table holds translation keys instead of texts, so it can be built once while labels
 * are looked up at each call.
 */
#include "features/player/engine/quality_cap.h"

#include "core/l10n/locale_notifier.h"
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
    // The rows must stay in the enum's declaration order, because qualityCapInfo uses the enum
    // value as the index: High is 3 and finds the fourth row.
    static const QList<QualityCapInfo> caps{
        {QualityCap::Auto, QStringLiteral("auto"), trKey("player.qualityCap.auto"), trKey("player.qualityCap.autoDesc"),
         std::nullopt},
        {QualityCap::Low, QStringLiteral("low"), trKey("player.qualityCap.low"), trKey("player.qualityCap.lowDesc"), 1000000},
        {QualityCap::Medium, QStringLiteral("medium"), trKey("player.qualityCap.medium"),
         trKey("player.qualityCap.mediumDesc"), 3000000},
        {QualityCap::High, QStringLiteral("high"), trKey("player.qualityCap.high"), trKey("player.qualityCap.highDesc"),
         6000000},
        {QualityCap::Max, QStringLiteral("max"), trKey("player.qualityCap.max"), trKey("player.qualityCap.maxDesc"), -1},
    };
    return caps;
}

const QualityCapInfo &qualityCapInfo(QualityCap cap) { return qualityCaps().at(static_cast<int>(cap)); }

QString qualityCapLabel(QualityCap cap) { return tr(QString::fromLatin1(qualityCapInfo(cap).labelKey)); }

QString qualityCapDescription(QualityCap cap) { return tr(QString::fromLatin1(qualityCapInfo(cap).descriptionKey)); }

std::optional<QString> qualityCapMpvValue(QualityCap cap) {
    const std::optional<qint64> rate = qualityCapInfo(cap).bitRate;
    if (!rate)
        return std::nullopt;
    // -1 is a marker for the "max" text and must not reach libmpv as a number; Low, by contrast,
    // becomes "1000000".
    if (*rate == -1)
        return QStringLiteral("max");
    return QString::number(*rate);
}

QualityCap qualityCapFromName(const std::optional<QString> &name) {
    if (name) {
        for (const QualityCapInfo &info : qualityCaps()) {
            // The comparison is case-sensitive, so changing a name in the table turns choices
            // already saved under the old one into Auto.
            if (info.name == *name)
                return info.value;
        }
    }
    return QualityCap::Auto;
}

// The loader keeps a bare pointer to prefs, which must therefore outlive this notifier.
QualityNotifier::QualityNotifier(UserPreferences &prefs, QObject *parent)
    : AsyncProvider<QualityCap>([p = &prefs] { return loadQualityCap(p); }, parent), m_prefs(prefs) {}

QCoro::Task<> QualityNotifier::set(QualityCap cap) {
    setData(cap);
    QCoro::Task<> saving = m_prefs.setString(UserPreferences::kPlaybackQuality, qualityCapInfo(cap).name);
    co_await saving;
}

QualityNotifier &qualityProvider() {
    return AppScope::current().service<QualityNotifier>(
        [] { return std::make_unique<QualityNotifier>(userPreferences()); });
}

} // namespace morvet
