/*
 * Opens the library database at start and, when its file proves damaged, lets the user either move
 * it aside and begin anew or quit. The check picks a free name for the kept file, then loops: it
 * asks, acts on the answer, and asks again if the move failed. The window reports a button press
 * through startEmpty or quit, which emit the signal the asker is waiting for. The database has to
 * be closed before its files are moved and is made ready to open again afterwards, whether or not
 * the move worked.
 */
#include "library_damage.h"

#include "core/config/app_config.h"
#include "core/config/private_files.h"
#include "core/db/app_database.h"
#include "core/db/database_identity.h"
#include "core/state/scheduler.h"
#include "core/utils/log.h"
#include "core/utils/redact.h"
#include "start_failure.h"
#include "startup_sequence.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoroFuture>
#include <QCoroSignal>

#include <memory>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>

namespace morvet {

namespace {

const QUrl kWindowUrl(QStringLiteral("qrc:/qt/qml/Morvet/LibraryDamageWindow.qml"));

// The journal files beside a database and beside its kept copy, in pairs.
std::vector<std::pair<QString, QString>> filesToMove(const QString &databaseFile, const QString &keptAs) {
    // The database file comes first, so it is also the first to be moved and the last to be put
    // back.
    std::vector<std::pair<QString, QString>> moves{{databaseFile, keptAs}};
    const QStringList companions = PrivateFiles::databaseCompanions(databaseFile);
    const QStringList keptCompanions = PrivateFiles::databaseCompanions(keptAs);
    // Pairs go by position, which needs the companions of both names to be listed in the same
    // order.
    for (qsizetype i = 0; i < companions.size() && i < keptCompanions.size(); ++i)
        moves.emplace_back(companions.at(i), keptCompanions.at(i));
    return moves;
}

// A rename that never replaces what is at the target.
bool moveWithoutReplacing(const QString &from, const QString &to, QString *reason) {
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // The kernel checks the target and renames in one step, so a file that appeared there after
    // the name was chosen is still not overwritten.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // A file system without the flag: the target is checked first instead.
    if (errno == EINVAL && !QFileInfo::exists(to) && ::rename(source.constData(), target.constData()) == 0)
        return true;
    *reason = QStringLiteral("could not move %1 to %2: %3").arg(from, to, QString::fromLocal8Bit(std::strerror(errno)));
    return false;
}

} // namespace

LibraryDamage::Texts LibraryDamage::describe(const QString &keptAs, const Translations &translations,
                                             const QString &appName) {
    const TrParams app{{QStringLiteral("app"), appName}};
    Texts texts;
    texts.title = translations.t(QStringLiteral("libraryDamage.title"), app);
    texts.reason = translations.t(QStringLiteral("libraryDamage.reason"), app);
    texts.locationLabel = translations.t(QStringLiteral("libraryDamage.location"));
    texts.startEmptyLabel = translations.t(QStringLiteral("libraryDamage.startEmpty"));
    // Only the file name goes into the note; the window shows the full path of the damaged file
    // separately.
    texts.startEmptyNote = translations.t(QStringLiteral("libraryDamage.startEmptyNote"),
                                          {{QStringLiteral("name"), QFileInfo(keptAs).fileName()}});
    texts.quitLabel = translations.t(QStringLiteral("libraryDamage.quit"));
    texts.quitNote = translations.t(QStringLiteral("libraryDamage.quitNote"));
    return texts;
}

QString LibraryDamage::keptName(const QString &databaseFile, const QDateTime &when) {
    const QFileInfo file(databaseFile);
    const QString stamp = when.toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    // The suffix is what follows the last dot, and the base name keeps the earlier ones:
    // "my.library.sqlite" splits into "my.library" and ".sqlite". A name without a suffix gets no
    // trailing dot.
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    const QString base = file.completeBaseName() + QStringLiteral(".damaged-") + stamp;
    // The first try carries no number. If "morvet.damaged-2025-03-01-142530.sqlite" is taken, the
    // next is "morvet.damaged-2025-03-01-142530-2.sqlite".
    for (int n = 1;; ++n) {
        const QString name = base + (n == 1 ? QString() : QLatin1Char('-') + QString::number(n)) + suffix;
        const QString path = file.dir().filePath(name);
        bool taken = QFileInfo::exists(path);
        // A leftover journal alone also makes a name taken, since the kept database would
        // otherwise end up beside a journal that belongs to another one.
        for (const QString &companion : PrivateFiles::databaseCompanions(path))
            taken = taken || QFileInfo::exists(companion);
        if (!taken)
            return path;
    }
}

// Works on its arguments alone, because checkAtStart runs it on a pool thread.
QString LibraryDamage::keepAside(const QString &databaseFile, const QString &keptAs) {
    const auto moves = filesToMove(databaseFile, keptAs);
    std::vector<std::pair<QString, QString>> done;
    for (const auto &[from, to] : moves) {
        // A missing journal is normal and skipped. A missing database file is not: its move is
        // tried and fails, so the caller gets a reason instead of an empty text that would mean
        // success.
        if (!QFileInfo::exists(from) && from != databaseFile)
            continue; // no such journal file
        QString reason;
        if (!moveWithoutReplacing(from, to, &reason)) {
            // Only completed moves are in the list, and they are undone last first. If the
            // database moved and its first journal did not, just the database goes back to its old
            // name.
            for (auto it = done.rbegin(); it != done.rend(); ++it)
                ::rename(QFile::encodeName(it->second).constData(), QFile::encodeName(it->first).constData());
            return reason;
        }
        done.emplace_back(from, to);
    }
    return {};
}

LibraryDamage::LibraryDamage(QString location, Texts texts, QObject *parent)
    : QObject(parent), m_location(std::move(location)), m_texts(std::move(texts)) {}

void LibraryDamage::setError(const QString &error) {
    m_error = error;
    Q_EMIT errorChanged();
}

void LibraryDamage::setBusy(bool busy) {
    m_busy = busy;
    // The busy property shares this notify signal with the error text, so the window rereads both.
    Q_EMIT errorChanged();
}

void LibraryDamage::startEmpty() {
    // A press during a move is dropped, so one choice cannot start a second move.
    if (!m_busy)
        Q_EMIT chosen(Choice::StartEmpty);
}

void LibraryDamage::quit() {
    if (!m_busy)
        Q_EMIT chosen(Choice::Quit);
}

QCoro::Task<> LibraryDamage::checkAtStart(Asker ask) {
    AppDatabase &db = database();
    QString path;
    QString problem;
    try {
        auto opening = db.open();
        co_await opening;
        co_return;
    } catch (const DamagedDatabaseError &error) {
        // The details are copied out because a coroutine may not await inside a catch block, and
        // everything that follows the damage awaits.
        path = error.path();
        problem = error.problem();
    } catch (const AppError &) {
        co_return; // not damage (a folder that cannot be read or made): the pages tell as before
    }
    log::app(QStringLiteral("the library file %1 cannot be used (%2); nothing is written to it").arg(path, problem));

    // Chosen once, before the loop, so a retry uses the same name that the window's note already
    // shows.
    const QString keptAs = keptName(path, appClock().nowLocal());
    QCoro::Task<Translations> loading = StartFailure::savedLanguageTexts();
    const Translations translations = co_await loading;
    // This object is destroyed before the parameter ask, whose window is bound to it. That is why
    // the exits in the loop clear ask first.
    LibraryDamage damage(path, describe(keptAs, translations, AppConfig::instance().appName));
    for (;;) {
        auto asking = ask(damage);
        const std::optional<Choice> choice = co_await asking;
        // The asker (and with it its window) goes before the texts it shows.
        if (!choice) {
            ask = nullptr;
            throw StartupStopped(QStringLiteral("the library file is damaged and nobody can be asked; it stays as it is"), 1);
        }
        if (*choice == Choice::Quit) {
            ask = nullptr;
            throw StartupStopped(QStringLiteral("the library file is damaged; the user chose to quit"), 0);
        }
        // Set before the first wait of the move, so the buttons are already dead while the
        // database closes.
        damage.setBusy(true);
        auto closing = db.close();
        co_await closing;
        // The renames block, so they run on a pool thread and the window keeps handling events
        // meanwhile.
        QFuture<QString> moving = QtConcurrent::run(&LibraryDamage::keepAside, path, keptAs);
        const QString failure = co_await moving;
        // Comes before the result is looked at, so the close is undone after a failed move too.
        db.reopenAfterClose();
        damage.setBusy(false);
        if (failure.isEmpty()) {
            log::app(QStringLiteral("the damaged library file was kept as %1; a new library begins").arg(keptAs));
            ask = nullptr;
            co_return;
        }
        log::app(QStringLiteral("the damaged library file could not be kept aside: ") + failure);
        // The log gets the full reason, the window a redacted one. The loop then asks again with
        // the same object, so the open window shows the error.
        damage.setError(translations.t(QStringLiteral("libraryDamage.moveFailed"),
                                       {{QStringLiteral("error"), redact(failure)}}));
    }
}

LibraryDamage::Asker LibraryDamage::windowAsker() {
    // The window stays while the start asks (a failed move shows its reason
    // in it) and goes with the asker.
    struct Window {
        // Members are destroyed in reverse order, so the window goes before the engine that made
        // it.
        std::unique_ptr<QQmlEngine> engine;
        std::unique_ptr<QObject> window;
    };
    // Shared because a std::function must be copyable and unique pointers are not; copies of the
    // asker use the same window.
    auto shown = std::make_shared<Window>();
    // The coroutine reads its capture from the lambda object, so the asker must stay alive until
    // the task it returned has finished.
    return [shown](LibraryDamage &damage) -> QCoro::Task<std::optional<Choice>> {
        const QString platform = QGuiApplication::platformName();
        // These platforms put nothing on a screen, so waiting for a press would never end.
        if (platform == QStringLiteral("offscreen") || platform == QStringLiteral("minimal"))
            co_return std::nullopt;
        // Built on the first call only and bound to that call's damage object, so later calls must
        // pass the same one.
        if (!shown->window) {
            shown->engine = std::make_unique<QQmlEngine>();
            shown->engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
            QQmlComponent component(shown->engine.get(), kWindowUrl);
            shown->window.reset(
                component.createWithInitialProperties({{QStringLiteral("damage"), QVariant::fromValue(&damage)}}));
            // The cast fails both when creation gave nothing and when the root object is not a
            // window.
            if (!qobject_cast<QQuickWindow *>(shown->window.get())) {
                QStringList errors;
                for (const QQmlError &each : component.errors())
                    errors.append(each.toString());
                log::app(QStringLiteral("the damaged-library window could not be made: ") +
                         errors.join(QLatin1Char('\n')));
                shown->window.reset();
                co_return std::nullopt;
            }
        }
        auto *window = qobject_cast<QQuickWindow *>(shown->window.get());
        window->show();
        window->requestActivate();
        // The wait covers only a signal emitted from here on.
        auto choosing = qCoro(&damage, &LibraryDamage::chosen);
        const Choice choice = co_await choosing;
        co_return choice;
    };
}

} // namespace morvet
