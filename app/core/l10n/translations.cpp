/*
 * Builds the interface text tables and answers look-ups in them. Loading a language parses its
 * built-in JSON, merges the user's file over it, flattens the nested objects into dotted keys and
 * pairs the result with an English table that is asked when a key is missing. The blocking file
 * work sits in plain functions, which the coroutines near the end run on QtConcurrent workers
 * after fetching the user folder on the calling thread. The same code fills that folder with
 * examples and a README and lists the languages found there. The one piece of mutable shared state
 * is the asset folder override, kept under a mutex.
 */
#include "core/l10n/translations.h"

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/l10n/translation_copies.h"
#include "core/utils/app_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>

#include <algorithm>

namespace morvet {

namespace {

// Needed because readFlatTable() calls assetDir() on a worker thread, while the override is set
// from elsewhere.
QMutex g_assetMutex;
QString g_assetDirOverride;

const QString kDefaultAssetDir = QStringLiteral(":/assets/locales");

// Broken JSON and a valid document whose top level is an array both give nullopt, so callers only
// have to handle "no object".
std::optional<QJsonObject> objectOf(const QByteArray &bytes) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<QJsonObject> readObject(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return objectOf(file.readAll());
}

// The user's file of code, unless it is a copy that Morvet wrote: such a
// copy holds no text of the user's, only the built-in texts of its day.
std::optional<QJsonObject> readUserObject(const QString &code, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Read once, so that the copy check and the parser see the same bytes.
    const QByteArray bytes = file.readAll();
    // The check covers the whole file: after one edited text the hash no longer matches, and then
    // every key in the file overrides, not only the edited one.
    if (TranslationCopies::isCopy(code, bytes))
        return std::nullopt;
    return objectOf(bytes);
}

// Tables hold only text, so a number or boolean in a file is turned into the text it would show.
QString textOf(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // The shortest digits that read back as the same double: 0.1 stays "0.1" instead of
        // gaining a tail of digits.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Array:
        // An array becomes one entry holding its compact JSON, such as ["a","b"]; its items get no
        // keys of their own.
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

// Walks the tree depth first: {"nav":{"home":"Home"}} gives "nav.home" -> "Home", and an empty
// object gives nothing. A key literally spelled "nav.home" lands on the same entry, and the one
// visited later wins.
void flattenInto(const QJsonObject &object, const QString &prefix, QHash<QString, QString> &out) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = prefix.isEmpty() ? it.key() : prefix + QLatin1Char('.') + it.key();
        const QJsonValue value = it.value();
        // A null adds no entry, so the look-up moves on to the fallback. A user's null therefore
        // hides the built-in text of that language and lets the English one show.
        if (value.isObject())
            flattenInto(value.toObject(), key, out);
        else if (!value.isNull() && !value.isUndefined())
            out.insert(key, textOf(value));
    }
}

// QSaveFile writes to a temporary file and puts it in place only on commit(), so a failure leaves
// the previous file as it was.
void writeWhole(const QString &path, const QByteArray &bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw AppError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
    // A short write skips commit(), and the destructor then discards the temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw AppError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()));
}

// The README that versions up to 0.1 wrote, when every built-in file was
// copied into the folder itself.
QString earlierReadmeText(const QString &appName) {
    // Compared byte for byte with the file on disk. Changing one character here would make an
    // untouched old README look edited, and it would never be replaced.
    return appName + QStringLiteral(" dil dosyaları / ") + appName + QStringLiteral(" locale files\n\n") +
           QStringLiteral("Bu klasördeki <kod>.json dosyalarını düzenleyerek arayüz metinlerini\n"
                          "özelleştirebilirsin. Yeni bir dil eklemek için bir mevcut dosyayı\n"
                          "kopyala (örn. tr.json -> de.json) ve değerleri çevir. Uygulamayı\n"
                          "yeniden başlattıktan sonra Ayarlar -> Dil menüsünde görünür.\n"
                          "\n"
                          "Edit any <code>.json file here to override UI text. To add a new\n"
                          "language, copy an existing file (e.g. tr.json -> de.json), translate\n"
                          "the values, and pick it from Settings -> Language after a restart.\n");
}

// Writes bytes to path unless it already holds them.
void writeUnlessSame(const QString &path, const QByteArray &bytes) {
    // A file that cannot be opened counts as different and goes on to the write.
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == bytes)
        return;
    writeWhole(path, bytes);
}

