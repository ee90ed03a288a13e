#include "shared/settings_failure.h"

#include "core/l10n/locale_notifier.h"
#include "core/prefs/app_prefs_store.h"
#include "core/prefs/user_preferences.h"
#include "shared/widgets/notices/window_notice.h"

#include <QPointer>
#include <QStringList>

namespace morvet {

QString settingsSaveFailureText(SettingsWriteError::Cause cause) {
    switch (cause) {
    case SettingsWriteError::Cause::DiskFull:
        return morvet::tr(QStringLiteral("settings.saveFailedDiskFull"));
    case SettingsWriteError::Cause::NotWritable:
        return morvet::tr(QStringLiteral("settings.saveFailedNotWritable"));
    case SettingsWriteError::Cause::Other:
        break;
    }
    return morvet::tr(QStringLiteral("settings.saveFailed"));
}

namespace {

// A path read left to right inside a text of any direction: in a
// right-to-left sentence its leading "/" would otherwise move to the far
// end.
QString leftToRight(const QString &path) { return QChar(0x2066) + path + QChar(0x2069); }

} // namespace

QString settingsDamageText(const std::vector<SettingsDamage> &damages) {
    QStringList copies;
    QStringList files;
    for (const SettingsDamage &damage : damages) {
        files.append(leftToRight(damage.path));
        if (!damage.keptAs.isEmpty())
            copies.append(leftToRight(damage.keptAs));
    }
    const QString separator = QStringLiteral(", ");
    if (!copies.isEmpty())
        return morvet::tr(QStringLiteral("settings.unreadableKept"), {{QStringLiteral("copy"), copies.join(separator)}});
    return morvet::tr(QStringLiteral("settings.unreadable"), {{QStringLiteral("file"), files.join(separator)}});
}

SettingsNotices::SettingsNotices(UserPreferences &prefs, AppPrefsStore &sections, WindowNotice &notice,
                                 QObject *parent)
    : QObject(parent), m_prefs(prefs), m_sections(sections), m_notice(notice) {
    connect(&m_prefs, &UserPreferences::writeFailed, this, &SettingsNotices::showSaveFailure);
    connect(&m_sections, &AppPrefsStore::writeFailed, this, &SettingsNotices::showSaveFailure);
}

void SettingsNotices::showSaveFailure(SettingsWriteError::Cause cause) {
    m_notice.notice()->show(settingsSaveFailureText(cause), PageNotice::Kind::Error, kSaveFailedMs);
}

QCoro::Task<> SettingsNotices::reportDamage() {
    const QPointer<SettingsNotices> self(this);
    std::vector<SettingsDamage> damages;
    // A store whose folder could not be made has logged that; it has no file
    // to report on.
    try {
        auto flat = m_prefs.damage();
        const std::optional<SettingsDamage> damage = co_await flat;
        if (damage)
            damages.push_back(*damage);
    } catch (const AppError &) {
    }
    if (!self)
        co_return;
    auto sectioned = m_sections.damage();
    const std::optional<SettingsDamage> damage = co_await sectioned;
    if (!self)
        co_return;
    if (damage)
        damages.push_back(*damage);
    if (damages.empty())
        co_return;
    // In the user's language (which never fails to load: the built-in texts
    // stand in).
    auto language = localeProvider().future();
    co_await language;
    if (self)
        m_notice.notice()->show(settingsDamageText(damages), PageNotice::Kind::Error, PageNotice::kUntilClosed);
}

} // namespace morvet
