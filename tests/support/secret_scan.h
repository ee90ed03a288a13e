#pragma once

// Looks for secrets (panel passwords, API keys) in files and texts, in the
// forms they could be written in: as they are, percent-encoded (every
// reserved character either as it is or as %XX, in upper or lower case hex,
// a space also as "+"), and base64 (standard and URL-safe alphabets, at each
// of the three positions a text can take inside a longer encoded run).
//
//   SecretScan scan({{"panel password", "P@ss#1"}, {"TMDB key", key}});
//   const QList<SecretScan::Hit> hits = scan.folder(home);
//   EXPECT_TRUE(hits.isEmpty()) << SecretScan::describe(hits);

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <string>
#include <utility>

namespace morvet::test {

class SecretScan {
public:
    struct Hit {
        QString where;  // the file (relative to the folder scanned) or the text's label
        QString secret; // the secret's name
        QString form;   // "raw or percent-encoded", "base64", "base64url"
        qsizetype offset = 0;
    };

    // Each secret as (name, value); values should be distinctive, so that a
    // hit cannot happen by chance.
    explicit SecretScan(const QList<std::pair<QString, QByteArray>> &secrets);

    QList<Hit> bytes(const QByteArray &data, const QString &where) const;
    // Every plain file under the folder, recursively, hidden ones included
    // (sockets and pipes hold no bytes and are passed over).
    QList<Hit> folder(const QString &path) const;
    // The number of files folder() read last.
    int filesRead() const { return m_filesRead; }

    static std::string describe(const QList<Hit> &hits);

private:
    struct Form {
        QString secret;
        QString form;
        QRegularExpression pattern; // over the data read as Latin-1
    };
    QList<Form> m_forms;
    mutable int m_filesRead = 0;
};

} // namespace morvet::test
