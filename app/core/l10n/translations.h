#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <memory>
#include <utility>

namespace morvet {

// Named parameters of a lookup, applied in this order: each "{name}" in the
// text is replaced by its value.
using TrParams = QList<std::pair<QString, QString>>;

// The texts of one language: a flat table from dotted keys ("nav.home") to
// texts, with English as the fallback of every other language. Immutable.
class Translations {
public:
    // The built-in languages, in their fixed order.
    static const QStringList &builtInCodes();

    Translations() = default;
    Translations(QString code, QHash<QString, QString> table,
                 std::shared_ptr<const Translations> fallback = nullptr);

    const QString &code() const { return m_code; }
    const QHash<QString, QString> &table() const { return m_table; }
    const Translations *fallback() const { return m_fallback.get(); }

    // The text of key: this table, then the fallback, then the key itself;
    // every "{name}" of params replaced by its value, in the order given.
    QString t(const QString &key, const TrParams &params = {}) const;

    // The text of an entry that holds a count. Such an entry gives one text
    // per plural form its language needs ("key.one", "key.few", ...,
    // "key.other"); the form of count is taken, else "key.other", else a
    // single text under "key" itself (a table that gives one form), and the
    // fallback is asked the same way by its own language's forms.
    QString plural(const QString &key, qint64 count, const TrParams &params = {}) const;

    // The plural form of a whole count in a language, by the usual plural
    // categories: "zero", "one", "two", "few", "many" or "other". A
    // language without rules here, and Turkish, have only "other".
    static QString pluralCategory(const QString &code, qint64 count);
    // The forms a language's whole counts take, in the order above.
    static QStringList pluralCategories(const QString &code);
    // Whether a language is written from right to left (Arabic).
    static bool isRightToLeft(const QString &code);

    // The table of code with its English fallback (none for "en"). Never
    // fails: a missing or broken file gives an empty table.
    static QCoro::Task<Translations> load(QString code);

    // The built-in codes plus "<code>.json" files of the user folder, without
    // duplicates, sorted. Never fails.
    static QCoro::Task<QStringList> availableCodes();

    // Creates the user folder when it is missing, writes the built-in files
    // of this version into its examples/ folder (never read from there), and
    // writes the README when it is missing or still an earlier version's.
    // Returns the folder. Throws AppError when the folders or the README
    // cannot be made.
    static QCoro::Task<QString> ensureUserDir();

    // "<documents>/<slug>/locales": "<code>.json" files there override the
    // built-in texts key by key, except a copy of a built-in file that Morvet
    // wrote (TranslationCopies).
    static QString userDir();
    // "<documents>/<slug>/locales/examples"
    static QString examplesDir();

    // The README of the user folder for an application name.
    static QString readmeText(const QString &appName);

    // Helpers of the loader, exposed for tests.
    static void deepMerge(QJsonObject &base, const QJsonObject &user);
    static QHash<QString, QString> flatten(const QJsonObject &object);
    // Builds the merged flat table of one code from the built-in asset and
    // the user folder, blocking (runs on a worker thread).
    static QHash<QString, QString> readFlatTable(const QString &code, const QString &userDir);

    // Where the built-in "<code>.json" files are read from (":/assets/locales"
    // unless a test points it elsewhere; empty restores the default).
    static void setAssetDirForTesting(const QString &dir);
    static QString assetDir();

private:
    const QString *find(const QString &key) const;
    const QString *findPlural(const QString &key, qint64 count) const;

    QString m_code = QStringLiteral("en");
    QHash<QString, QString> m_table;
    std::shared_ptr<const Translations> m_fallback;
};

} // namespace morvet
