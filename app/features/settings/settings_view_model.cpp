/*
 * Drives the settings page: its slots check a busy flag, set it and start a detached coroutine in
 * SettingsActions, which talks to the shared providers and reports back. The coroutines hold the
 * page through a QPointer and test it after waiting, since the page may be destroyed while they
 * are suspended. Language, adult filter and key state belong to the providers; the page keeps
 * copies of the language codes and the saved key, refreshed by their changed signals. Some
 * messages are stored as translation keys and translated when read, so they follow a language
 * change.
 */
#include "features/settings/settings_view_model.h"

#include "core/l10n/locale_notifier.h"
#include "core/prefs/settings_file.h"
#include "core/state/scheduler.h"
#include "core/utils/app_error.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "core/utils/redact.h"
#include "features/library/adult_filter_notifier.h"
#include "features/library/tmdb_api_key_notifier.h"
#include "features/tmdb/tmdb_providers.h"
#include "shared/widgets/notices/save_notice.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace morvet {

namespace {

// Works on the exception being handled, so it has to be called inside a catch block. The text is
// redacted before it reaches the log or the screen.
QString errorText() { return redact(currentExceptionText()); }

// A setting that could not be stored (call while handling the failure): the
// reason in the user's words; the failure's own text goes to the log.
QString settingNotSaved() {
    log::app(QStringLiteral("setting not saved: ") + errorText());
    return saveFailureText(std::current_exception());
}

// An exception_ptr cannot be asked for its type, so it is thrown again and sorted by the handlers.
// It must not be null, as rethrowing a null pointer is undefined.
bool isSettingsWriteFailure(const std::exception_ptr &failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SettingsWriteError &) {
        return true;
    } catch (...) {
        return false;
    }
}

// The page's own message for a failed change: none for a settings file that
// could not be written, which the window's notice tells in plain words (the
// controls show what is stored).
// Call while handling the failure.
QString changeError(const std::exception_ptr &failure) {
    // An empty result means that the page stays silent, not that the change succeeded. Callers
    // still have to end their busy state.
    return isSettingsWriteFailure(failure) ? QString() : settingNotSaved();
}

// The outcome of asking for the current PIN.
enum class PinCheck { Correct, Wrong, Cancelled };

// Runs the cache clearing on a worker; the failure's text, or none.
std::optional<QString> clearOnWorker(CacheFolders folders) {
    // Failures come back as text, so an empty optional is the sign of success and the waiting
    // coroutine needs no catch for them.
    try {
        clearCaches(folders);
        return std::nullopt;
    } catch (const AppError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
}

} // namespace

// The page's actions. Each may end after the page has gone: what it stores
// it stores all the same, and it then tells nobody.
class SettingsActions {
public:
    // The page must exist when this is called, because its prompt is used before the first wait.
    // Once a PIN has been entered, the check runs to its end and reports the result even if the
    // page goes meanwhile, which lets the calling action finish its change.
    static QCoro::Task<PinCheck> askCurrentPin(QPointer<SettingsViewModel> page) {
        // The minimum of 0 lets submit() accept a text of any length, so a PIN that is too short
        // is judged by verifyPin() like another wrong one. The length rule applies to new PINs.
        auto asking = page->m_pin.ask(morvet::tr(QStringLiteral("settings.pinCurrent")), 0);
        const std::optional<QString> pin = co_await asking;
        if (!pin || !page)
            co_return PinCheck::Cancelled;
        auto verifying = adultFilterProvider().verifyPin(*pin);
        const bool ok = co_await verifying;
        co_return ok ? PinCheck::Correct : PinCheck::Wrong;
    }

    // Ends an adult action: a wrong PIN says so, a cancelled prompt says
    // nothing.
    static void endCheck(QPointer<SettingsViewModel> page, PinCheck check) {
        // Passes the translation key rather than the translated text, so adultMessage() can render
        // it again after a language change. Correct never needs this call: the actions go on and
        // clear the busy flag themselves.
        if (page)
            page->setAdultBusy(false, {}, check == PinCheck::Wrong ? QString::fromLatin1(trKey("settings.pinWrong")) : QString());
    }

