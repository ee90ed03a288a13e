/*
 * Turns a stream address and a title into a file name for a folder. The address gives the
 * extension and the title the base, each with a fallback, and the search for a free name joins
 * them. Nothing is created or reserved here, so a name found free can be taken before the caller
 * uses it.
 */
#include "features/player/capture/download_names.h"

#include "core/utils/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

namespace morvet {

namespace {

// A reserved character or a control character other than white space
// (which becomes a space).
bool isReplaced(QChar c) {
    return isReservedInFileName(c) || (c.category() == QChar::Other_Control && !c.isSpace());
}

QString withoutLeadingDots(QString text) {
    qsizetype begin = 0;
    while (begin < text.size() && text.at(begin) == QLatin1Char('.'))
        ++begin;
    return text.mid(begin);
}

} // namespace

QString extensionFromUrl(const QString &url) {
    const QString fallback = QStringLiteral("mp4");
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return fallback;
    // path() leaves out the query and fragment: "/a/film.MKV?t=1.2" ends as "mkv".
    const QString path = parsed.path();
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == segment.size() - 1)
        return fallback;
    const QString extension = segment.mid(dot + 1).toLower();
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,4}$"));
    return plain.match(extension).hasMatch() ? extension : fallback;
}

QString sanitize(const QString &title, const QString &slug) {
    QString name = withoutBidiControls(title);
    for (QChar &c : name) {
        if (isReplaced(c))
            c = QLatin1Char('_');
    }
    static const QRegularExpression spaceRuns(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    name.replace(spaceRuns, QStringLiteral(" "));
    // Trimmed again because dots can hide a space: ".. name" becomes " name", then "name".
    name = withoutLeadingDots(name.trimmed()).trimmed();
    // Cutting may leave a space at the end: trimmed again.
    name = cutToUtf8(name, kMaxBaseNameBytes).trimmed();
    return name.isEmpty() ? slug : name;
}

bool isDirectlyInside(const QString &path, const QString &folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // The parent is resolved instead of path, since canonicalFilePath() is empty for an entry that
    // does not exist. The folder must not resolve to empty, or two missing folders would compare
    // equal.
    const QString canonicalParent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    return !canonicalFolder.isEmpty() && canonicalParent == canonicalFolder &&
           QFileInfo(path).fileName() != QLatin1String("..") && QFileInfo(path).fileName() != QLatin1String(".");
}

QString firstFreeName(const QString &folder, const QString &base, const QString &extension) {
    const QDir dir(folder);
    const auto taken = [&dir](const QString &name) {
        return QFileInfo::exists(dir.filePath(name)) || QFileInfo::exists(dir.filePath(name + QStringLiteral(".part")));
    };
    QString name = base + QLatin1Char('.') + extension;
    // With "a.mp4" and "a (1).mp4.part" present, the result is "a (2).mp4".
    for (int n = 1; taken(name); ++n)
        name = base + QStringLiteral(" (") + QString::number(n) + QStringLiteral(").") + extension;
    return dir.filePath(name);
}

} // namespace morvet
