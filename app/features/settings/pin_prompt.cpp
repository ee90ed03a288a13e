/*
 * Asks for a PIN as a coroutine: ask() suspends on a shared record until submit(), cancel(), a
 * newer question or the destructor completes it, and then returns the answer stored there.
 */
#include "features/settings/pin_prompt.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"

#include <QCoroFuture>

namespace morvet {

PinPrompt::PinPrompt(QObject *parent) : QObject(parent) {}

PinPrompt::~PinPrompt() {
    if (m_pending)
        std::exchange(m_pending, nullptr)->done.finish();
}

QCoro::Task<std::optional<QString>> PinPrompt::ask(QString title, int minLength) {
    finish(std::nullopt);
    auto pending = std::make_shared<Pending>();
    m_pending = pending;
    m_title = std::move(title);
    m_minLength = minLength;
    m_error.clear();
    Q_EMIT changed();
    QFuture<void> answered = pending->done.future();
    co_await answered;
    // The prompt may be gone by now: only the shared answer is read.
    co_return pending->answer;
}

QString PinPrompt::sanitized(const QString &text) {
    QString digits;
    for (const QChar c : text) {
        // Compares with ASCII digits because QChar::isDigit() also accepts those of other scripts.
        // "12a345678901" becomes "12345678".
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9') && digits.size() < kMaxDigits)
            digits.append(c);
    }
    return digits;
}

bool PinPrompt::submit(const QString &text) {
    if (!m_pending)
        return true;
    const QString pin = sanitized(text);
    if (pin.size() < m_minLength) {
        m_error = morvet::trCount(QStringLiteral("settings.pinMinDigits"), m_minLength,
                                  {{QStringLiteral("count"), LocaleFormat::current().integer(m_minLength)}});
        Q_EMIT changed();
        return false;
    }
    finish(pin);
    return true;
}

void PinPrompt::cancel() { finish(std::nullopt); }

void PinPrompt::finish(std::optional<QString> answer) {
    if (!m_pending)
        return;
    // Detached first, so a handler of changed() sees the prompt closed and a nested finish()
    // returns at once. The answer is set before done.finish(), because the resumed ask() reads it.
    const std::shared_ptr<Pending> pending = std::exchange(m_pending, nullptr);
    pending->answer = std::move(answer);
    m_error.clear();
    Q_EMIT changed();
    pending->done.finish();
}

} // namespace morvet