    static QCoro::Task<> toggleShow(QPointer<SettingsViewModel> page, bool show) {
        try {
            // Points into the provider's state, which may be replaced while the coroutine waits.
            // It is read before the first co_await and must not be used after one.
            const AdultFilterState *state = adultFilterProvider().peek().valueOrNull();
            // Tested before hasPin, because a PIN that cannot be read cannot be verified by asking
            // for it. Hiding adult content skips both tests: with show false no PIN is asked for.
            if (show && state && state->pinUnreadable) {
                if (page)
                    page->setAdultBusy(false, {}, QString::fromLatin1(trKey("settings.adultPinResetFirst")));
                co_return;
            }
            if (show && state && state->hasPin) {
                auto checking = askCurrentPin(page);
                const PinCheck check = co_await checking;
                if (check != PinCheck::Correct) {
                    endCheck(page, check);
                    co_return;
                }
            }
            auto setting = adultFilterProvider().setShowAdult(show);
            co_await setting;
            if (page)
                page->setAdultBusy(false);
        } catch (...) {
            if (page)
                page->setAdultBusy(false, changeError(std::current_exception()));
        }
    }

    static QCoro::Task<> setPin(QPointer<SettingsViewModel> page) {
        try {
            const AdultFilterState *state = adultFilterProvider().peek().valueOrNull();
            // A PIN that cannot be read back cannot be asked for: it is reset.
            if (state && state->hasPin && !state->pinUnreadable) {
                auto checking = askCurrentPin(page);
                const PinCheck check = co_await checking;
                if (check != PinCheck::Correct) {
                    endCheck(page, check);
                    co_return;
                }
            }
            if (!page)
                co_return;
            // The second question on the same prompt, put after the first has been answered and
            // verified. Asking both at once would cancel the first, since ask() ends the question
            // before it.
            auto asking = page->m_pin.ask(morvet::tr(QStringLiteral("settings.pinNew")),
                                          SettingsViewModel::kNewPinMinLength);
            const std::optional<QString> pin = co_await asking;
            // Covers a destroyed page too: the prompt's destructor completes the question without
            // an answer, and endCheck() does nothing when the page is null.
            if (!pin) {
                endCheck(page, PinCheck::Cancelled);
                co_return;
            }
            // From here the new PIN is stored whether or not the page still exists. Only the
            // notice and the busy flag depend on it.
            auto storing = adultFilterProvider().setPin(*pin);
            co_await storing;
            if (page) {
                page->setAdultBusy(false);
                page->m_notice.show(morvet::tr(QStringLiteral("settings.pinUpdated")), PageNotice::Kind::Success,
                                    SettingsViewModel::kNoticeMs);
            }
        } catch (...) {
            if (page)
                page->setAdultBusy(false, changeError(std::current_exception()));
        }
    }

    static QCoro::Task<> clearPin(QPointer<SettingsViewModel> page) {
        try {
            auto checking = askCurrentPin(page);
            const PinCheck check = co_await checking;
            if (check != PinCheck::Correct) {
                endCheck(page, check);
                co_return;
            }
            auto clearing = adultFilterProvider().clearPin();
            co_await clearing;
            if (page)
                page->setAdultBusy(false);
        } catch (...) {
            if (page)
                page->setAdultBusy(false, changeError(std::current_exception()));
        }
    }

    static QCoro::Task<> loadKey(QPointer<SettingsViewModel> page) {
        try {
            auto reading = tmdbApiKeyProvider().future();
            const QString key = co_await reading;
            if (!page)
                co_return;
            // Set before the signal so that tmdbStatus() reads the new key. The field is filled
            // through putKeyText(), since setKeyText() would treat it as the user's edit and drop
            // a message being shown.
            page->m_savedKey = key;
            page->putKeyText(key);
            Q_EMIT page->tmdbChanged();
        } catch (...) {
            if (page)
                page->showTmdbNotice(QStringLiteral("TMDB: ") + errorText(), true); // verbatim
        }
    }

    // Lets a failed clear() escape to saveKey() and clearKey(), which catch it and then release
    // the busy flag. The saved key is emptied after the store has been cleared, so a failure
    // leaves the status as it was.
    static QCoro::Task<> removeKey(QPointer<SettingsViewModel> page) {
        auto clearing = tmdbApiKeyProvider().clear();
        co_await clearing;
        if (!page)
            co_return;
        page->m_savedKey.clear();
        page->showTmdbNotice(morvet::tr(QStringLiteral("settings.tmdbCleared")), false);
    }

