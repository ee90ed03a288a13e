#pragma once

// The files guides are downloaded into: each fetch has one of its own,
// "<cache>/<slug>/guides/<uuid>.xml", and holds a lock on it (flock) while it
// lasts, so that any other run can tell it is in use. The fetch removes its
// file when it ends, whatever the outcome; a file that no fetch holds was
// left by a run that was killed or ended in the middle of a fetch, and is
// removed when the guide service starts and after every fetch.
//
// Blocking file work: run it off the UI thread.

#include <QString>

#include <memory>

namespace morvet {

class GuideDownload {
public:
    // Makes the folder and an empty owner-only file, and takes its lock.
    // Throws AppError when that cannot be done.
    static std::unique_ptr<GuideDownload> create();
    // Removes the file, then lets the lock go.
    ~GuideDownload();
    GuideDownload(const GuideDownload &) = delete;
    GuideDownload &operator=(const GuideDownload &) = delete;

    const QString &path() const { return m_path; }

    // Removes every download of the folder that no fetch holds, in this run
    // or another; gives how many went.
    static int removeUnowned();

private:
    GuideDownload(QString path, int fd) : m_path(std::move(path)), m_fd(fd) {}

    QString m_path;
    int m_fd;
};

} // namespace morvet
