#pragma once

#include "core/prefs/settings_file.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <vector>

namespace morvet {

class AppPrefsStore;
class UserPreferences;
class WindowNotice;

// What a person is told when a settings change could not be saved, in the
// current language: the disk is full, the folder cannot be written, or
// (anything else) only that it could not be saved.
QString settingsSaveFailureText(SettingsWriteError::Cause cause);

// The start's one notice for settings files that could not be read: the
// defaults are in use, and where the old content was kept (else which file
// could not be read). Each path is set left to right (between U+2066 and
// U+2069), whatever the language's direction.
QString settingsDamageText(const std::vector<SettingsDamage> &damages);

// Puts every failed settings write of the two stores into the window's
// notice, and once, at the start, the settings files that could not be read.
class SettingsNotices : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kSaveFailedMs = 6'000;

    SettingsNotices(UserPreferences &prefs, AppPrefsStore &sections, WindowNotice &notice,
                    QObject *parent = nullptr);

    // Reads both files (when that has not happened yet) and shows one notice,
    // kept until it is closed, when either could not be read.
    QCoro::Task<> reportDamage();

private:
    void showSaveFailure(SettingsWriteError::Cause cause);

    UserPreferences &m_prefs;
    AppPrefsStore &m_sections;
    WindowNotice &m_notice;
};

} // namespace morvet