    static QCoro::Task<> saveKey(QPointer<SettingsViewModel> page, QString key) {
        try {
            // Saving an empty field removes the key. The caller trims the text, so a field of
            // spaces ends up here as well and no check is sent for it.
            if (key.isEmpty()) {
                auto removing = removeKey(page);
                co_await removing;
            } else {
                // The built service, so the check goes to the endpoints of
                // the settings (its own key plays no part in the check).
                auto building = tmdbServiceProvider().future();
                const TmdbServicePtr service = co_await building;
                auto verifying = service->verifyKey(key);
                const TmdbVerifyResult result = co_await verifying;
                switch (result) {
                case TmdbVerifyResult::Ok: {
                    // The key is stored after the service has accepted it, so a rejected or
                    // unchecked one does not replace the key in use.
                    auto storing = tmdbApiKeyProvider().setKey(key);
                    co_await storing;
                    if (page) {
                        page->m_savedKey = key;
                        page->showTmdbNotice(morvet::tr(QStringLiteral("settings.tmdbSaved")) + QStringLiteral(" (") +
                                                 SettingsViewModel::maskTail(key) + QLatin1Char(')'),
                                             false);
                    }
                    break;
                }
                // A rejected key also leaves the field: rejectKey() puts the saved key back, so
                // the field and the status line agree again.
                case TmdbVerifyResult::Invalid:
                    if (page)
                        page->rejectKey(QStringLiteral("settings.tmdbInvalid"));
                    break;
                case TmdbVerifyResult::Empty: {
                    auto removing = removeKey(page);
                    co_await removing;
                    break;
                }
                // A check that could not be made counts as a rejection, since nothing says that
                // the key works. The key stored before stays in force.
                case TmdbVerifyResult::NetworkError:
                    if (page)
                        page->rejectKey(QStringLiteral("settings.tmdbNetworkError"));
                    break;
                }
            }
        } catch (...) {
            // A settings file that could not be written is left to the window's notice, so the
            // page does not report the same failure twice.
            if (page && !isSettingsWriteFailure(std::current_exception()))
                page->rejectKey({}, QStringLiteral("TMDB: ") + errorText()); // verbatim
        }
        // Reached from each branch above, caught failures included. An early co_return added
        // inside the try block would skip this and leave the key actions locked by m_tmdbBusy.
        if (page) {
            page->m_tmdbBusy = false;
            Q_EMIT page->tmdbChanged();
        }
    }

    static QCoro::Task<> clearKey(QPointer<SettingsViewModel> page) {
        try {
            auto removing = removeKey(page);
            co_await removing;
        } catch (...) {
            if (page && !isSettingsWriteFailure(std::current_exception()))
                page->showTmdbNotice(QStringLiteral("TMDB: ") + errorText(), true); // verbatim
        }
        if (page) {
            page->m_tmdbBusy = false;
            Q_EMIT page->tmdbChanged();
        }
    }

    static QCoro::Task<> setLocale(QPointer<SettingsViewModel> page, QString code) {
        try {
            auto switching = localeProvider().setLocale(code);
            co_await switching;
        } catch (...) {
            // Evaluated before the page is tested, so a failure that is not about the settings
            // file is logged even when nobody is left to see the notice.
            const QString error = changeError(std::current_exception());
            if (page && !error.isEmpty())
                page->m_notice.show(error, PageNotice::Kind::Error, SettingsViewModel::kNoticeMs);
        }
    }

