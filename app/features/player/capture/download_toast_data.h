#pragma once

#include "features/player/capture/download_service.h"
#include "features/player/capture/screenshot_service.h"

#include <QString>

#include <exception>
#include <optional>

namespace morvet {

// The phase or the outcome of the screen's download.
enum class DownloadToastState { Progress, Success, Error, Cancelled, Unsupported };

// "DownloadToastState.progress", ...
QString toString(DownloadToastState state);

// What the screen hands to the download notice and the downloading overlay.
struct DownloadToastData {
    DownloadToastState state = DownloadToastState::Progress;
    std::optional<QString> fileName; // success: the saved file's name
    std::optional<QString> folder;   // success: the folder that holds it
    std::optional<QString> filePath; // success: the whole path
    std::optional<double> fraction;  // progress
    qint64 received = 0;             // progress
    std::optional<qint64> total;     // progress
    std::optional<double> bytesPerSecond;
    std::optional<QString> message; // error: the failure's text

    bool operator==(const DownloadToastData &) const = default;

    static DownloadToastData progress(const DownloadProgress &report);
    static DownloadToastData saved(const DownloadResult &result);
    // A DownloadException gives cancelled, unsupported or an error with
    // its message; any other failure an error without one.
    static DownloadToastData failed(std::exception_ptr failure);
};

// What the screen hands to the screenshot notice.
struct ScreenshotToastData {
    QString fileName;              // "error" for a failure
    std::optional<QString> folder; // none for a failure
    bool isError = false;

    bool operator==(const ScreenshotToastData &) const = default;

    // A saved picture, or the failure notice for none.
    static ScreenshotToastData of(const std::optional<ScreenshotResult> &result);
};

} // namespace morvet
