/*
 * Keeps the subtitle style in two layers: a persisted one that is loaded from and written to the
 * settings store, and a live one that starts as a copy of it. A setter of the persisted layer
 * publishes the whole style and then writes it; its changed signal makes the live layer take the
 * saved style again. A setter of the live layer touches that layer alone, and nothing is written.
 * Data thus flows from saved to live, so a live change that must last has to be set on the
 * persisted layer as well.
 */
#include "features/player/subtitles/subtitle_settings_providers.h"

#include "core/prefs/app_prefs_store.h"
#include "core/state/app_scope.h"
#include "core/utils/app_error.h"
#include "shared/widgets/notices/save_notice.h"

namespace morvet {

namespace {

const QString kSection = QStringLiteral("subtitle");

QCoro::Task<SubtitleSettings> loadSubtitleSettings(AppPrefsStore *store) {
    // The task is a local, so it stays alive in this coroutine's frame until the read has
    // finished.
    QCoro::Task<std::optional<QJsonObject>> reading = store->readSection(kSection);
    const std::optional<QJsonObject> section = co_await reading;
    // A store without this section is no error: it gives the default style.
    if (!section)
        co_return SubtitleSettings::defaults();
    co_return SubtitleSettings::fromJson(*section);
}

} // namespace

// The loader captures the address of the parameter, because the base is constructed before m_store
// is bound. The store must outlive this object.
PersistedSubtitleSettingsNotifier::PersistedSubtitleSettingsNotifier(AppPrefsStore &store, QObject *parent)
    : AsyncProvider<SubtitleSettings>([s = &store] { return loadSubtitleSettings(s); }, parent), m_store(store) {}

SubtitleSettings PersistedSubtitleSettingsNotifier::current() {
    const AsyncValue<SubtitleSettings> &now = state();
    return now.hasData() ? *now.valueOrNull() : SubtitleSettings::defaults();
}

// The value is taken by copy, since the coroutine still needs it after the caller has returned. A
// QCoro task starts running when it is called, so the new style is in place even when the caller
// does not wait for the result.
QCoro::Task<> PersistedSubtitleSettingsNotifier::persist(SubtitleSettings value) {
    setData(value); // watchers redraw before the file is written
    try {
        QCoro::Task<> writing = m_store.writeSection(kSection, value.toJson());
        // Only an AppError ends here; another exception travels through the task to whoever awaits
        // it.
        co_await writing;
    } catch (const AppError &) {
        // The new style stays for the rest of the run; the window says it was
        // not saved.
        reportSaveFailure(QStringLiteral("subtitle style"), std::current_exception());
    }
}

// The setters read current() before any waiting, so calls in quick succession build on each other:
// a colour set just before a size is part of the style that the size call writes.
QCoro::Task<> PersistedSubtitleSettingsNotifier::setFontSize(double value) {
    return persist(current().copyWith({.fontSize = value}));
}
QCoro::Task<> PersistedSubtitleSettingsNotifier::setColor(quint32 value) {
    return persist(current().copyWith({.color = value}));
}
QCoro::Task<> PersistedSubtitleSettingsNotifier::setOutlineColor(quint32 value) {
    return persist(current().copyWith({.outlineColor = value}));
}
QCoro::Task<> PersistedSubtitleSettingsNotifier::setOutlineWidth(double value) {
    return persist(current().copyWith({.outlineWidth = value}));
}
QCoro::Task<> PersistedSubtitleSettingsNotifier::setBackgroundColor(quint32 value) {
    return persist(current().copyWith({.backgroundColor = value}));
}
QCoro::Task<> PersistedSubtitleSettingsNotifier::setFontWeight(int value) {
    return persist(current().copyWith({.fontWeight = value}));
}

namespace {

SubtitleSettings savedOrDefaults(const AsyncValue<SubtitleSettings> &saved) {
    return saved.hasValue() ? *saved.valueOrNull() : SubtitleSettings::defaults();
}

} // namespace

// The live state begins with a value already in place, which value() relies on: it dereferences
// valueOrNull() without a check.
SubtitleSettingsNotifier::SubtitleSettingsNotifier(PersistedSubtitleSettingsNotifier &persisted, QObject *parent)
    // Reading the saved style starts its first load.
    : AsyncProvider(Held{savedOrDefaults(persisted.state())}, parent), m_persisted(persisted) {
    // A saved change replaces the whole live style. With a size of 40 tried for one item, saving a
    // new colour brings back the saved size together with that colour.
    connect(&m_persisted, &ProviderBase::changed, this, [this] { invalidate(); });
}

void SubtitleSettingsNotifier::invalidate() { replace(savedOrDefaults(m_persisted.state())); }

void SubtitleSettingsNotifier::resetToPersisted() {
    // Unlike invalidate(), this does not fall back to the defaults when nothing is loaded.
    if (const SubtitleSettings *saved = m_persisted.state().valueOrNull())
        replace(*saved);
}

void SubtitleSettingsNotifier::replace(const SubtitleSettings &next) {
    // An equal style stops here, so watchers are not told of a change that is none.
    if (next == value())
        return;
    setData(next);
}

// The parameter hides the method of the same name, so the current style is read through
// this->value().
void SubtitleSettingsNotifier::setFontSize(double value) { replace(this->value().copyWith({.fontSize = value})); }
void SubtitleSettingsNotifier::setColor(quint32 value) { replace(this->value().copyWith({.color = value})); }
void SubtitleSettingsNotifier::setOutlineColor(quint32 value) { replace(this->value().copyWith({.outlineColor = value})); }
void SubtitleSettingsNotifier::setOutlineWidth(double value) { replace(this->value().copyWith({.outlineWidth = value})); }
void SubtitleSettingsNotifier::setBackgroundColor(quint32 value) {
    replace(this->value().copyWith({.backgroundColor = value}));
}
void SubtitleSettingsNotifier::setFontWeight(int value) { replace(this->value().copyWith({.fontWeight = value})); }

PersistedSubtitleSettingsNotifier &persistedSubtitleSettingsProvider() {
    return AppScope::current().service<PersistedSubtitleSettingsNotifier>(
        [] { return std::make_unique<PersistedSubtitleSettingsNotifier>(appPrefsStore()); });
}

SubtitleSettingsNotifier &subtitleSettingsProvider() {
    // The factory asks for the persisted notifier first, because the live one keeps a reference to
    // it.
    return AppScope::current().service<SubtitleSettingsNotifier>(
        [] { return std::make_unique<SubtitleSettingsNotifier>(persistedSubtitleSettingsProvider()); });
}

} // namespace morvet