    static QCoro::Task<> clearCaches(QPointer<SettingsViewModel> page, CacheFolders folders) {
        // The file work runs on a pool thread with its own copy of the folders, so it neither
        // blocks the window nor depends on the page staying alive.
        QFuture<std::optional<QString>> clearing = QtConcurrent::run(&clearOnWorker, std::move(folders));
        const std::optional<QString> failure = co_await clearing;
        // The details are fetched again whatever became of the files.
        invalidateTmdbDetails();
        if (!page)
            co_return;
        // Released before the notice and on success and failure alike, so a clearing that failed
        // can be tried again.
        page->m_cacheBusy = false;
        Q_EMIT page->cacheChanged();
        if (failure)
            page->m_notice.show(morvet::tr(QStringLiteral("settings.cacheClearFailed")) + QStringLiteral(": ") +
                                    redact(*failure),
                                PageNotice::Kind::Error, SettingsViewModel::kNoticeMs);
        else
            page->m_notice.show(morvet::tr(QStringLiteral("settings.cacheCleared")), PageNotice::Kind::Success,
                                SettingsViewModel::kNoticeMs);
    }
};

SettingsViewModel::SettingsViewModel(QObject *parent) : SettingsViewModel(CacheFolders::standard(), parent) {}

SettingsViewModel::SettingsViewModel(CacheFolders cacheFolders, QObject *parent)
    : QObject(parent), m_notice(appScheduler()), m_cacheFolders(std::move(cacheFolders)) {
    LocaleNotifier &locale = localeProvider();
    // The language rows depend on the locale state. The adult and TMDB texts are translated in
    // their getters, so QML has to be told to read them again although their data is unchanged.
    connect(&locale, &ProviderBase::changed, this, [this] {
        refreshLanguages();
        // The texts made here, in the new language.
        Q_EMIT adultChanged();
        Q_EMIT tmdbChanged();
    });
    AdultFilterNotifier &adult = adultFilterProvider();
    connect(&adult, &ProviderBase::changed, this, &SettingsViewModel::adultChanged);
    // The status line tells what the key store holds now.
    TmdbApiKeyNotifier &keys = tmdbApiKeyProvider();
    connect(&keys, &ProviderBase::changed, this, [this] {
        const QString *key = tmdbApiKeyProvider().peek().valueOrNull();
        // Leaves out three cases: no value yet, a value still held while a new one loads, and a
        // key the page already knows, as after its own save. Without the last test an unchanged
        // key would signal again.
        if (!key || tmdbApiKeyProvider().peek().isLoading() || *key == m_savedKey)
            return;
        // Updates the status and not the field, so text being typed survives a key change made
        // elsewhere.
        m_savedKey = *key;
        Q_EMIT tmdbChanged();
    });
    // Built after the connections are made, so a change signalled during building is not missed. A
    // provider that was built earlier may signal nothing, hence the direct call to
    // refreshLanguages() below.
    locale.ensureBuilt();
    adult.ensureBuilt();
    refreshLanguages();
    runDetached(SettingsActions::loadKey(QPointer<SettingsViewModel>(this)));
}

SettingsViewModel::~SettingsViewModel() = default;

bool SettingsViewModel::languageLoading() const {
    // Loading means neither a value nor an error. While a new load runs over an old value this is
    // false, and the controls keep showing that value.
    const AsyncValue<LocaleState> &state = localeProvider().peek();
    return !state.hasValue() && !state.hasError();
}

QString SettingsViewModel::languageError() const {
    const AsyncValue<LocaleState> &state = localeProvider().peek();
    // An error is shown when there is no value to fall back on: error alone gives its redacted
    // text, error with an earlier value gives an empty string.
    return state.hasValue() || !state.hasError() ? QString() : redact(state.errorMessage());
}

bool SettingsViewModel::adultLoading() const {
    const AsyncValue<AdultFilterState> &state = adultFilterProvider().peek();
    return !state.hasValue() && !state.hasError();
}

QString SettingsViewModel::adultError() const {
    const AsyncValue<AdultFilterState> &state = adultFilterProvider().peek();
    return state.hasValue() || !state.hasError() ? QString() : redact(state.errorMessage());
}

bool SettingsViewModel::showAdult() const {
    const AdultFilterState *state = adultFilterProvider().peek().valueOrNull();
    // False also while the state is missing, so the switch reads off during loading. toggleShow()
    // tests adultLoading() separately, because this result cannot tell the two apart.
    return state && state->showAdult;
}

bool SettingsViewModel::hasPin() const {
    const AdultFilterState *state = adultFilterProvider().peek().valueOrNull();
    return state && state->hasPin;
}

