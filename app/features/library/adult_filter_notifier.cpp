#include "features/library/adult_filter_notifier.h"

#include "core/prefs/app_prefs_store.h"
#include "core/utils/app_error.h"

#include <QCryptographicHash>
#include <QJsonValue>
#include <QPointer>
#include <QRegularExpression>

#include <exception>

namespace morvet {

namespace {
const QString kShowAdult = QStringLiteral("showAdult");
const QString kPinHash = QStringLiteral("pinHash");
const QString kPinUnreadable = QStringLiteral("pinUnreadable");

bool isSet(const std::optional<QString> &hash) { return hash && !hash->isEmpty(); }

// The form hashPin() writes: 64 lower-case hexadecimal digits.
bool isHashText(const QString &hash) {
    static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
    return form.match(hash).hasMatch();
}
} // namespace

AdultFilterNotifier::AdultFilterNotifier(AppPrefsStore &prefs, QObject *parent)
    : LibraryStore([this] { return build(); }, parent), m_prefs(prefs) {}

QString AdultFilterNotifier::hashPin(const QString &pin) {
    return QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

AdultFilterNotifier::Parsed AdultFilterNotifier::parse(const QJsonValue &section, bool fileUnreadable) {
    Parsed unreadable;
    unreadable.state = AdultFilterState{false, true, true};
    if (section.isUndefined())
        return fileUnreadable ? unreadable : Parsed{};
    if (!section.isObject())
        return unreadable;
    const QJsonObject object = section.toObject();
    if (object.value(kPinUnreadable) == QJsonValue(true))
        return unreadable;
    Parsed parsed;
    const QJsonValue hash = object.value(kPinHash);
    if (hash.isString() && (hash.toString().isEmpty() || isHashText(hash.toString())))
        parsed.pinHash = hash.toString();
    else if (!hash.isUndefined())
        return unreadable; // a hash no PIN can match: the PIN is lost, not gone
    parsed.state.showAdult = object.value(kShowAdult) == QJsonValue(true);
    parsed.state.hasPin = isSet(parsed.pinHash);
    return parsed;
}

QCoro::Task<AdultFilterState> AdultFilterNotifier::build() {
    const Alive alive = this->alive();
    auto reading = m_prefs.readValue(kSection);
    const QJsonValue section = co_await reading;
    ensureAlive(alive);
    auto checking = m_prefs.damage();
    const std::optional<SettingsDamage> damage = co_await checking;
    ensureAlive(alive);
    m_savedSection = section;
    m_fileUnreadable = damage.has_value();
    m_pinHash.reset();
    const Parsed parsed = parse(section, m_fileUnreadable);
    m_pinHash = parsed.pinHash;
    // A PIN lost with the file is marked in the section, so the next write of
    // any other section does not forget it.
    if (parsed.state.pinUnreadable && section.isUndefined())
        m_prefs.holdSection(kSection, QJsonObject{{kShowAdult, false}, {kPinUnreadable, true}});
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

bool AdultFilterNotifier::pinUnreadable() const {
    const AdultFilterState *state = current();
    return state && state->pinUnreadable;
}

QCoro::Task<bool> AdultFilterNotifier::verifyPin(QString pin) {
    const Alive alive = this->alive();
    auto waiting = settled();
    co_await waiting;
    ensureAlive(alive);
    co_return !pinUnreadable() && isSet(m_pinHash) && *m_pinHash == hashPin(pin);
}

QCoro::Task<> AdultFilterNotifier::setPin(QString pin) {
    const Alive alive = this->alive();
    auto waiting = settled();
    co_await waiting;
    ensureAlive(alive);
    const AdultFilterState *current = this->current();
    auto saving = save(hashPin(pin), current && current->showAdult, false);
    co_await saving;
}

QCoro::Task<> AdultFilterNotifier::clearPin() {
    const Alive alive = this->alive();
    auto waiting = settled();
    co_await waiting;
    ensureAlive(alive);
    auto saving = save(std::nullopt, false, false);
    co_await saving;
}

QCoro::Task<> AdultFilterNotifier::setShowAdult(bool show) {
    const Alive alive = this->alive();
    auto waiting = settled();
    co_await waiting;
    ensureAlive(alive);
    const bool unreadable = pinUnreadable();
    if (show && unreadable)
        throw AppError(QStringLiteral("The PIN could not be read back; a new PIN must be set first"));
    auto saving = save(m_pinHash, show, unreadable);
    co_await saving;
}

QCoro::Task<> AdultFilterNotifier::save(std::optional<QString> pinHash, bool showAdult, bool pinUnreadable) {
    const Alive alive = this->alive();
    const quint64 change = ++m_changes;
    m_pinHash = pinHash;
    setData(AdultFilterState{showAdult, pinUnreadable || isSet(pinHash), pinUnreadable});

    QJsonObject section{{kShowAdult, showAdult}};
    if (pinHash)
        section.insert(kPinHash, *pinHash);
    if (pinUnreadable)
        section.insert(kPinUnreadable, true);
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
    const Parsed saved = parse(m_savedSection, m_fileUnreadable);
    QJsonObject restored = m_savedSection.isObject() ? m_savedSection.toObject() : QJsonObject{};
    if (saved.state.pinUnreadable)
        restored = QJsonObject{{kShowAdult, false}, {kPinUnreadable, true}};
    auto restoring = m_prefs.writeSection(kSection, restored);
    m_pinHash = saved.pinHash;
    setData(saved.state);
    try {
        co_await restoring;
    } catch (const AppError &) {
        // the file still cannot be written; it holds the old section anyway
    }
}

} // namespace morvet