void ensureUserDirBlocking(const QString &dir, const QString &appName, const QString &assetDir) {
    const QString examples = QDir(dir).filePath(QStringLiteral("examples"));
    // mkpath() also creates the parents, so this makes the user folder itself, which the README
    // below needs. It succeeds when the folders already exist.
    if (!QDir().mkpath(examples))
        throw AppError(QStringLiteral("cannot create %1").arg(examples));
    // The built-in files go into examples/ as they are in this version, and
    // are never read from there: a copy that the loader read would hide
    // every text that a later version changes or adds.
    for (const QString &code : Translations::builtInCodes()) {
        QFile asset(QDir(assetDir).filePath(code + QStringLiteral(".json")));
        if (!asset.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = asset.readAll();
        // The record comes before the file: a stop between the two leaves a record without its
        // copy, not a copy that nothing recognises.
        try {
            // Kept so that a later version knows this copy for what it is,
            // wherever the user puts it; a record that cannot be written
            // costs only that, and is tried again at the next start.
            TranslationCopies::remember(code, bytes);
            writeUnlessSame(QDir(examples).filePath(code + QStringLiteral(".json")), bytes);
        } catch (const AppError &) {
            // One language that cannot be copied does not stop the others.
        }
    }
    // The README is written when missing, and rewritten while it is still
    // the one an earlier version wrote; one the user edited stays.
    const QString readme = QDir(dir).filePath(QStringLiteral("README.txt"));
    bool write = !QFileInfo::exists(readme);
    if (!write) {
        QFile existing(readme);
        // A README that exists but cannot be read leaves this false, so it is treated like an
        // edited one and kept.
        write = existing.open(QIODevice::ReadOnly) && existing.readAll() == earlierReadmeText(appName).toUtf8();
    }
    if (write)
        writeWhole(readme, Translations::readmeText(appName).toUtf8());
}

QStringList availableBlocking(const QString &dir) {
    QStringList codes = Translations::builtInCodes();
    // Not recursive, so the files in examples/ add no codes. A folder that does not exist gives an
    // empty list, which leaves the built-in codes.
    const QFileInfoList entries =
        QDir(dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &entry : entries) {
        const QString name = entry.fileName();
        // The suffix has 5 characters: "de.json" gives "de", while a file named just ".json" would
        // give an empty code and is left out. The content is not looked at, so a broken file is
        // listed too.
        if (name.endsWith(QStringLiteral(".json"), Qt::CaseSensitive) && name.size() > 5)
            codes.append(name.chopped(5));
    }
    std::sort(codes.begin(), codes.end()); // QString's operator< is code-unit order
    // unique() drops only neighbouring duplicates, so it relies on the sort above: the built-in
    // "tr" and a user's tr.json become one entry.
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

} // namespace

const QStringList &Translations::builtInCodes() {
    static const QStringList codes = {QStringLiteral("en"), QStringLiteral("tr"), QStringLiteral("de"),
                                      QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("pt"),
                                      QStringLiteral("it"), QStringLiteral("nl"), QStringLiteral("ar")};
    return codes;
}

// A null fallback means that a missing key is shown as the key itself.
Translations::Translations(QString code, QHash<QString, QString> table,
                           std::shared_ptr<const Translations> fallback)
    : m_code(std::move(code)), m_table(std::move(table)), m_fallback(std::move(fallback)) {}

namespace {

// The parameters run one after another over the whole text, so a value may itself be filled by a
// later one: "{a}" with a = "{b}" and then b = "x" gives "x". A placeholder without a parameter
// stays as written.
QString filled(QString text, const TrParams &params) {
    for (const auto &[name, value] : params)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}

// "pt_BR" -> "pt"
QStringView languageOf(const QString &code) {
    qsizetype cut = 0;
    while (cut < code.size() && code.at(cut) != QLatin1Char('_') && code.at(cut) != QLatin1Char('-'))
        ++cut;
    // The view points into code's own characters, so it must not outlive that string.
    return QStringView(code).left(cut);
}

} // namespace

// The pointer leads into m_table and is valid as long as this object. Null means that the key is
// missing; an empty text counts as found and keeps the fallback from being asked.
const QString *Translations::find(const QString &key) const {
    const auto it = m_table.constFind(key);
    return it == m_table.constEnd() ? nullptr : &*it;
}

// For "files" and a count of 5 in Arabic this tries "files.few", "files.other" and then "files".
// Only when all three are missing does plural() ask the English table, whose own rules look for
// "files.other".
const QString *Translations::findPlural(const QString &key, qint64 count) const {
    const QString prefix = key + QLatin1Char('.');
    if (const QString *form = find(prefix + pluralCategory(m_code, count)))
        return form;
    if (const QString *other = find(prefix + QStringLiteral("other")))
        return other;
    return find(key);
}

QString Translations::t(const QString &key, const TrParams &params) const {
    const QString *text = find(key);
    // Asked through find() rather than t(), so only one step of fallback is taken and a miss still
    // ends at the key the caller passed.
    if (!text && m_fallback)
        text = m_fallback->find(key);
    return filled(text ? *text : key, params);
}

// The count only picks the form; a number that should appear in the text must also be given in
// params.
QString Translations::plural(const QString &key, qint64 count, const TrParams &params) const {
    const QString *text = findPlural(key, count);
    if (!text && m_fallback)
        text = m_fallback->findPlural(key, count);
    return filled(text ? *text : key, params);
}

QString Translations::pluralCategory(const QString &code, qint64 count) {
    const QStringView language = languageOf(code);
    // A negative count takes the form of its magnitude: -3 is treated like 3.
    const qint64 n = count < 0 ? -count : count;
    const qint64 n10 = n % 10;
    const qint64 n100 = n % 100;
    if (language == u"ar") {
        if (n == 0)
            return QStringLiteral("zero");
        if (n == 1)
            return QStringLiteral("one");
        if (n == 2)
            return QStringLiteral("two");
        // The last two digits decide from here on: 103 is "few", 111 is "many", and 100 to 102
        // fall through to "other", since zero, one and two above match only the exact counts.
        if (n100 >= 3 && n100 <= 10)
            return QStringLiteral("few");
        if (n100 >= 11)
            return QStringLiteral("many");
        return QStringLiteral("other");
    }
    if (language == u"ru" || language == u"uk" || language == u"be") {
        // The teens are the exception in both tests: 21 is "one" but 11 is "many", and 22 is "few"
        // but 12 is "many". Zero is "many" as well.
        if (n10 == 1 && n100 != 11)
            return QStringLiteral("one");
        if (n10 >= 2 && n10 <= 4 && (n100 < 12 || n100 > 14))
            return QStringLiteral("few");
        return QStringLiteral("many");
    }
    // Zero and one alike.
    if (language == u"fr" || language == u"pt")
        return n <= 1 ? QStringLiteral("one") : QStringLiteral("other");
    static const QStringList oneAndOther = {QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("es"),
                                            QStringLiteral("it"), QStringLiteral("nl"), QStringLiteral("sv"),
                                            QStringLiteral("da"), QStringLiteral("nb"), QStringLiteral("fi"),
                                            QStringLiteral("el"), QStringLiteral("hu"), QStringLiteral("bg")};
    // Zero takes "other" in these languages. The match is on the language part alone, so "en_US"
    // is found as "en".
    if (oneAndOther.contains(language))
        return n == 1 ? QStringLiteral("one") : QStringLiteral("other");
    // Turkish and every code not named above end here.
    return QStringLiteral("other");
}

bool Translations::isRightToLeft(const QString &code) {
    const QLocale locale(code);
    // QLocale turns a name it does not know into the C locale, which counts as left to right here.
    return locale.language() != QLocale::C && locale.textDirection() == Qt::RightToLeft;
}

QStringList Translations::pluralCategories(const QString &code) {
    static const QStringList all = {QStringLiteral("zero"), QStringLiteral("one"), QStringLiteral("two"),
                                    QStringLiteral("few"),  QStringLiteral("many"), QStringLiteral("other")};
    // Every form appears among the first two hundred counts.
    QSet<QString> seen;
    // Probing pluralCategory() keeps this list in step with its rules. Those look only at small
    // exact values and the last two digits, so 200 counts cover them; the first Arabic "other" is
    // 100. A rule that depends on larger numbers would need a wider range.
    for (qint64 n = 0; n < 200; ++n)
        seen.insert(pluralCategory(code, n));
    // Russian's whole counts never take "other", but a table gives it for
    // whatever has no form of its own.
    seen.insert(QStringLiteral("other"));
    QStringList out;
    // QSet has no order, so the result is picked by walking the fixed list: English gives "one",
    // "other".
    for (const QString &c : all) {
        if (seen.contains(c))
            out.append(c);
    }
    return out;
}

// Changes base in place. Only two objects are merged key by key; in any other pairing the user's
// value replaces the whole built-in one, so a plain text given for "nav" drops every text below
// "nav". Keys the user leaves out stay.
void Translations::deepMerge(QJsonObject &base, const QJsonObject &user) {
    for (auto it = user.begin(); it != user.end(); ++it) {
        const QJsonValue baseValue = base.value(it.key());
        if (it.value().isObject() && baseValue.isObject()) {
            // toObject() gives a separate object, so the merged result has to be inserted back
            // into base.
            QJsonObject merged = baseValue.toObject();
            deepMerge(merged, it.value().toObject());
            base.insert(it.key(), merged);
        } else {
            base.insert(it.key(), it.value());
        }
    }
}

QHash<QString, QString> Translations::flatten(const QJsonObject &object) {
    QHash<QString, QString> out;
    flattenInto(object, QString(), out);
    return out;
}

QHash<QString, QString> Translations::readFlatTable(const QString &code, const QString &userDir) {
    // A missing built-in file starts from an empty object, so a language that exists only in the
    // user's folder still loads.
    QJsonObject merged = readObject(QDir(assetDir()).filePath(code + QStringLiteral(".json"))).value_or(QJsonObject());
    if (!userDir.isEmpty()) {
        if (auto user = readUserObject(code, QDir(userDir).filePath(code + QStringLiteral(".json"))))
            deepMerge(merged, *user);
    }
    // Flattened after the merge: two flat tables laid over each other would keep "nav.home" even
    // where the user replaced "nav" as a whole.
    return flatten(merged);
}

QString Translations::userDir() {
    return QDir(AppPaths::documentsSlugDir()).filePath(QStringLiteral("locales"));
}

QString Translations::examplesDir() { return QDir(userDir()).filePath(QStringLiteral("examples")); }

QString Translations::readmeText(const QString &appName) {
    // ensureUserDirBlocking() replaces only a missing README or one equal to earlierReadmeText().
    // A new wording here reaches folders that hold the present one only if that check learns the
    // present wording too.
    return appName + QStringLiteral(" dil dosyaları / ") + appName + QStringLiteral(" locale files\n\n") +
           QStringLiteral("Arayüz metinlerinden birini değiştirmek için examples klasöründeki\n"
                          "<kod>.json dosyasını bu klasöre kopyala, içinde yalnızca değiştirmek\n"
                          "istediğin anahtarları bırak ve değerlerini düzenle. Geri kalan metinler\n"
                          "uygulamanın kendi çevirilerinden gelir ve yeni sürümlerle güncel kalır.\n"
                          "Yeni bir dil eklemek için bir örneği yeni bir adla kopyala (örn.\n"
                          "examples/tr.json -> xx.json) ve değerleri çevir; uygulamayı yeniden\n"
                          "başlattıktan sonra Ayarlar -> Dil menüsünde görünür. examples klasörü\n"
                          "her başlangıçta yeniden yazılır ve okunmaz; bu klasörde önceki bir\n"
                          "sürümün değiştirmeden bıraktığı bir kopya da okunmaz.\n"
                          "\n"
                          "To change an interface text, copy <code>.json from the examples folder\n"
                          "into this folder, keep in it only the keys you want to change and edit\n"
                          "their values. Every other text comes from the application's own\n"
                          "translations and stays up to date with new versions. To add a\n"
                          "language, copy an example under a new name (e.g. examples/tr.json ->\n"
                          "xx.json) and translate the values; it shows in Settings -> Language\n"
                          "after a restart. The examples folder is rewritten at every start and\n"
                          "never read; a copy in this folder that an earlier version left\n"
                          "unchanged is not read either.\n");
}

QCoro::Task<Translations> Translations::load(QString code) {
    const QString dir = userDir();
    // The future is a named local: GCC 12 mishandles lambdas that are
    // temporaries inside a co_await expression.
    auto reading = QtConcurrent::run([code, dir] {
        std::pair<QHash<QString, QString>, QHash<QString, QString>> out;
        out.first = readFlatTable(code, dir);
        // English needs no fallback, so its file is not read twice. For other codes the English
        // table also passes through the user folder, so overrides in en.json show in fallback
        // texts too.
        if (code != QStringLiteral("en"))
            out.second = readFlatTable(QStringLiteral("en"), dir);
        return out;
    });
    auto tables = co_await reading;
    std::shared_ptr<const Translations> fallback;
    if (code != QStringLiteral("en"))
        fallback = std::make_shared<const Translations>(QStringLiteral("en"), std::move(tables.second));
    co_return Translations(code, std::move(tables.first), std::move(fallback));
}

QCoro::Task<QStringList> Translations::availableCodes() {
    const QString dir = userDir();
    auto listing = QtConcurrent::run([dir] { return availableBlocking(dir); });
    co_return co_await listing;
}

QCoro::Task<QString> Translations::ensureUserDir() {
    // These values are fetched before the worker starts and captured by copy, so it does not touch
    // AppConfig.
    const QString dir = userDir();
    const QString appName = AppConfig::instance().appName;
    const QString assets = assetDir();
    // Only QException subclasses cross QtConcurrent, so the worker hands back
    // its error text and the failure is raised here.
    auto making = QtConcurrent::run([dir, appName, assets] {
        try {
            ensureUserDirBlocking(dir, appName, assets);
            // An empty text stands for success, which holds because each AppError that leaves
            // ensureUserDirBlocking() carries a message.
            return QString();
        } catch (const AppError &e) {
            return e.message();
        }
    });
    const QString error = co_await making;
    if (!error.isEmpty())
        throw AppError(error);
    co_return dir;
}

void Translations::setAssetDirForTesting(const QString &dir) {
    QMutexLocker lock(&g_assetMutex);
    g_assetDirOverride = dir;
}

QString Translations::assetDir() {
    QMutexLocker lock(&g_assetMutex);
    // Returns a copy made under the lock, so a later change of the override does not affect a
    // caller that already has its path.
    return g_assetDirOverride.isEmpty() ? kDefaultAssetDir : g_assetDirOverride;
}

} // namespace morvet
