#pragma once

#include "core/state/turn_queue.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

#include <memory>
#include <optional>

namespace morvet {

// The PIN dialog of the settings page without pixels: one question at a
// time, answered by submit() (closes unless the text is shorter than the
// minimum length) or cancel(). The field holds digits only, at most kMaxDigits.
class PinPrompt : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the settings page")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    static constexpr int kMaxDigits = 8;

    explicit PinPrompt(QObject *parent = nullptr);
    ~PinPrompt() override;

    bool isOpen() const { return m_pending != nullptr; }
    QString title() const { return m_title; }
    QString error() const { return m_error; }
    int minLength() const { return m_minLength; }

    // Opens the dialog; the entered text, or none when it was cancelled (or
    // the prompt went, or a newer question replaced this one).
    QCoro::Task<std::optional<QString>> ask(QString title, int minLength);

    // The field's text as it may stand: its digits, the first kMaxDigits.
    Q_INVOKABLE static QString sanitized(const QString &text);
    // OK: closes with the text unless it is shorter than the minimum length,
    // which keeps the dialog open with "Min <n> digits". True when closed.
    Q_INVOKABLE bool submit(const QString &text);
    // Cancel, or the dialog dismissed.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();

private:
    struct Pending {
        Completion done;
        std::optional<QString> answer;
    };
    void finish(std::optional<QString> answer);

    std::shared_ptr<Pending> m_pending;
    QString m_title;
    QString m_error;
    int m_minLength = 0;
};

} // namespace morvet
