/*
 * Turns each secret into regular expressions for the ways it may be written, then matches them
 * against raw bytes. The constructor prepares the patterns once; bytes() runs them over one block
 * of data, and folder() passes it the content of each file it can open.
 */
#include "support/secret_scan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace morvet::test {

namespace {

bool unreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// The secret with each reserved byte either as it is or percent-encoded.
QString percentPattern(const QByteArray &secret) {
    QString pattern;
    for (const char c : secret) {
        const QString literal = QRegularExpression::escape(QString(QLatin1Char(c)));
        if (unreserved(c)) {
            pattern += literal;
            continue;
        }
        // The cast keeps a byte above 0x7f from becoming negative, and the padding gives two
        // digits: 0x0a becomes "0a".
        const QString hex = QString::number(static_cast<uchar>(c), 16).rightJustified(2, QLatin1Char('0'));
        // A "/" matches as itself, %2F or %2f. All four values are filled in by one call, so a "%"
        // from the secret is not taken for a place marker.
        pattern += QStringLiteral("(?:%1|%%2|%%3%4)")
                       .arg(literal, hex.toUpper(), hex.toLower(), c == ' ' ? QStringLiteral("|\\+") : QString());
    }
    return pattern;
}

// The base64 characters that depend only on the secret when it starts
// `shift` bytes into a longer run.
QByteArray base64Core(const QByteArray &secret, int shift, QByteArray::Base64Options alphabet) {
    const QByteArray padded = QByteArray(shift, '\0') + secret + QByteArray(2, '\0');
    const QByteArray encoded = padded.toBase64(alphabet | QByteArray::OmitTrailingEquals);
    const qsizetype firstBit = 8 * shift;
    const qsizetype endBit = 8 * (shift + secret.size());
    // Each base64 character holds 6 bits, and only those wholly inside the secret are kept. With
    // shift 1 and 6 bytes the secret covers bits 8 to 55, so first is 2, last is 8, and 7
    // characters remain.
    const qsizetype first = (firstBit + 5) / 6;
    const qsizetype last = (endBit - 6) / 6;
    return encoded.mid(first, last - first + 1);
}

} // namespace

SecretScan::SecretScan(const QList<std::pair<QString, QByteArray>> &secrets) {
    for (const auto &[name, value] : secrets) {
        m_forms.append({name, QStringLiteral("raw or percent-encoded"), QRegularExpression(percentPattern(value))});
        const struct {
            const char *form;
            QByteArray::Base64Options alphabet;
        } alphabets[] = {{"base64", QByteArray::Base64Encoding}, {"base64url", QByteArray::Base64UrlEncoding}};
        for (const auto &a : alphabets) {
            // Base64 works in groups of 3 bytes, so a shift of 3 would repeat shift 0. Each secret
            // gets seven patterns: one raw and three for each alphabet.
            for (int shift = 0; shift < 3; ++shift) {
                const QString core = QString::fromLatin1(base64Core(value, shift, a.alphabet));
                m_forms.append({name, QString::fromLatin1(a.form),
                                QRegularExpression(QRegularExpression::escape(core))});
            }
        }
    }
}

QList<SecretScan::Hit> SecretScan::bytes(const QByteArray &data, const QString &where) const {
    QList<Hit> hits;
    // Latin-1 maps each byte to one character, so binary data survives and match positions are
    // byte offsets.
    const QString text = QString::fromLatin1(data);
    for (const Form &form : m_forms) {
        // Only the first match of each form is reported. A core without the characters that differ
        // between the alphabets can hit under both names.
        const QRegularExpressionMatch match = form.pattern.match(text);
        if (match.hasMatch())
            hits.append({where, form.secret, form.form, match.capturedStart()});
    }
    return hits;
}

QList<SecretScan::Hit> SecretScan::folder(const QString &path) const {
    QList<Hit> hits;
    // Reset on each call; a folder without readable files leaves 0, which tells a caller that
    // nothing was searched.
    m_filesRead = 0;
    const QDir root(path);
    QDirIterator it(path, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // A socket or a pipe (the running copy's hand-over socket) holds no
        // bytes to read.
        if (!it.fileInfo().isFile())
            continue;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            // A file that cannot be opened is reported as a hit, so it cannot pass unnoticed, but
            // it is not counted as read.
            hits.append({root.relativeFilePath(file), QStringLiteral("(unreadable file)"), f.errorString(), 0});
            continue;
        }
        ++m_filesRead;
        hits += bytes(f.readAll(), root.relativeFilePath(file));
    }
    return hits;
}

std::string SecretScan::describe(const QList<Hit> &hits) {
    QStringList lines;
    // Prints the secret's name and place, not its value.
    for (const Hit &hit : hits)
        lines.append(QStringLiteral("%1 in %2 (%3) at %4").arg(hit.secret, hit.where, hit.form).arg(hit.offset));
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace morvet::test
