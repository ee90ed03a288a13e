// Morvet installed like a desktop application: `cmake --install` (what
// scripts/install runs after building) into a scratch prefix puts the
// program, its library, the desktop entry, the icon and the AppStream
// metainfo in place, the desktop's own validators accept the entry and the
// metainfo, and the entry's Exec starts the installed program on a display;
// the Debian package built from the same rules holds the same files and
// depends on every package the program needs at run time.
#include "start_failure.h"

#include "support/xvfb_server.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>



namespace {

// One id names the entry, both icons and the metainfo file, and is also the entry's Icon value, so
// a renamed file or a changed key shows up as a mismatch.
const QString kId = QStringLiteral(MORVET_DESKTOP_ID);

// The result of one tool run. exitCode keeps -1 when the program crashes or is killed at the time
// limit, so a check for 0 fails in those cases.
struct Finished {
    int exitCode = -1;
    QString output;
};

// Blocks until the program ends, for up to 10 s to start and 280 s to finish. An empty
// workingDirectory leaves the child in the test's own folder.
Finished run(const QString &program, const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
        const QString &workingDirectory = {}) {
    QProcess process;
    process.setProcessEnvironment(env);
    // Standard error is joined to the output, so the validators' warnings and a failed tool's
    // message reach the checks and the failure text.
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(program, arguments);
    Finished result;
    if (!process.waitForStarted(10'000) || !process.waitForFinished(280'000)) {
        // After the kill a second, short wait collects the process, so its state and remaining
        // output can be read below. The note goes in front of whatever it had printed.
        process.kill();
        process.waitForFinished(5'000);
        result.output = program + QStringLiteral(" did not run to its end\n");
    }
    result.output += QString::fromUtf8(process.readAll());
    // A killed or crashed process has no meaningful exit code, so the -1 stays.
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    return result;
}

// The files (and links) under folder, relative to it, sorted.
QStringList filesUnder(const QString &folder) {
    QStringList files;
    // System also lists links whose target is missing, and Hidden lists dot files, so a dangling
    // library link or a stray file still appears in the comparison.
    QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

// What an install puts under its prefix.
QStringList expectedFiles() {
    // The library appears twice, as the link with the major version and as the full name: a
    // version 1.4.2 would give libApp.so.1 and libApp.so.1.4.2. Both tests compare with this list
    // for equality, so an extra file fails them as well as a missing one.
    QStringList files = {
        QStringLiteral("bin/morvet"),
        QStringLiteral("lib/morvet/libApp.so.%1").arg(QStringLiteral(MORVET_VERSION).section(QLatin1Char('.'), 0, 0)),
        QStringLiteral("lib/morvet/libApp.so." MORVET_VERSION),
        QStringLiteral("share/applications/%1.desktop").arg(kId),
        QStringLiteral("share/icons/hicolor/256x256/apps/%1.png").arg(kId),
        QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(kId),
        QStringLiteral("share/metainfo/%1.metainfo.xml").arg(kId),
    };
    // Sorted like the lists it is compared with, because QStringList equality depends on order.
    files.sort();
    return files;
}

// The package of a file on this machine ("libmpv2" for libmpv.so.2). With
// /lib a link to /usr/lib, dpkg knows a file by the path its package gave it,
// which may be either.
QString packageOf(const QString &path) {
    // Follows the links to the real file, since a library's versioned name is often a link to a
    // longer one.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    QStringList candidates = {path, canonical};
    for (const QString &each : {path, canonical}) {
        // Adds the other spelling of each path: /usr/lib/x.so gives /lib/x.so, as mid(4) keeps the
        // slash, and /lib/x.so gives /usr/lib/x.so.
        if (each.startsWith(QStringLiteral("/usr/")))
            candidates.append(each.mid(4));
        else
            candidates.append(QStringLiteral("/usr") + each);
    }
    for (const QString &candidate : candidates) {
        const Finished owner = run(QStringLiteral("dpkg"), {QStringLiteral("-S"), candidate});
        // The first candidate dpkg knows decides. Its answer looks like "libmpv2:amd64:
        // /usr/lib/...", and the cut at the first colon leaves "libmpv2"; the cut at the comma
        // keeps the first name when several packages share the path.
        if (owner.exitCode == 0)
            return owner.output.section(QLatin1Char(':'), 0, 0).section(QLatin1Char(','), 0, 0).trimmed();
    }
    return {};
}

// The libraries an ELF file names as needed, with the paths they load from.
QMap<QString, QString> neededLibraries(const QString &file) {
    // readelf supplies the names and ldd the paths. ldd alone would not do, because it also lists
    // the libraries of the libraries, which are their own packages' concern.
    QMap<QString, QString> needed;
    const Finished elf = run(QStringLiteral("readelf"), {QStringLiteral("-d"), file});
    static const QRegularExpression name(QStringLiteral(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"));
    for (auto m = name.globalMatch(elf.output); m.hasNext();)
        needed.insert(m.next().captured(1), QString());
    const Finished ldd = run(QStringLiteral("ldd"), {file});
    // Matches lines such as "libc.so.6 => /lib/libc.so.6 (0x...)". A library that ldd prints
    // without an arrow, like the dynamic loader, keeps its empty path.
    static const QRegularExpression resolved(QStringLiteral(R"(^\s*(\S+) => (\S+))"), QRegularExpression::MultilineOption);
    for (auto m = resolved.globalMatch(ldd.output); m.hasNext();) {
        const auto match = m.next();
        if (needed.contains(match.captured(1)))
            needed[match.captured(1)] = match.captured(2);
    }
    return needed;
}

// The QML modules the screens import (the application's own aside).
QSet<QString> importedQmlModules() {
    QSet<QString> modules;
    // The name must start with a capital letter, so imports of a quoted folder or script do not
    // match. A version or an "as" alias after the name is left out, and the set merges repeats
    // across files.
    static const QRegularExpression import(QStringLiteral(R"(^\s*import\s+([A-Z][A-Za-z0-9_.]*))"),
                                           QRegularExpression::MultilineOption);
    QDirIterator it(QStringLiteral(MORVET_SOURCE_DIR "/app"), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (auto m = import.globalMatch(QString::fromUtf8(file.readAll())); m.hasNext();) {
            const QString module = m.next().captured(1);
            if (module != QStringLiteral("Morvet"))
                modules.insert(module);
        }
    }
    return modules;
}

// Gives the value of the first line that starts with the key and "=", so "Name" does not match
// "Name[tr]=...". A missing key and an unreadable file both give an empty string.
QString desktopEntryValue(const QString &entry, const QString &key) {
    QFile file(entry);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key.toUtf8() + '='))
            return QString::fromUtf8(line.mid(key.size() + 1));
    }
    return {};
}

} // namespace

TEST(Install, PutsADesktopApplicationInPlaceWhoseEntryStartsIt) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString prefix = scratch.filePath("prefix");
    // The --prefix option overrides the prefix the build was configured with, so the install stays
    // in the scratch folder.
    const Finished install = run(QStringLiteral(MORVET_CMAKE),
                            {QStringLiteral("--install"), QStringLiteral(MORVET_BINARY_DIR), QStringLiteral("--prefix"), prefix});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();
    EXPECT_EQ(filesUnder(prefix), expectedFiles());

