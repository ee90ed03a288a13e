#pragma once

#include <QObject>
#include <QString>

namespace morvet {

// The desktop's file manager: show a saved file in its folder, or open a
// folder. Both return at once; a desktop that cannot do it is not an error
// the caller sees.
class FileManager {
public:
    virtual ~FileManager() = default;
    // The folder of filePath opens with the file selected.
    virtual void showFile(const QString &filePath) = 0;
    virtual void openFolder(const QString &folderPath) = 0;
};

// Through the session bus's org.freedesktop.FileManager1 (ShowItems with the
// file's URI); without that service, or when the call fails, the folder is
// opened by the desktop (QDesktopServices::openUrl). Never a shell, never a
// program of our own choosing.
class DesktopFileManager final : public QObject, public FileManager {
    Q_OBJECT
public:
    explicit DesktopFileManager(QObject *parent = nullptr);

    void showFile(const QString &filePath) override;
    void openFolder(const QString &folderPath) override;
};

// The AppScope's file manager (tests put a fake in place).
FileManager &fileManager();

} // namespace morvet
