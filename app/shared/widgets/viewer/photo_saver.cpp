/*
 * Turns a gallery image's title, position and address into a folder and a file name, and fetches
 * the image into a target file. The naming functions share photoBaseName, so a titled folder and
 * the files in it carry the same cleaned title. downloadPhoto takes a finished target path, makes
 * its parent folder, holds the whole body in memory, checks it and only then has it written. Its
 * disk work runs on pool threads that hand back an error text, which the coroutine turns into
 * AppError.
 */
#include "shared/widgets/viewer/photo_saver.h"

#include "core/utils/app_error.h"
#include "core/utils/file_names.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>
#include <QtConcurrent>

#include <QCoroFuture>
#include <QCoroNetworkReply>

#include <memory>

namespace morvet {

namespace {

const QString kFallbackName = QStringLiteral("image");

// Writes the whole body, or nothing: a temporary beside the target, renamed
// over it once everything is on disk. Gives the failure, empty on success.
QString writeWhole(const QString &target, const QByteArray &body) {
    QSaveFile file(target);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write the image file: ") + file.errorString();
    // A full disk may take fewer bytes than asked, so the count is compared with the body's size
    // instead of only looking for -1.
    if (file.write(body) != body.size()) {
        file.cancelWriting();
        return QStringLiteral("cannot write the image file: ") + file.errorString();
    }
    if (!file.commit())
        return QStringLiteral("cannot write the image file: ") + file.errorString();
    return {};
}

QString makeFolder(const QString &folder) {
    return QDir().mkpath(folder) ? QString() : QStringLiteral("cannot create the photos folder");
}

} // namespace

QString photoBaseName(const QString &title) {
    QString name = withoutBidiControls(title).trimmed();
    if (name.isEmpty())
        return kFallbackName;
    // Tabs and line breaks are control characters too, but are left for the white space step
    // below: "a", tab, "b" becomes "a b", not "a_b".
    for (QChar &c : name) {
        if (isReservedInFileName(c) || (c.category() == QChar::Other_Control && !c.isSpace()))
            c = QLatin1Char('_');
    }
    static const QRegularExpression dotRuns(QStringLiteral("\\.{2,}"));
    static const QRegularExpression spaceRuns(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    // Dot runs are replaced before the ends are stripped, so a title of ".." becomes "_" and
    // cannot name the parent folder.
    name.replace(dotRuns, QStringLiteral("_"));
    name.replace(spaceRuns, QStringLiteral(" "));
    name = name.trimmed();
    qsizetype begin = 0;
    while (begin < name.size() && name.at(begin) == QLatin1Char('.'))
        ++begin;
    qsizetype end = name.size();
    // The bound on begin keeps the two ends from crossing: for a lone "." both stop at 1, the name
    // is empty and the fallback is used.
    while (end > begin && name.at(end - 1) == QLatin1Char('.'))
        --end;
    name = name.mid(begin, end - begin);
    // Cutting may leave a space or a dot at the end: removed again.
    name = cutToUtf8(name, kMaxBaseNameBytes).trimmed();
    while (name.endsWith(QLatin1Char('.')))
        name.chop(1);
    return name.isEmpty() ? kFallbackName : name;
}

QString photoExtension(const QString &address) {
    static const QStringList known = {QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                      QStringLiteral("webp"), QStringLiteral("gif"),  QStringLiteral("bmp"),
                                      QStringLiteral("avif")};
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid())
        return QStringLiteral("jpg");
    // The path leaves out the query, so "/a/b.PNG" with a query "w=200" still gives "png".
    const QString path = url.path();
    const QString segment = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = segment.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == segment.size() - 1)
        return QStringLiteral("jpg");
    const QString extension = segment.mid(dot + 1).toLower();
    return known.contains(extension) ? extension : QStringLiteral("jpg");
}

QString photoFolder(const QString &documents, const QString &slug, const QString &title) {
    QString folder = QDir(documents).filePath(slug + QStringLiteral("/Photos"));
    // A blank title adds no folder of its own: its images lie directly in "Photos", named
    // "image_1", "image_2" and so on.
    if (!title.trimmed().isEmpty())
        folder = QDir(folder).filePath(photoBaseName(title));
    return QDir::cleanPath(folder);
}

// position counts from zero: title "Cover", position 0 and a png address give "Cover_1.png".
QString photoFileName(const QString &title, int position, const QString &address) {
    return photoBaseName(title) + QLatin1Char('_') + QString::number(position + 1) + QLatin1Char('.') +
           photoExtension(address);
}

bool photoTargetInside(const QString &target, const QString &folder) {
    const QString cleanTarget = QDir::cleanPath(target);
    const QString cleanFolder = QDir::cleanPath(folder);
    // The added slash keeps a sibling out: "/d/Photos2/a.jpg" begins with "/d/Photos" but not with
    // "/d/Photos/".
    if (cleanTarget.startsWith(cleanFolder + QLatin1Char('/')))
        return true;
    const QString parent = QFileInfo(cleanTarget).absolutePath();
    const QString canonicalParent = QFileInfo(parent).canonicalFilePath();
    const QString canonicalFolder = QFileInfo(cleanFolder).canonicalFilePath();
    // A path that does not exist resolves to an empty string, so without the first test two
    // missing folders would count as the same one.
    return !canonicalFolder.isEmpty() && canonicalParent == canonicalFolder;
}

// The texts are taken by value because the coroutine still reads them after its first suspension,
// when the caller's own may be gone.
QCoro::Task<> downloadPhoto(QString address, QString target, int timeoutMs) {
    const QString folder = QFileInfo(target).absolutePath();
    QFuture<QString> making = QtConcurrent::run(&makeFolder, folder);
    const QString folderError = co_await making;
    if (!folderError.isEmpty())
        throw AppError(folderError);

    QNetworkAccessManager manager; // a client of its own, with its defaults
    manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(timeoutMs);
    // Declared after the manager, so the reply is destroyed first, while its manager still exists.
    std::unique_ptr<QNetworkReply> reply(manager.get(request));
    QNetworkReply *raw = reply.get();
    bool tooBig = false;
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, &tooBig](qint64 received, qint64) {
        // Counted as bytes arrive, so an oversized body is cut off early; exactly kMaxPhotoBytes
        // still passes. The flag allows one abort only, and the abort finishes the reply, which
        // resumes the wait below.
        if (received > kMaxPhotoBytes && !tooBig) {
            tooBig = true;
            raw->abort();
        }
    });
    co_await raw;

    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Tested before the reply's error, since the abort above sets one too and its text would hide
    // the real reason.
    if (tooBig)
        throw AppError(QStringLiteral("image download failed: the image is too big"));
    if (raw->error() != QNetworkReply::NoError)
        throw AppError(QStringLiteral("image download failed: ") + raw->errorString());
    if (status < 200 || status > 299)
        throw AppError(QStringLiteral("image download failed: status %1").arg(status));
    const QByteArray body = raw->readAll();
    const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
    // A reply that announces no length skips this comparison.
    if (announced.isValid() && announced.toLongLong() != body.size())
        throw AppError(QStringLiteral("image download failed: the connection closed before the whole image came"));
    // An empty reply, or a web page where an image was asked for (a panel's
    // "blocked" page), is not saved as an image.
    const QString type = raw->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
    if (body.isEmpty() || type.startsWith(QStringLiteral("text/html")))
        throw AppError(QStringLiteral("image download failed: the reply is not an image"));

    QFuture<QString> writing = QtConcurrent::run(&writeWhole, target, body);
    const QString writeError = co_await writing;
    if (!writeError.isEmpty())
        throw AppError(writeError);
}

} // namespace morvet
