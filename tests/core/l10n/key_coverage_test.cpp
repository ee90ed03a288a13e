// Every translation key the code uses is in en.json, and every built-in
// language has every key of en.json.
#include "core/l10n/translations.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

using morvet::Translations;

namespace {

QHash<QString, QString> builtIn(const QString &code) {
    QFile file(QStringLiteral(MORVET_SOURCE_DIR "/assets/locales/") + code + QStringLiteral(".json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << code.toStdString();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << code.toStdString();
    return Translations::flatten(doc.object());
}

// Keys in the code: tr("key"), Tr.tr("key", ...), trKey("key"), also with
// QStringLiteral or u"" around the literal.
QMap<QString, QString> keysUsedInCode() {
    static const QRegularExpression use(
        QStringLiteral(R"re(\b(?:tr|trKey)\(\s*(?:QStringLiteral\(\s*|u)?"([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)+)")re"));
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
    for (auto it = used.begin(); it != used.end(); ++it)
        EXPECT_TRUE(english.contains(it.key())) << it.key().toStdString() << " (used in " << it.value().toStdString() << ")";
}

TEST(TranslationKeys, EveryBuiltInLanguageHasEveryEnglishKey) {
    const QHash<QString, QString> english = builtIn(QStringLiteral("en"));
    for (const QString &code : Translations::builtInCodes()) {
        const QHash<QString, QString> table = builtIn(code);
        for (auto it = english.begin(); it != english.end(); ++it) {
            EXPECT_TRUE(table.contains(it.key())) << code.toStdString() << " lacks " << it.key().toStdString();
            EXPECT_FALSE(table.value(it.key()).trimmed().isEmpty()) << code.toStdString() << " " << it.key().toStdString();
        }
        for (auto it = table.begin(); it != table.end(); ++it)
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
        for (auto it = english.begin(); it != english.end(); ++it)
            EXPECT_EQ(placeholders(table.value(it.key())), placeholders(it.value()))
                << code.toStdString() << " " << it.key().toStdString();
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
        {"watchlists.itemCountOne", "pt"},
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
