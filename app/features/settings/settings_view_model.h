#pragma once

#include "features/settings/cache_clearing.h"
#include "features/settings/pin_prompt.h"
#include "shared/choice_list_model.h"
#include "shared/widgets/notices/page_notice.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

namespace morvet {

// The settings page of "/settings" without pixels: the language, the adult
// switch behind its PIN, the TMDB key (checked with the service before it is
// stored, and only in the key store) and the clearing of the caches. The
// sources block is the sources list's own view model.
class SettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool languageLoading READ languageLoading NOTIFY languageChanged)
    Q_PROPERTY(QString languageError READ languageError NOTIFY languageChanged)
    Q_PROPERTY(morvet::ChoiceListModel *languages READ languages CONSTANT)

    Q_PROPERTY(bool adultLoading READ adultLoading NOTIFY adultChanged)
    Q_PROPERTY(QString adultError READ adultError NOTIFY adultChanged)
    Q_PROPERTY(bool showAdult READ showAdult NOTIFY adultChanged)
    Q_PROPERTY(bool hasPin READ hasPin NOTIFY adultChanged)
    Q_PROPERTY(bool pinUnreadable READ pinUnreadable NOTIFY adultChanged)
    Q_PROPERTY(bool adultBusy READ adultBusy NOTIFY adultChanged)
    Q_PROPERTY(QString adultMessage READ adultMessage NOTIFY adultChanged)
    Q_PROPERTY(morvet::PinPrompt *pinPrompt READ pinPrompt CONSTANT)

    Q_PROPERTY(bool tmdbActive READ tmdbActive NOTIFY tmdbChanged)
    // The status line: the key in use, masked, or that there is none.
    Q_PROPERTY(QString tmdbStatus READ tmdbStatus NOTIFY tmdbChanged)
    // Why the last key was not taken; "" when it was, or once the field
    // changes.
    Q_PROPERTY(QString tmdbMessage READ tmdbMessage NOTIFY tmdbChanged)
    Q_PROPERTY(bool tmdbBusy READ tmdbBusy NOTIFY tmdbChanged)
    Q_PROPERTY(bool keyObscured READ keyObscured NOTIFY tmdbChanged)
    Q_PROPERTY(QString keyText READ keyText WRITE setKeyText NOTIFY keyTextChanged)

    Q_PROPERTY(bool cacheBusy READ cacheBusy NOTIFY cacheChanged)
    Q_PROPERTY(morvet::PageNotice *notice READ notice CONSTANT)
public:
    static constexpr qint64 kTmdbNoticeMs = 2'800;
    static constexpr qint64 kNoticeMs = 4'000;
    static constexpr int kNewPinMinLength = 4;

    explicit SettingsViewModel(QObject *parent = nullptr);
    // The folders the cache block empties (tests give their own).
    SettingsViewModel(CacheFolders cacheFolders, QObject *parent = nullptr);
    ~SettingsViewModel() override;

    bool languageLoading() const;
    QString languageError() const;
    ChoiceListModel *languages() { return &m_languages; }

    bool adultLoading() const;
    QString adultError() const;
    bool showAdult() const;
    bool hasPin() const;
    // The settings file lost the PIN: it counts as set, the switch stays off
    // and the PIN button resets it without asking for it.
    bool pinUnreadable() const;
    bool adultBusy() const { return m_adultBusy; }
    QString adultMessage() const;
    PinPrompt *pinPrompt() { return &m_pin; }

    bool tmdbActive() const { return !m_savedKey.isEmpty(); }
    QString tmdbStatus() const;
    QString tmdbMessage() const;
    bool tmdbBusy() const { return m_tmdbBusy; }
    bool keyObscured() const { return m_keyObscured; }
    QString keyText() const { return m_keyText; }
    // The field as the person edits it: a change takes the rejection
    // message away.
    void setKeyText(const QString &text);

    bool cacheBusy() const { return m_cacheBusy; }
    PageNotice *notice() { return &m_notice; }

    // A language picked from the list (its row).
    Q_INVOKABLE void chooseLanguage(int row);

    // The switch moved to show: turning it on with a PIN set asks for it.
    Q_INVOKABLE void toggleShow(bool show);
    // Sets a PIN, or changes it after asking for the current one (one that
    // cannot be read back is reset without asking).
    Q_INVOKABLE void setPin();
    // Removes the PIN after asking for it (adult items go off with it); not
    // while it cannot be read back.
    Q_INVOKABLE void clearPin();

    Q_INVOKABLE void toggleObscured();
    // Checks the field's key with TMDB and stores it when valid; an empty
    // field removes the stored key without a request.
    Q_INVOKABLE void saveKey();
    // Empties the field and removes the stored key.
    Q_INVOKABLE void clearKey();

    // Empties the image caches and the player cache and has the TMDB details
    // fetched again; the notice tells whether it worked.
    Q_INVOKABLE void clearCaches();

    // The language's own name for a code ("Deutsch" for "de"); an unknown
    // code as it was given.
    static QString languageNativeName(const QString &code);
    // "•••• " and the last four characters; "••••" for four or fewer.
    static QString maskTail(const QString &key);

Q_SIGNALS:
    void languageChanged();
    void adultChanged();
    void tmdbChanged();
    void keyTextChanged();
    void cacheChanged();

private:
    friend class SettingsActions;
    void refreshLanguages();
    // Ends or starts an adult action; messageKey is a translation key (the
    // message follows the language), else message is shown as it is.
    void setAdultBusy(bool busy, QString message = {}, QString messageKey = {});
    void showTmdbNotice(const QString &text, bool isError);
    // The field back on the stored key, with why the key that was in it was
    // not taken (a translation key, else a text shown as it is).
    void rejectKey(QString messageKey, QString message = {});
    void putKeyText(const QString &text);

    ChoiceListModel m_languages;
    QStringList m_codes;
    PinPrompt m_pin;
    PageNotice m_notice;
    CacheFolders m_cacheFolders;
    bool m_adultBusy = false;
    QString m_adultMessage;
    QString m_adultMessageKey;
    QString m_savedKey;
    QString m_keyText;
    QString m_tmdbMessageKey;
    QString m_tmdbMessage;
    bool m_keyObscured = true;
    bool m_tmdbBusy = false;
    bool m_cacheBusy = false;
};

} // namespace morvet
