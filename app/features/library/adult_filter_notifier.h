#pragma once

#include "features/library/library_store.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QObject>

#include <QCoroTask>

#include <optional>

namespace morvet {

class AppPrefsStore;

struct AdultFilterState {
    bool showAdult = false;     // adult items are shown where the switch applies
    bool hasPin = false;        // a PIN is set (also when it cannot be read back)
    bool pinUnreadable = false; // the settings file lost the PIN: it counts as set and is reset

    bool operator==(const AdultFilterState &) const = default;
};

// The adult switch and its PIN, in the section "adultFilter" of the
// application settings file: {"showAdult": bool, "pinHash": text}, "pinHash"
// left out when no PIN is set. The hash (SHA-256 of the PIN's UTF-8 bytes, 64
// lower-case hexadecimal digits) stays inside this object; the state only
// tells whether there is one. The PIN guards the switch on the settings
// screen and nothing else.
//
// A PIN that cannot be read back (a settings file that could not be read, a
// section or hash of the wrong form) counts as set: adult items stay hidden,
// no PIN matches, and the switch stays off until a new PIN is set. The
// section then holds "pinUnreadable": true, so the next write of any section
// keeps that state in the file.
//
// Every change sets the state at once and then writes the section. When that
// write fails, the change is undone (state, hash and the settings store's copy
// of the section go back to what the file holds) and the error reaches the
// caller, so an unsaved change is neither shown nor written later.
class AdultFilterNotifier : public LibraryStore<AdultFilterState> {
    Q_OBJECT
public:
    static inline const QString kSection = QStringLiteral("adultFilter");

    explicit AdultFilterNotifier(AppPrefsStore &prefs, QObject *parent = nullptr);

    // True when a readable hash is stored and equals the PIN's hash; nothing
    // is trimmed.
    QCoro::Task<bool> verifyPin(QString pin);
    // Stores a new PIN's hash (also in place of one that cannot be read);
    // the switch stays.
    QCoro::Task<> setPin(QString pin);
    // Removes the PIN and switches adult items off.
    QCoro::Task<> clearPin();
    // Sets the switch; the PIN stays. Switching on while the PIN cannot be
    // read fails (AppError): a new PIN comes first.
    QCoro::Task<> setShowAdult(bool show);


private:
    struct Parsed {
        std::optional<QString> pinHash;
        AdultFilterState state;
    };
    static Parsed parse(const QJsonValue &section, bool fileUnreadable);
    static QString hashPin(const QString &pin);

    QCoro::Task<AdultFilterState> build();
    // Waits for a build that is still running, so a change knows the stored
    // hash; a failed build counts as no section.
    QCoro::Task<> settled();
    QCoro::Task<> save(std::optional<QString> pinHash, bool showAdult, bool pinUnreadable);
    QCoro::Task<> undoUnsaved();
    bool pinUnreadable() const;

    AppPrefsStore &m_prefs;
    std::optional<QString> m_pinHash;
    QJsonValue m_savedSection;   // what the file holds (undefined: none)
    bool m_fileUnreadable = false; // the file could not be read at the start
    quint64 m_changes = 0;
};

// The process-wide adult filter.
AdultFilterNotifier &adultFilterProvider();

} // namespace morvet
