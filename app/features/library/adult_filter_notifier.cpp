#include "features/library/adult_filter_notifier.h"

#include "core/prefs/app_prefs_store.h"
#include "core/utils/app_error.h"

#include <QCryptographicHash>
#include <QJsonValue>

#include <exception>

namespace morvet {

namespace {
const QString kShowAdult = QStringLiteral("showAdult");
const QString kPinHash = QStringLiteral("pinHash");

bool isSet(const std::optional<QString> &hash) { return hash && !hash->isEmpty(); }
} // namespace

AdultFilterNotifier::AdultFilterNotifier(AppPrefsStore &prefs, QObject *parent)
    : LibraryStore([this] { return build(); }, parent), m_prefs(prefs) {}

QString AdultFilterNotifier::hashPin(const QString &pin) {
    return QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

AdultFilterNotifier::Parsed AdultFilterNotifier::parse(const std::optional<QJsonObject> &section) {
    Parsed parsed;
    if (!section)
        return parsed;
    const QJsonValue hash = section->value(kPinHash);
    if (hash.isString())
        parsed.pinHash = hash.toString();
    else if (!hash.isUndefined())
        throw AppError(QStringLiteral("The adult filter settings hold a PIN hash that is not a text"));
    parsed.state.showAdult = section->value(kShowAdult) == QJsonValue(true);
    parsed.state.hasPin = isSet(parsed.pinHash);
    return parsed;
}

QCoro::Task<AdultFilterState> AdultFilterNotifier::build() {
    const Alive alive = this->alive();
    auto reading = m_prefs.readSection(kSection);
    const std::optional<QJsonObject> section = co_await reading;
    ensureAlive(alive);
    m_savedSection = section;
    m_pinHash.reset();
    const Parsed parsed = parse(section);
    m_pinHash = parsed.pinHash;
    co_return parsed.state;
}

QCoro::Task<> AdultFilterNotifier::settled() {
    if (!peek().isLoading())
        co_return;
    try {
        auto waiting = future();
        co_await waiting;
    } catch (const AppError &) {
        // the section could not be read; a change writes a new one
    }
}

QCoro::Task<bool> AdultFilterNotifier::verifyPin(QString pin) {
    const Alive alive = this->alive();
    auto waiting = settled();
    co_await waiting;
    ensureAlive(alive);
    co_return isSet(m_pinHash) && *m_pinHash == hashPin(pin);
}

QCoro::Task<> AdultFilterNotifier::setPin(QString pin) {
    const Alive alive = this->alive();
    auto waiting = settled();
    co_await waiting;
    ensureAlive(alive);
    const AdultFilterState *current = this->current();
    auto saving = save(hashPin(pin), current && current->showAdult);
    co_await saving;
}

QCoro::Task<> AdultFilterNotifier::clearPin() {
    const Alive alive = this->alive();
    auto waiting = settled();
    co_await waiting;
    ensureAlive(alive);
    auto saving = save(std::nullopt, false);
    co_await saving;
}

QCoro::Task<> AdultFilterNotifier::setShowAdult(bool show) {
    const Alive alive = this->alive();
    auto waiting = settled();
    co_await waiting;
    ensureAlive(alive);
    auto saving = save(m_pinHash, show);
    co_await saving;
}

QCoro::Task<> AdultFilterNotifier::save(std::optional<QString> pinHash, bool showAdult) {
    const Alive alive = this->alive();
    const quint64 change = ++m_changes;
    m_pinHash = pinHash;
    setData(AdultFilterState{showAdult, isSet(pinHash)});

    QJsonObject section{{kShowAdult, showAdult}};
    if (pinHash)
        section.insert(kPinHash, *pinHash);
    std::exception_ptr failure;
    try {
        auto writing = m_prefs.writeSection(kSection, section);
        co_await writing;
    } catch (...) {
        failure = std::current_exception();
    }
    ensureAlive(alive);
    if (!failure) {
        m_savedSection = section;
        co_return;
    }
    // Only the latest change undoes: an earlier one that fails leaves the
    // outcome to the changes after it.
    if (change == m_changes) {
        auto undoing = undoUnsaved();
        co_await undoing;
    }
    std::rethrow_exception(failure);
}

QCoro::Task<> AdultFilterNotifier::undoUnsaved() {
    // The settings store keeps a section that failed to write and would write
    // it along with anyone's next section: give it back what the file holds
    // (before the state is read from it again).
    auto restoring = m_prefs.writeSection(kSection, m_savedSection.value_or(QJsonObject{}));
    try {
        const Parsed saved = parse(m_savedSection);
        m_pinHash = saved.pinHash;
        setData(saved.state);
    } catch (const AppError &) {
        invalidate(); // the file holds an unreadable section: back to its error
    }
    try {
        co_await restoring;
    } catch (const AppError &) {
        // the file still cannot be written; it holds the old section anyway
    }
}

} // namespace morvet
