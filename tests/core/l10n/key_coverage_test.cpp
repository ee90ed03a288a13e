// Every translation key the code uses is in en.json, and every built-in
// language has every key of en.json.
#include "core/l10n/translations.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>

using morvet::Translations;

namespace {

const QStringList kForms = {"zero", "one", "two", "few", "many", "other"};

QHash<QString, QString> builtIn(const QString &code) {
    QFile file(QStringLiteral(MORVET_SOURCE_DIR "/assets/locales/") + code + QStringLiteral(".json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << code.toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << code.toStdString();
    return Translations::flatten(doc.object());
}

// An entry that holds a count is an object whose members are plural forms,
// "other" among them ("watchlists.itemCount": {"one": ..., "other": ...}).
// The entries of a table, each with its forms ("" for a single text).
void collectEntries(const QJsonObject &object, const QString &prefix, QHash<QString, QSet<QString>> &out) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        if (!it.value().isObject()) {
            out[key].insert(QString());
            continue;
        }
        const QJsonObject inner = it.value().toObject();
        const QStringList names = inner.keys();
        const bool forms = inner.contains(QStringLiteral("other")) &&
                           std::all_of(names.begin(), names.end(), [](const QString &n) { return kForms.contains(n); });
        if (forms)
            out[key] = QSet<QString>(names.begin(), names.end());
        else
            collectEntries(inner, key, out);
    }
}

QHash<QString, QSet<QString>> entries(const QString &code) {
    QFile file(QStringLiteral(MORVET_SOURCE_DIR "/assets/locales/") + code + QStringLiteral(".json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << code.toStdString();
    QHash<QString, QSet<QString>> out;
    collectEntries(QJsonDocument::fromJson(file.readAll()).object(), QString(), out);
    return out;
}

// The entry a flat key belongs to: "x.one" of an entry with forms is "x".
QString entryOf(const QString &key, const QHash<QString, QSet<QString>> &entries) {
    const qsizetype dot = key.lastIndexOf(QLatin1Char('.'));
    if (dot > 0 && !entries.contains(key) && entries.value(key.left(dot)).contains(key.mid(dot + 1)))
        return key.left(dot);
    return key;
}

// Keys in the code: tr("key"), Tr.tr("key", ...), trKey("key"), and the
// counted trCount("key", n) and Tr.plural("key", n), also with
// QStringLiteral or u"" around the literal.
QMap<QString, QString> keysUsedInCode() {
    static const QRegularExpression use(QStringLiteral(
        R"re(\b(?:tr|trKey|trCount|plural)\(\s*(?:QStringLiteral\(\s*|u)?"([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)+)")re"));
    QMap<QString, QString> found; // key -> first file that uses it
    QDirIterator it(QStringLiteral(MORVET_SOURCE_DIR "/app"), {"*.cpp", "*.h", "*.qml"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = use.globalMatch(text); match.hasNext();) {
            const QString key = match.next().captured(1);
            if (!found.contains(key))
                found.insert(key, path.mid(QStringLiteral(MORVET_SOURCE_DIR).size() + 1));
        }
    }
    return found;
}

} // namespace

TEST(TranslationKeys, EveryKeyTheCodeUsesIsInEnglish) {
    const QHash<QString, QString> english = builtIn(QStringLiteral("en"));
    const QMap<QString, QString> used = keysUsedInCode();
    EXPECT_TRUE(used.contains(QStringLiteral("nav.home"))); // the scan itself works
    const QHash<QString, QSet<QString>> englishEntries = entries(QStringLiteral("en"));
    static const QRegularExpression counted(QStringLiteral(R"re(\b(?:trCount|plural)\(\s*(?:QStringLiteral\(\s*|u)?"([^"]+)")re"));
    QSet<QString> countedKeys;
    QDirIterator files(QStringLiteral(MORVET_SOURCE_DIR "/app"), {"*.cpp", "*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (auto m = counted.globalMatch(QString::fromUtf8(file.readAll())); m.hasNext();)
            countedKeys.insert(m.next().captured(1));
    }
    for (auto it = used.begin(); it != used.end(); ++it) {
        // A counted lookup names an entry with forms, a plain one a text.
        const bool plural = countedKeys.contains(it.key());
        const QSet<QString> forms = englishEntries.value(it.key());
        EXPECT_TRUE(plural ? forms.contains(QStringLiteral("other")) : english.contains(it.key()))
            << it.key().toStdString() << " (used in " << it.value().toStdString() << ")";
    }
}

// Every entry English has, with the forms the language's counts take when
// it holds a count: Arabic all six, Turkish one; a language of one form
// gives the single text.
TEST(TranslationKeys, EveryBuiltInLanguageHasEveryEnglishKey) {
    const QHash<QString, QSet<QString>> english = entries(QStringLiteral("en"));
    for (const QString &code : Translations::builtInCodes()) {
        const QHash<QString, QString> table = builtIn(code);
        const QHash<QString, QSet<QString>> own = entries(code);
        const QStringList needed = Translations::pluralCategories(code);
        for (auto it = english.begin(); it != english.end(); ++it) {
            EXPECT_TRUE(own.contains(it.key())) << code.toStdString() << " lacks " << it.key().toStdString();
            if (!it.value().contains(QStringLiteral("other")))
                continue;
            const QSet<QString> forms = own.value(it.key());
            const bool single = forms == QSet<QString>{QString()} && needed == QStringList{QStringLiteral("other")};
            EXPECT_TRUE(single || forms == QSet<QString>(needed.begin(), needed.end()))
                << code.toStdString() << " " << it.key().toStdString() << " gives the forms "
                << QStringList(forms.begin(), forms.end()).join(QLatin1Char(' ')).toStdString() << ", needs "
                << needed.join(QLatin1Char(' ')).toStdString();
        }
        for (auto it = table.begin(); it != table.end(); ++it)
            EXPECT_FALSE(it.value().trimmed().isEmpty()) << code.toStdString() << " " << it.key().toStdString();
        for (auto it = own.begin(); it != own.end(); ++it)
            EXPECT_TRUE(english.contains(it.key())) << code.toStdString() << " has a key English lacks: " << it.key().toStdString();
    }
}

TEST(TranslationKeys, ParametersMatchEnglish) {
    static const QRegularExpression placeholder(QStringLiteral(R"(\{[A-Za-z0-9_]+\})"));
    auto placeholders = [](const QString &text) {
        QSet<QString> out;
        for (auto m = placeholder.globalMatch(text); m.hasNext();)
            out.insert(m.next().captured(0));
        return out;
    };
    const QHash<QString, QString> english = builtIn(QStringLiteral("en"));
    for (const QString &code : Translations::builtInCodes()) {
        const QHash<QString, QString> table = builtIn(code);
        const QHash<QString, QSet<QString>> own = entries(code);
        for (auto it = table.begin(); it != table.end(); ++it) {
            const QString entry = entryOf(it.key(), own);
            if (entry == it.key()) {
                EXPECT_EQ(placeholders(it.value()), placeholders(english.value(entry, english.value(entry + ".other"))))
                    << code.toStdString() << " " << it.key().toStdString();
                continue;
            }
            // A form may leave the number out where its words say it
            // ("قبل دقيقتين", two minutes ago), but names no other value;
            // the form "other" has them all.
            const QSet<QString> all = placeholders(english.value(entry + ".other"));
            const QSet<QString> here = placeholders(it.value());
            EXPECT_TRUE(it.key().endsWith(".other") ? here == all : all.contains(here))
                << code.toStdString() << " " << it.key().toStdString();
        }
    }
}

// An entry that reads exactly like the English one is a word the language
// shares with English (listed here), or holds no word of four letters or
// more ("OK", "720p", "{m} min {s} s"); anything else was copied instead of
// translated.
TEST(TranslationKeys, NoLanguageCopiesAnEnglishEntry) {
    static const QHash<QString, QString> shared = {
        {"addSource.tabXtream", "tr de es fr pt it nl ar"}, // a product's name
        {"addSource.serverHint", "ar"},                     // example addresses
        {"addSource.streamHint", "ar"},
        {"common.collections", "fr"},
        {"common.details", "de nl"},
        {"vod.heroDetails", "de nl"},
        {"common.error", "es"},
        {"common.errorTitle", "es"},
        {"detail.cast", "it nl"},
        {"detail.genres", "de fr nl"},
        {"detail.trailers", "pt nl"},
        {"live.badge", "de nl"},
        {"nav.home", "it"},
        {"nav.series", "es nl"},
        {"search.filterSeries", "es nl"},
        {"person.genderOther", "tr"},
        {"player.audio", "de es fr it nl"},
        {"player.mono", "tr de es fr pt it nl"},
        {"player.stereo", "tr de it nl"},
        {"player.color", "es"},
        {"player.live", "de nl"},
        {"search.filterLive", "de nl"},
        {"player.screenshot", "it"},
        {"player.style", "fr"},
        {"player.weightNormal", "tr de es fr pt"},
        {"player.zoom", "de es fr pt it nl"},
        {"player.zoomMode.cinema", "pt it"},
        {"profile.build", "de it nl"},
        {"profile.formats", "fr"},
        {"profile.server", "de it nl"},
        {"search.programmesHeading", "fr"},
        {"settings.sourcesSection", "fr"},
        {"sources.title", "fr"},
        {"sources.defaultDirectName", "de it nl"},
        {"sources.name", "de"},
        {"watchlists.name", "de"},
        {"sources.password", "it"},
        {"watchlists.description", "fr"},
        {"watchlists.itemCount.one", "pt"},
        // Names of languages that other languages write the English way.
        {"language.bn", "fr"},
        {"language.ca", "fr"},
        {"language.eu", "fr"},
        {"language.fil", "de fr es pt"},
        {"language.hi", "de fr es it pt nl"},
        {"language.kk", "fr"},
        {"language.ml", "de fr it nl"},
        {"language.pa", "de it nl"},
        {"language.ta", "de es it nl"},
        {"language.te", "de es it pt nl"},
        {"language.th", "nl"},
        {"language.ur", "de es it pt nl"},
        {"language.yue", "it"},
    };
    static const QRegularExpression placeholder(QStringLiteral(R"(\{[A-Za-z0-9_]+\})"));
    static const QRegularExpression longWord(QStringLiteral(R"([^\W\d_]{4,})"));
    const QHash<QString, QString> english = builtIn(QStringLiteral("en"));
    for (const QString &code : Translations::builtInCodes()) {
        if (code == u"en")
            continue;
        const QHash<QString, QString> table = builtIn(code);
        for (auto it = english.begin(); it != english.end(); ++it) {
            if (table.value(it.key()) != it.value() || !longWord.match(QString(it.value()).remove(placeholder)).hasMatch())
                continue;
            EXPECT_TRUE(shared.value(it.key()).split(QLatin1Char(' ')).contains(code))
                << code.toStdString() << " copies the English " << it.key().toStdString() << ": "
                << it.value().toStdString();
        }
    }
}
