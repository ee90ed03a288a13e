#pragma once

#include "core/state/provider.h"
#include "features/player/subtitles/subtitle_settings.h"

#include <QObject>

namespace morvet {

class AppPrefsStore;

// The saved subtitle style: the section "subtitle" of the sectioned settings
// file. Every setter puts the new style in place at once, then writes the
// whole section; it completes when the file is written (a failed write is
// logged by the store and the new style stays for the run).
class PersistedSubtitleSettingsNotifier : public AsyncProvider<SubtitleSettings> {
public:
    explicit PersistedSubtitleSettingsNotifier(AppPrefsStore &store, QObject *parent = nullptr);

    QCoro::Task<> setFontSize(double value);
    QCoro::Task<> setColor(quint32 value);
    QCoro::Task<> setOutlineColor(quint32 value);
    QCoro::Task<> setOutlineWidth(double value);
    QCoro::Task<> setBackgroundColor(quint32 value);
    QCoro::Task<> setFontWeight(int value);

private:
    // The saved value, or the default style while loading or after a failed load.
    SubtitleSettings current();
    QCoro::Task<> persist(SubtitleSettings value);

    AppPrefsStore &m_store;
};

// The style the player's subtitle layer uses now: the saved style (the
// default until it has loaded), replaced whenever the saved style changes,
// and changed for the current item only by the player's style tab.
class SubtitleSettingsNotifier : public AsyncProvider<SubtitleSettings> {
public:
    explicit SubtitleSettingsNotifier(PersistedSubtitleSettingsNotifier &persisted, QObject *parent = nullptr);

    const SubtitleSettings &value() const { return *peek().valueOrNull(); }

    void setFontSize(double value);
    void setColor(quint32 value);
    void setOutlineColor(quint32 value);
    void setOutlineWidth(double value);
    void setBackgroundColor(quint32 value);
    void setFontWeight(int value);

    // Back to the saved style when it has a value now; else nothing changes.
    void resetToPersisted();

    // Rebuilds from the saved style.
    void invalidate() override;

private:
    void replace(const SubtitleSettings &next);

    PersistedSubtitleSettingsNotifier &m_persisted;
};

PersistedSubtitleSettingsNotifier &persistedSubtitleSettingsProvider();
SubtitleSettingsNotifier &subtitleSettingsProvider();

} // namespace morvet