bool SettingsViewModel::pinUnreadable() const {
    const AdultFilterState *state = adultFilterProvider().peek().valueOrNull();
    return state && state->pinUnreadable;
}

// The path for edits of the field: a new text makes the last message out of date and removes it.
// An unchanged text returns early, so a field that echoes its value back does not wipe a message.
void SettingsViewModel::setKeyText(const QString &text) {
    if (text == m_keyText)
        return;
    putKeyText(text);
    if (!m_tmdbMessage.isEmpty() || !m_tmdbMessageKey.isEmpty()) {
        m_tmdbMessage.clear();
        m_tmdbMessageKey.clear();
        Q_EMIT tmdbChanged();
    }
}

void SettingsViewModel::putKeyText(const QString &text) {
    if (text == m_keyText)
        return;
    m_keyText = text;
    Q_EMIT keyTextChanged();
}

QString SettingsViewModel::tmdbStatus() const {
    if (m_savedKey.isEmpty())
        return morvet::tr(QStringLiteral("settings.tmdbInactive"));
    return morvet::tr(QStringLiteral("settings.tmdbActiveKey"), {{QStringLiteral("key"), maskTail(m_savedKey)}});
}

// The key wins over the plain text. Plain text is used for failures that have no translation.
QString SettingsViewModel::tmdbMessage() const {
    return m_tmdbMessageKey.isEmpty() ? m_tmdbMessage : morvet::tr(m_tmdbMessageKey);
}

// Takes either a translation key or a ready text and leaves the other empty. Both are set before
// the notice is shown, because tmdbMessage() reads them to build its text.
void SettingsViewModel::rejectKey(QString messageKey, QString message) {
    putKeyText(m_savedKey);
    m_tmdbMessageKey = std::move(messageKey);
    m_tmdbMessage = std::move(message);
    showTmdbNotice(tmdbMessage(), true);
    Q_EMIT tmdbChanged();
}

void SettingsViewModel::chooseLanguage(int row) {
    // Guards against -1, the row that stands for no selection, and against a row from a list that
    // has since become shorter.
    if (row < 0 || row >= m_codes.size())
        return;
    const LocaleState *state = localeProvider().peek().valueOrNull();
    if (state && state->code == m_codes.at(row))
        return;
    runDetached(SettingsActions::setLocale(QPointer<SettingsViewModel>(this), m_codes.at(row)));
}

void SettingsViewModel::toggleShow(bool show) {
    // The last test ignores a switch that reports the value it was just given, which would
    // otherwise open the PIN prompt or store the same value again.
    if (m_adultBusy || adultLoading() || show == showAdult())
        return;
    // Must come before the action starts. A QCoro task runs at once up to its first wait, so an
    // action that ends without waiting clears the flag inside the next call; setting it afterwards
    // would leave it on.
    setAdultBusy(true);
    runDetached(SettingsActions::toggleShow(QPointer<SettingsViewModel>(this), show));
}

void SettingsViewModel::setPin() {
    if (m_adultBusy || adultLoading())
        return;
    setAdultBusy(true);
    runDetached(SettingsActions::setPin(QPointer<SettingsViewModel>(this)));
}

void SettingsViewModel::clearPin() {
    // No loading test is needed, as hasPin() is false until the state is there. An unreadable PIN
    // is turned away because clearing asks for the current one; setPin() replaces it without
    // asking.
    if (m_adultBusy || !hasPin() || pinUnreadable())
        return;
    setAdultBusy(true);
    runDetached(SettingsActions::clearPin(QPointer<SettingsViewModel>(this)));
}

void SettingsViewModel::toggleObscured() {
    m_keyObscured = !m_keyObscured;
    Q_EMIT tmdbChanged();
}

void SettingsViewModel::saveKey() {
    if (m_tmdbBusy)
        return;
    m_tmdbBusy = true;
    Q_EMIT tmdbChanged();
    // The text is trimmed and copied here, so what the user types during the check does not change
    // the key that gets verified and stored.
    runDetached(SettingsActions::saveKey(QPointer<SettingsViewModel>(this), m_keyText.trimmed()));
}

