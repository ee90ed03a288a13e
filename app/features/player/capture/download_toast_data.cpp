/*
 * Turns the results of the download and screenshot services into plain records that the notices
 * and the overlay can show. A download record starts in the progress state and ends in one of the
 * outcome states, and its optional fields are filled only where that state has something to tell.
 * Nothing here keeps state between calls.
 */
#include "features/player/capture/download_toast_data.h"

#include <QFileInfo>

namespace morvet {

QString toString(DownloadToastState state) {
    const auto name = [state] {
        switch (state) {
        case DownloadToastState::Progress:
            return QStringLiteral("progress");
        case DownloadToastState::Success:
            return QStringLiteral("success");
        case DownloadToastState::Error:
            return QStringLiteral("error");
        case DownloadToastState::Cancelled:
            return QStringLiteral("cancelled");
        case DownloadToastState::Unsupported:
            return QStringLiteral("unsupported");
        }
        // Reached only by a value outside the enumerators, since each case above returns.
        return QStringLiteral("error");
    };
    return QStringLiteral("DownloadToastState.") + name();
}

DownloadToastData DownloadToastData::progress(const DownloadProgress &report) {
    DownloadToastData data;
    data.state = DownloadToastState::Progress;
    data.fraction = report.fraction;
    data.received = report.received;
    data.total = report.total;
    data.bytesPerSecond = report.bytesPerSecond;
    return data;
}

DownloadToastData DownloadToastData::saved(const DownloadResult &result) {
    const QFileInfo file(result.file);
    DownloadToastData data;
    data.state = DownloadToastState::Success;
    data.fileName = file.fileName();
    data.folder = file.absolutePath();
    data.filePath = file.absoluteFilePath();
    return data;
}

// Rethrows the stored exception to find its type, so the pointer must not be null. The state is
// set to Error first, so a foreign exception caught below leaves an error without a message.
DownloadToastData DownloadToastData::failed(std::exception_ptr failure) {
    DownloadToastData data;
    data.state = DownloadToastState::Error;
    try {
        std::rethrow_exception(failure);
    } catch (const DownloadException &e) {
        // Cancelled wins when both flags are set, and neither special outcome carries the message.
        if (e.cancelled())
            data.state = DownloadToastState::Cancelled;
        else if (e.unsupported())
            data.state = DownloadToastState::Unsupported;
        else
            data.message = e.message();
    } catch (...) {
    }
    return data;
}

ScreenshotToastData ScreenshotToastData::of(const std::optional<ScreenshotResult> &result) {
    if (!result)
        return {QStringLiteral("error"), std::nullopt, true};
    const QFileInfo file(result->file);
    return {file.fileName(), file.absolutePath(), false};
}

} // namespace morvet
