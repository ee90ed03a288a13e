/*
 * Turns the resource config.json into the process-wide name and slug. load() reads the bytes,
 * fromJson() picks the "appName" string, fromName() trims it and derives the slug, and
 * setInstance() stores the pair in one function-local static. A missing resource, broken JSON, a
 * value that is no string and a blank name all end in the default name.
 */
#include "core/config/app_config.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>

namespace morvet {

namespace {

QMutex g_mutex;
AppConfig &current() {
    static AppConfig config{AppConfig::kDefaultName, AppConfig::kDefaultSlug};
    return config;
}

} // namespace

const AppConfig &AppConfig::instance() {
    // Written once at start-up before any other thread runs; read everywhere.
    return current();
}

void AppConfig::setInstance(const AppConfig &config) {
    QMutexLocker lock(&g_mutex);
    current() = config;
}

QString AppConfig::slugOf(const QString &name) {
    const QString lower = name.toLower();
    QString slug;
    slug.reserve(lower.size());
    // True while the last character written is a "_", so "My TV++ 2!" becomes "my_tv_2_" here and
    // "my_tv_2" once the ends are cut. Accented letters count as outside too: "Café" gives "caf".
    bool inRun = false;
    for (const QChar c : lower) {
        const bool keep = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                          (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (keep) {
            slug.append(c);
            inRun = false;
        } else if (!inRun) {
            slug.append(QLatin1Char('_'));
            inRun = true;
        }
    }
    qsizetype start = 0;
    qsizetype end = slug.size();
    while (start < end && slug.at(start) == QLatin1Char('_'))
        ++start;
    while (end > start && slug.at(end - 1) == QLatin1Char('_'))
        --end;
    slug = slug.mid(start, end - start);
    return slug.isEmpty() ? kDefaultSlug : slug;
}

AppConfig AppConfig::fromName(const QString &name) {
    QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        trimmed = kDefaultName;
    return AppConfig{trimmed, slugOf(trimmed)};
}

AppConfig AppConfig::fromJson(const QByteArray &json) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error == QJsonParseError::NoError && doc.isObject()) {
        const QJsonValue name = doc.object().value(QStringLiteral("appName"));
        if (name.isString())
            return fromName(name.toString());
    }
    return fromName(kDefaultName);
}

void AppConfig::load() {
    QFile file(QStringLiteral(":/assets/config.json"));
    QByteArray json;
    // When the resource cannot be opened, json stays empty, which fails to parse and so gives the
    // default name.
    if (file.open(QIODevice::ReadOnly))
        json = file.readAll();
    setInstance(fromJson(json));
}

} // namespace morvet