void SettingsViewModel::clearKey() {
    if (m_tmdbBusy)
        return;
    m_tmdbBusy = true;
    // Goes through setKeyText() so that an old message disappears together with the text. The
    // saved key stays until the removal has succeeded.
    setKeyText(QString());
    Q_EMIT tmdbChanged();
    runDetached(SettingsActions::clearKey(QPointer<SettingsViewModel>(this)));
}

void SettingsViewModel::clearCaches() {
    if (m_cacheBusy)
        return;
    m_cacheBusy = true;
    Q_EMIT cacheChanged();
    runDetached(SettingsActions::clearCaches(QPointer<SettingsViewModel>(this), m_cacheFolders));
}

QString SettingsViewModel::languageNativeName(const QString &code) {
    // Each language by its own name, whatever the language of the screen.
    static const QHash<QString, QString> names = {
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},     {QStringLiteral("en"), QStringLiteral("English")}, // verbatim
        {QStringLiteral("de"), QStringLiteral("Deutsch")},    {QStringLiteral("fr"), QStringLiteral("Français")}, // verbatim
        {QStringLiteral("es"), QStringLiteral("Español")},    {QStringLiteral("it"), QStringLiteral("Italiano")}, // verbatim
        {QStringLiteral("pt"), QStringLiteral("Português")},  {QStringLiteral("ru"), QStringLiteral("Русский")}, // verbatim
        {QStringLiteral("ar"), QStringLiteral("العربية")},    {QStringLiteral("nl"), QStringLiteral("Nederlands")}, // verbatim
        {QStringLiteral("pl"), QStringLiteral("Polski")},     {QStringLiteral("ro"), QStringLiteral("Română")}, // verbatim
        {QStringLiteral("az"), QStringLiteral("Azərbaycanca")}, {QStringLiteral("fa"), QStringLiteral("فارسی")}, // verbatim
        {QStringLiteral("zh"), QStringLiteral("中文")},       {QStringLiteral("ja"), QStringLiteral("日本語")}, // verbatim
        {QStringLiteral("ko"), QStringLiteral("한국어")}, // verbatim
    };
    // The lookup ignores case and falls back on the code as given: "DE" gives "Deutsch", while
    // "pt-BR" has no entry of its own and is shown as "pt-BR".
    return names.value(code.toLower(), code);
}

QString SettingsViewModel::maskTail(const QString &key) {
    const QString bullets = QStringLiteral("••••");
    // The number of bullets is fixed, so it does not tell the key's length. "12345" is shown as
    // four bullets and "2345"; a key of four characters or fewer is shown as bullets alone, since
    // its tail would be the whole key.
    return key.size() > 4 ? bullets + QLatin1Char(' ') + key.right(4) : bullets;
}

void SettingsViewModel::refreshLanguages() {
    const LocaleState *state = localeProvider().peek().valueOrNull();
    const QStringList codes = state ? state->available : QStringList();
    // The choices are rebuilt when the codes differ, so a mere change of language keeps the rows
    // in place. The selected row below is set on each call.
    if (codes != m_codes) {
        m_codes = codes;
        QList<ChoiceListModel::Choice> choices;
        choices.reserve(codes.size());
        for (const QString &code : codes)
            choices.append({.label = languageNativeName(code)});
        m_languages.setChoices(std::move(choices));
    }
    // indexOf() gives -1 for a code that is not in the list, the same value as for a missing
    // state, so both leave no row selected.
    m_languages.setSelectedRow(state ? static_cast<int>(m_codes.indexOf(state->code)) : -1);
    Q_EMIT languageChanged();
}

// Replaces the flag and both texts in one step and signals once. Starting an action therefore also
// removes the message of the one before.
void SettingsViewModel::setAdultBusy(bool busy, QString message, QString messageKey) {
    m_adultBusy = busy;
    m_adultMessage = std::move(message);
    m_adultMessageKey = std::move(messageKey);
    Q_EMIT adultChanged();
}

QString SettingsViewModel::adultMessage() const {
    return m_adultMessageKey.isEmpty() ? m_adultMessage : morvet::tr(m_adultMessageKey);
}

void SettingsViewModel::showTmdbNotice(const QString &text, bool isError) {
    m_notice.show(text, isError ? PageNotice::Kind::Error : PageNotice::Kind::Success, kTmdbNoticeMs);
}

} // namespace morvet
