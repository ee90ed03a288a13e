/*
 * Sorts a raw error text into a notice by trying patterns in order, the most telling first. The
 * text is stripped of addresses before matching, and the first hit supplies the translation key
 * and rank. Text that matches nothing gives no notice.
 */
#include "features/player/screen/player_error_notice.h"

#include "core/l10n/locale_notifier.h"

#include <QRegularExpression>

namespace morvet {

std::optional<PlayerErrorNotice> playerErrorNotice(const QString &errorText) {
    struct Rule {
        const char *pattern;
        const char *key;
        int rank;
    };
    // Tried in order: the first that matches tells the most.
    static const Rule rules[] = {
        {R"(http error 404|not found)", trKey("player.error.notFound"), 3},
        {R"(http error 40[13]|forbidden|unauthori[sz]ed|access denied)", trKey("player.error.denied"), 3},
        {R"(unrecognized file format|unsupported|no audio or video data|invalid data found)", trKey("player.error.format"),
         3},
        {R"(connection refused|timed out|timeout|could not resolve|failed to resolve|network|connection reset|)"
         R"(broken pipe|\btls\b|\bssl\b|http error 5\d\d)",
         trKey("player.error.network"), 2},
        {R"(failed to open|loading failed)", trKey("player.error.open"), 1},
    };
    // Compiled once, on the first call, in the order of the rules, so an index is valid in both
    // lists.
    static const QList<QRegularExpression> compiled = [] {
        QList<QRegularExpression> out;
        for (const Rule &rule : rules)
            out.append(QRegularExpression(QString::fromLatin1(rule.pattern),
                                          QRegularExpression::CaseInsensitiveOption));
        return out;
    }();
    // Addresses never decide: a host or path may hold any of these words.
    static const QRegularExpression address(QStringLiteral(R"([a-z][a-z0-9+.-]*://\S*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString text = errorText;
    // Without this, a "failed to open" report whose path contains "timeout" would count as a
    // network error instead of reaching the last rule.
    text.replace(address, QString());
    for (int i = 0; i < compiled.size(); ++i) {
        // A report with both "failed to open" and "HTTP error 404" stops at the first rule and
        // gets rank 3, not 1.
        if (compiled.at(i).match(text).hasMatch())
            return PlayerErrorNotice{QString::fromLatin1(rules[i].key), rules[i].rank};
    }
    return std::nullopt;
}

} // namespace morvet
