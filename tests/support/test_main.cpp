// The main of every test program: a GUI application on the offscreen
// platform (so QML and images work) and GoogleTest on top.
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                      : qgetenv("QT_QPA_PLATFORM"));
    // A home of its own for each test program: the test locations of
    // QStandardPaths lie under the home folder, and programs that run side by
    // side must not share them (a settings write clears the unfinished copies
    // that another one's write is about to rename).
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/morvet-test-home-XXXXXX"));
    if (home.isValid())
        qputenv("HOME", QFile::encodeName(home.path()));
    QStandardPaths::setTestModeEnabled(true);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // What the tests' objects posted on their way out runs before the program
    // ends: a wait that ended with its owner resumes from the event loop and
    // frees its frame there, as it would in the running program.
    for (int round = 0; round < 20; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return result;
}