    const QString entry = QStringLiteral("%1/share/applications/%2.desktop").arg(prefix, kId);
    const Finished entryCheck = run(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(entryCheck.exitCode, 0) << entryCheck.output.toStdString();
    // The validator can print warnings or hints and still exit with 0, so its output has to be
    // empty too.
    EXPECT_TRUE(entryCheck.output.trimmed().isEmpty()) << entryCheck.output.toStdString();
    // --no-net keeps the check from fetching the links in the metainfo, so it does not depend on a
    // network; --strict makes warnings count as failures.
    const Finished infoCheck = run(QStringLiteral("appstreamcli"),
                              {QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--strict"),
                               QStringLiteral("%1/share/metainfo/%2.metainfo.xml").arg(prefix, kId)});
    EXPECT_EQ(infoCheck.exitCode, 0) << infoCheck.output.toStdString();
    EXPECT_EQ(desktopEntryValue(entry, "Icon"), kId);
    EXPECT_EQ(desktopEntryValue(entry, "Name[tr]"), QString()); // a brand, not translated
    EXPECT_FALSE(desktopEntryValue(entry, "Comment[ar]").isEmpty());

    // The entry's Exec is the installed program, and it starts: the shell's
    // first screen appears (the accent of its navigation) on the display.
    const QString exec = desktopEntryValue(entry, "Exec");
    // Exec must be exactly the absolute path, with no arguments or field codes. That is also what
    // lets it be passed below as the program to start.
    EXPECT_EQ(exec, prefix + "/bin/morvet");
    morvet::test::XvfbServer screen;
    ASSERT_TRUE(screen.isRunning());
    QProcessEnvironment env = morvet::test::programEnvironment();
    // The XDG folders are set as well as HOME because they take precedence over it; values
    // inherited from the session would otherwise lead the program to the user's own data.
    const QString home = scratch.filePath("home");
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("DISPLAY", screen.display());
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    // Names a socket that does not exist in the scratch folder, which keeps the program off the
    // session bus of the desktop running the test.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + scratch.filePath("no-bus"));
    // Without an inherited search path, the installed program has to find its library under the
    // prefix by itself.
    env.remove("LD_LIBRARY_PATH");
    QProcess morvet;
    morvet.setProcessEnvironment(env);
    morvet.setProcessChannelMode(QProcess::MergedChannels);
    morvet.start(exec, {});
    ASSERT_TRUE(morvet.waitForStarted(10'000));
    // The condition also holds once the program has ended, so an early exit need not use up the
    // wait for the colour.
    const QImage shown = screen.grabUntil([&](const QImage &image) {
        return morvet.state() != QProcess::Running || morvet::test::containsColour(image, qRgb(0x14, 0xB8, 0xA6));
    });
    // Read before terminate, since afterwards a program that ran well and one that died early
    // would look the same.
    const bool running = morvet.state() == QProcess::Running;
    morvet.terminate();
    if (!morvet.waitForFinished(20'000))
        morvet.kill();
    const QString output = QString::fromUtf8(morvet.readAll());
    EXPECT_TRUE(running) << output.toStdString();
    EXPECT_TRUE(morvet::test::containsColour(shown, qRgb(0x14, 0xB8, 0xA6))) << output.toStdString();
    EXPECT_FALSE(output.contains("start-up stopped")) << output.toStdString();
}

TEST(Install, TheDebianPackageHoldsTheInstallAndDependsOnWhatTheProgramNeeds) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // cpack reads the configuration of the build tree and writes the package to the scratch folder
    // given with -B, where the search below expects exactly one.
    const Finished pack = run(QStringLiteral(MORVET_CPACK),
                         {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                          QStringLiteral(MORVET_BINARY_DIR "/CPackConfig.cmake"), QStringLiteral("-B"), scratch.path()},
                         QProcessEnvironment::systemEnvironment(), QStringLiteral(MORVET_BINARY_DIR));
    ASSERT_EQ(pack.exitCode, 0) << pack.output.toStdString();
    const QStringList packages = QDir(scratch.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
    ASSERT_EQ(packages.size(), 1) << pack.output.toStdString();
    const QString deb = QDir(scratch.path()).filePath(packages.first());

    // Its files: the install's, under /usr.
    const Finished contents = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb});
    ASSERT_EQ(contents.exitCode, 0) << contents.output.toStdString();
    QStringList files;
    for (const QString &line : contents.output.split(QLatin1Char('\n'))) {
        // The listing starts with the file mode: "-" is a regular file and "l" a link. Folders,
        // with "d", are passed over because the expected list has none.
        if (line.startsWith(QLatin1Char('-')) || line.startsWith(QLatin1Char('l'))) {
            // A link line ending in "./usr/lib/morvet/libApp.so.1 -> libApp.so.1.4.2" becomes
            // "usr/lib/morvet/libApp.so.1", then "lib/morvet/libApp.so.1" once the four characters
            // of "usr/" are dropped.
            QString path = line.section(QStringLiteral(" ./"), 1).section(QStringLiteral(" -> "), 0, 0);
            files.append(path.mid(QStringLiteral("usr/").size()));
        }
    }
    files.sort();
    EXPECT_EQ(files, expectedFiles()) << contents.output.toStdString();

    // Its dependencies: the packages of every library the program and its
    // library link, of libmpv, which it opens, and of every QML module its
    // screens import; each one a package that exists.
    const Finished control = run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, QStringLiteral("Depends")});
    ASSERT_EQ(control.exitCode, 0) << control.output.toStdString();
    QSet<QString> depends;
    // "a (>= 1), b | c" yields a, b and c: version limits are cut off, and each alternative counts
    // as a dependency of its own.
    for (const QString &alternatives : control.output.split(QLatin1Char(','))) {
        for (const QString &each : alternatives.split(QLatin1Char('|')))
            depends.insert(each.trimmed().section(QLatin1Char(' '), 0, 0));
    }
    const std::string dependsText = control.output.toStdString();
    QSet<QString> needed;
    for (const QString &elf : {QStringLiteral(MORVET_BINARY_DIR "/bin/morvet"), QStringLiteral(MORVET_BINARY_DIR "/lib/libApp.so")}) {
        const QMap<QString, QString> libraries = neededLibraries(elf);
        for (auto it = libraries.begin(); it != libraries.end(); ++it) {
            // The package's own library, and the dynamic loader (libc6's).
            if (it.key().startsWith(QStringLiteral("libApp.so")) || it.key().startsWith(QStringLiteral("ld-linux")))
                continue;
            ASSERT_FALSE(it.value().isEmpty()) << it.key().toStdString();
            const QString package = packageOf(it.value());
            EXPECT_FALSE(package.isEmpty()) << it.value().toStdString() << " belongs to no package";
            needed.insert(package);
        }
    }
    // A library opened at run time is not among the NEEDED entries, so its path comes from the
    // loader's cache instead.
    const Finished mpv = run(QStringLiteral("/sbin/ldconfig"), {QStringLiteral("-p")});
    // The digits after ".so." are required, so the unversioned link of a development package does
    // not match.
    static const QRegularExpression mpvPath(QStringLiteral(R"(libmpv\.so\.\d+ .*=> (\S+))"));
    const QString libmpv = mpvPath.match(mpv.output).captured(1);
    ASSERT_FALSE(libmpv.isEmpty());
    EXPECT_EQ(packageOf(libmpv), morvet::StartFailure::libmpvPackage()); // what the failure window names
    needed.insert(packageOf(libmpv));
    const QString qmlRoot = QLibraryInfo::path(QLibraryInfo::QmlImportsPath);
    for (const QString &module : importedQmlModules()) {
        // QtQuick.Controls becomes QtQuick/Controls/qmldir under Qt's import folder. The module is
        // copied first because replace changes the string in place.
        const QString qmldir = QDir(qmlRoot).filePath(QString(module).replace(QLatin1Char('.'), QLatin1Char('/')) + "/qmldir");
        const QString package = packageOf(qmldir);
        ASSERT_FALSE(package.isEmpty()) << module.toStdString();
        // Holds the program's own module-to-package answer against dpkg's, so a newly imported
        // module needs an entry there as well as in the package's dependencies.
        EXPECT_EQ(morvet::StartFailure::packageOfQmlModule(module), package) << module.toStdString();
        needed.insert(package);
    }
    for (const QString &package : needed)
        EXPECT_TRUE(depends.contains(package)) << package.toStdString() << " is not among " << dependsText;
    // Looks from the other side: a misspelt dependency would pass the loop above but is unknown to
    // dpkg here. This covers alternatives too, so they must be known on the machine running the
    // test.
    for (const QString &package : depends) {
        const Finished known = run(QStringLiteral("dpkg-query"), {QStringLiteral("-W"), package});
        EXPECT_EQ(known.exitCode, 0) << package.toStdString() << ": " << known.output.toStdString();
    }
}
