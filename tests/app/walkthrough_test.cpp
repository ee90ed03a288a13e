// The whole application in its own window, walked through as a person does
// it: the real start-up and root view, against a fake panel with a generated
// catalogue, a fake TMDB, an artwork server and a media server on 127.0.0.1,
// with a scratch home folder. Every step acts with mouse and key events on
// what the screen shows and checks what a person would see. Afterwards no
// file left in the scratch home holds the panel password or the TMDB key.
//
// The player is libmpv without video or audio output (the window has no
// OpenGL here): that playback started shows as the elapsed time running.

#include "core/config/app_config.h"
#include "core/config/app_paths.h"
#include "core/db/app_database.h"
#include "core/l10n/locale_notifier.h"
#include "core/l10n/translations.h"
#include "core/prefs/user_preferences.h"
#include "core/router/nav_throttle.h"
#include "core/router/router.h"
#include "core/state/app_scope.h"
#include "core/theme/app_theme.h"
#include "exit_controller.h"
#include "features/epg/epg_time_ruler.h"
#include "features/player/engine/mpv_player.h"
#include "features/player/screen/player_screen_environment.h"
#include "features/settings/settings_view_model.h"
#include "features/sources/country_names.h"
#include "features/sources/source_providers.h"
#include "shared/widgets/shell/shell_model.h"
#include "startup_steps.h"

#include "support/app_scope_fixture.h"
#include "support/async.h"
#include "support/fake_player_screen.h"
#include "support/fake_tmdb.h"
#include "support/fake_xtream_panel.h"
#include "support/log_capture.h"
#include "support/media_file_server.h"
#include "support/screen_driver.h"
#include "support/secret_scan.h"
#include "support/source_rows.h"
#include "support/test_media.h"
#include "tools/try_artwork.h"
#include "tools/try_catalogue.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

using namespace morvet;
using namespace morvet::test;

namespace {

const QString kUsername = QStringLiteral("walker");
// Distinctive values, with characters that addresses percent-encode.
const QString kPanelPassword = QStringLiteral("Wk7!pa55#Qz%9&Rv@x");
const QString kTmdbKey = QStringLiteral("5ec7e7a1c0ffee42d15ea5edba5eba11");
const QString kSourceName = QStringLiteral("Walk panel");
const trytool::CatalogueSize kCatalogueSize{40, 200, 20};

QString text(const char *key, const TrParams &params = {}) { return morvet::tr(QString::fromLatin1(key), params); }

// Seconds of a clock text: "1:05", "01:05" or "1:02:03".
std::optional<int> secondsOf(const QString &clock) {
    const QStringList parts = clock.split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int seconds = 0;
    for (const QString &part : parts) {
        bool ok = false;
        const int n = part.toInt(&ok);
        if (!ok)
            return std::nullopt;
        seconds = seconds * 60 + n;
    }
    return seconds;
}

// The title of a programme on air now in the guide, on a channel that no
// filter hides.
QString programmeOnAir(const QByteArray &guide, const trytool::Catalogue &catalogue) {
    QSet<QString> shownChannels;
    for (const trytool::TryChannel &channel : catalogue.channels()) {
        if (!channel.epgId.isEmpty() && catalogue.liveCategories()[channel.category].genre != trytool::Genre::Adult)
            shownChannels.insert(channel.epgId);
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // "20250101120000 +0000"
    const auto timeOf = [](QStringView text) {
        QDateTime t = QDateTime::fromString(text.left(14).toString(), QStringLiteral("yyyyMMddHHmmss"));
        t.setTimeSpec(Qt::UTC);
        return t;
    };
    QXmlStreamReader xml(guide);
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement() || xml.name() != u"programme")
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        const bool candidate = timeOf(attributes.value(QLatin1String("start"))) <= now && now < timeOf(attributes.value(QLatin1String("stop"))) &&
                               shownChannels.contains(attributes.value(QLatin1String("channel")).toString());
        QString title;
        while (xml.readNextStartElement()) {
            if (xml.name() == u"title")
                title = xml.readElementText();
            else
                xml.skipCurrentElement();
        }
        if (candidate && title.size() >= 3)
            return title;
    }
    return {};
}

// The panel's stream addresses, "/<kind>/<user>/<password>/<id>.<ext>",
// answered with a redirect to the media server, as panels send players on to
// their stream hosts.
TestResponse streamAnswer(const TestRequest &request, const MediaFileServer &media) {
    const QStringList parts = request.path.split(QLatin1Char('/'));
    if (parts.size() != 5 || parts[2] != kUsername || parts[3] != kPanelPassword)
        return TestResponse::text("Access denied\n", 401);
    const QString kind = parts[1];
    const QString target = kind == u"movie"    ? QStringLiteral("/movie.mp4")
                           : kind == u"series" ? QStringLiteral("/clip.mp4")
                                               : QStringLiteral("/live/channel.ts");
    return TestResponse::redirect(media.url(target).toString().toUtf8());
}

// Qt's own messages of the run, kept to be scanned for secrets too.
QStringList &qtMessages() {
    static QStringList messages;
    return messages;
}
QtMessageHandler g_previousHandler = nullptr;
void keepQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    qtMessages().append(message);
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

// Sets environment variables for the object's life.
class ScopedEnvironment {
public:
    void set(const char *name, const QString &value) {
        m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional<QByteArray>(qgetenv(name)) : std::nullopt});
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnvironment() {
        for (auto it = m_saved.crbegin(); it != m_saved.crend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }

private:
    QList<std::pair<const char *, std::optional<QByteArray>>> m_saved;
};

class Walkthrough : public AppScopeTest {
protected:
    void SetUp() override {
        MORVET_REQUIRE_TEST_MEDIA("movie.mp4");
        AppScopeTest::SetUp();

        // The scratch home: everything the program keeps goes below it.
        m_home = m_root.filePath(QStringLiteral("home"));
        const QDir home(m_home);
        for (const char *folder : {".config", ".local/share", ".cache", "Documents", "tmp"})
            ASSERT_TRUE(home.mkpath(QString::fromLatin1(folder)));
        m_environment.set("HOME", m_home);
        m_environment.set("XDG_CONFIG_HOME", home.filePath(QStringLiteral(".config")));
        m_environment.set("XDG_DATA_HOME", home.filePath(QStringLiteral(".local/share")));
        m_environment.set("XDG_CACHE_HOME", home.filePath(QStringLiteral(".cache")));
        m_environment.set("TMPDIR", home.filePath(QStringLiteral("tmp")));
        AppPaths::setRootsForTesting(home.filePath(QStringLiteral(".local/share")),
                                     home.filePath(QStringLiteral("Documents")), home.filePath(QStringLiteral(".cache")));

        // The servers on the loopback.
        m_catalogue = std::make_unique<trytool::Catalogue>(kCatalogueSize, QDateTime::currentSecsSinceEpoch());
        m_artwork = std::make_unique<trytool::ArtworkServer>(*m_catalogue);
        m_media = std::make_unique<MediaFileServer>(testMediaDir());
        m_media->mapLiveLoop(QStringLiteral("/live/channel.ts"), testMediaFile(QStringLiteral("live.ts")));
        m_panel = std::make_unique<FakeXtreamPanel>();
        serveCatalogue();
        m_tmdb = std::make_unique<FakeTmdb>(kTmdbKey);
        m_catalogue->recordTmdbReplies(*m_tmdb);

        // TMDB at the fake one: the settings keys a developer sets by hand.
        await(userPreferences().setString(UserPreferences::kTmdbApiBase, m_tmdb->baseUrl()));
        await(userPreferences().setString(UserPreferences::kTmdbImageBase, m_artwork->baseUrl()));

        installPlayerScreen();

        qtMessages().clear();
        g_previousHandler = qInstallMessageHandler(keepQtMessage);
        m_handlerInstalled = true;
        m_log = std::make_unique<LogCapture>();
    }

    void TearDown() override {
        if (m_log && HasFailure())
            std::fprintf(stderr, "log of the run:\n%s\n", qPrintable(m_log->lines().join(QLatin1Char('\n'))));
        m_screen.reset();
        m_context.reset(); // the root view and its window go first
        drainEvents();
        m_log.reset();
        if (m_handlerInstalled)
            qInstallMessageHandler(g_previousHandler);
        g_previousHandler = nullptr;
        m_tmdb.reset();
        m_panel.reset();
        m_media.reset();
        m_artwork.reset();
        m_catalogue.reset();
        AppScopeTest::TearDown();
    }

    // The program's own player screen, with libmpv drawing nowhere and
    // silent, and no screen saver of this machine's session touched.
    void installPlayerScreen() {
        auto environment = std::make_unique<PlayerScreenEnvironment>(PlayerScreenEnvironment::standard());
        environment->makePlayer = [](const PlayerConfiguration &config) -> std::unique_ptr<IPlayer> {
            PlayerConfiguration headless = config;
            headless.videoOutput = QStringLiteral("null");
            headless.audioOutput = QStringLiteral("null");
            return std::make_unique<MpvPlayer>(headless);
        };
        environment->makeScreenSaverInhibitor = [this]() -> std::unique_ptr<ScreenSaverInhibitor> {
            return std::make_unique<FakeScreenSaver>(&m_screenSaver);
        };
        AppScope::current().override<PlayerScreenEnvironment>(std::move(environment));
    }

    void serveCatalogue() {
        const QString images = m_artwork->baseUrl();
        FakeXtreamPanel &panel = *m_panel;
        panel.setCredentials(kUsername, kPanelPassword);
        panel.setBody(QStringLiteral("get_live_categories"), m_catalogue->categoriesJson(m_catalogue->liveCategories()));
        panel.setBody(QStringLiteral("get_vod_categories"), m_catalogue->categoriesJson(m_catalogue->vodCategories()));
        panel.setBody(QStringLiteral("get_series_categories"), m_catalogue->categoriesJson(m_catalogue->seriesCategories()));
        panel.setBody(QStringLiteral("get_live_streams"), m_catalogue->liveStreamsJson(images));
        panel.setBody(QStringLiteral("get_vod_streams"), m_catalogue->vodStreamsJson(images));
        panel.setBody(QStringLiteral("get_series"), m_catalogue->seriesJson(images));
        const trytool::Catalogue *catalogue = m_catalogue.get();
        panel.setVodInfoMaker([catalogue, images](const QString &id) { return catalogue->vodInfoJson(id, images); });
        panel.setSeriesInfoMaker([catalogue, images](const QString &id) { return catalogue->seriesInfoJson(id, images); });
        m_guide = m_catalogue->guideXml(images, QDateTime::currentSecsSinceEpoch());
        panel.setGuide(m_guide);
        const MediaFileServer *media = m_media.get();
        for (const QString &kind : {QStringLiteral("/live/"), QStringLiteral("/movie/"), QStringLiteral("/series/")})
            panel.server().routePrefix(kind, [media](const TestRequest &request) { return streamAnswer(request, *media); });
    }

    // --- the steps of the walk -------------------------------------------
    //
    // Items are looked up afresh for every check: views make their delegates
    // again when their lists change.

    void startsOnTheWelcome() {
        ASSERT_NO_FATAL_FAILURE(starts());
        EXPECT_TRUE(screen().waitForText(text("home.welcome", {{QStringLiteral("appName"), QStringLiteral("Morvet")}})))
            << screen().describe();
        snapshot("00-welcome");
    }

    // The program starts in its window, on the home page.
    void starts() {
        m_context = std::make_unique<StartupContext>();
        m_context->handleSignals = false;
        StartupSequence sequence = buildStartupSequence(*m_context);
        ASSERT_TRUE(await(sequence.run())) << sequence.fatalError().toStdString();
        ASSERT_TRUE(m_context->window);
        QQuickWindow &window = *m_context->window;
        ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
        window.resize(1280, 800);
        ASSERT_TRUE(waitUntil([&] { return window.contentItem()->size() == QSizeF(1280, 800); }));
        drainEvents();
        m_screen = std::make_unique<ScreenDriver>(window);
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("home"))) << screen().describe();
    }

    void addsThePanel() {
        ASSERT_TRUE(screen().click(QStringLiteral("addFirstSource"))) << screen().describe();
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("sources-add"))) << screen().describe();
        const struct {
            const char *field;
            QString value;
        } fields[] = {
            {"xtreamName", kSourceName},
            {"xtreamServer", m_panel->serverUrl()},
            {"xtreamUsername", kUsername},
            {"xtreamPassword", kPanelPassword},
        };
        for (const auto &f : fields) {
            const auto input = [&]() -> QQuickItem * {
                QQuickItem *field = screen().firstShown(QString::fromLatin1(f.field), screen().currentPage());
                return field ? screen().firstShown(QStringLiteral("input"), field) : nullptr;
            };
            ASSERT_TRUE(screen().typeInto(input, f.value)) << f.field << ": " << screen().describe();
            EXPECT_TRUE(screen().waitFor([&] { return input() && input()->property("text").toString() == f.value; }))
                << f.field;
        }
        // The password shows as dots.
        const QStringList shown = screen().texts(screen().currentPage());
        EXPECT_FALSE(shown.contains(kPanelPassword));
        EXPECT_TRUE(shown.contains(QString(kPanelPassword.size(), QChar(0x2022)))) << screen().describe();

        ASSERT_TRUE(screen().click(QStringLiteral("save"), screen().currentPage()));
        // The add page closes once the source is stored; the list shows its
        // first load, then what it brought.
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("sources"))) << screen().describe();
        // The counts leave out what the adult filter hides.
        const auto shownCount = [](const auto &items, const QList<trytool::TryCategory> &categories) {
            return std::count_if(items.begin(), items.end(), [&](const auto &item) {
                return categories[item.category].genre != trytool::Genre::Adult;
            });
        };
        const QLocale locale;
        const QStringList counts = {
            text("nav.live") + QLatin1Char(' ') +
                locale.toString(qint64(shownCount(m_catalogue->channels(), m_catalogue->liveCategories()))),
            text("nav.movies") + QLatin1Char(' ') +
                locale.toString(qint64(shownCount(m_catalogue->movies(), m_catalogue->vodCategories()))),
            text("nav.series") + QLatin1Char(' ') +
                locale.toString(qint64(shownCount(m_catalogue->series(), m_catalogue->seriesCategories()))),
        };
        EXPECT_TRUE(screen().waitFor([&] {
            const QStringList texts = screen().texts();
            return std::any_of(texts.begin(), texts.end(), [&](const QString &line) {
                return std::all_of(counts.begin(), counts.end(), [&](const QString &c) { return line.contains(c); });
            });
        })) << "no tile with " << counts.join(", ").toStdString() << ": " << screen().describe();
        EXPECT_TRUE(screen().texts().contains(kSourceName)) << screen().describe();
        snapshot("01-sources");
    }

    void entersTheTmdbKey() {
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/settings")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("settings"))) << screen().describe();
        ASSERT_TRUE(screen().scrollTo(screen().waitForShown(QStringLiteral("settingsScroll")), QStringLiteral("tmdbKey")))
            << screen().describe();
        EXPECT_TRUE(screen().waitForText(text("settings.tmdbInactive"))) << screen().describe();
        ASSERT_TRUE(screen().typeInto(QStringLiteral("tmdbKey"), kTmdbKey));
        EXPECT_FALSE(screen().texts().contains(kTmdbKey)) << "the key shows in the clear";
        ASSERT_TRUE(screen().click(QStringLiteral("saveKey")));
        // The key is checked with TMDB before it is kept; the status names
        // the key in use by its last letters.
        EXPECT_TRUE(screen().waitForText(
            text("settings.tmdbActiveKey", {{QStringLiteral("key"), SettingsViewModel::maskTail(kTmdbKey)}})))
            << screen().describe();
        snapshot("02-tmdb-key");
    }

    // What is on now: the live page opens on its discover tab, with the
    // spotlight of one programme on air above the rows.
    void looksAtWhatIsOnNow() {
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/live")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("live"))) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] {
            QQuickItem *spotlight = screen().firstShown(QStringLiteral("discoverSpotlight"));
            return spotlight && screen().texts(spotlight).contains(text("live.badge")) &&
                   screen().texts(spotlight).size() > 2;
        })) << "no spotlight: " << screen().describe();
        snapshot("03-live");
    }

    // Home shows the rows of the catalogue; picks the movie of the walk: the
    // first tile of "Latest years" whose title TMDB knows.
    void homeShowsTheRows() {
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/home")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("home"))) << screen().describe();
        const struct {
            const char *row;
            const char *title;
        } expected[] = {
            {"latestYears", "home.latestYears"},
            {"liveNow", "home.liveNow"},
        };
        for (const auto &e : expected) {
            const QString name = QStringLiteral("row:") + QString::fromLatin1(e.row);
            ASSERT_TRUE(screen().scrollTo(screen().waitForShown(QStringLiteral("homeRows")), name))
                << e.row << ": " << screen().describe();
            EXPECT_TRUE(screen().waitFor([&] {
                QQuickItem *row = screen().firstShown(name);
                return row && !screen().withText(text(e.title), row).isEmpty() && cardsIn(row) > 0;
            })) << e.row << ": " << screen().describe();
        }

        ASSERT_TRUE(screen().scrollTo(screen().waitForShown(QStringLiteral("homeRows")), QStringLiteral("row:latestYears")));
        snapshot("04-home");
        for (const QString &shown : tileNames()) {
            for (const trytool::TryMovie &movie : m_catalogue->movies()) {
                if (movie.tmdbId && shown.contains(movie.title)) {
                    m_movie = movie;
                    m_movieName = shown;
                    return;
                }
            }
        }
        FAIL() << "no movie that TMDB knows among the first tiles of \"Latest years\": " << screen().describe();
    }

    void opensTheMovie() {
        ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
            QQuickItem *row = screen().firstShown(QStringLiteral("row:latestYears"));
            for (QQuickItem *tile : row ? screen().shown(QStringLiteral("backdropTile"), row) : QList<QQuickItem *>()) {
                if (!screen().withText(m_movieName, tile).isEmpty())
                    return tile;
            }
            return nullptr;
        })) << screen().describe();
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("movie-detail"))) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] {
            QQuickItem *title = screen().firstShown(QStringLiteral("heroTitle"), screen().currentPage());
            return title && title->property("text").toString().contains(m_movie.title);
        })) << screen().describe();
        // TMDB's certification, which the panel does not give.
        const QStringList certifications = {"G", "PG", "PG-13", "R", "7+", "13+", "18+"};
        EXPECT_TRUE(screen().waitFor([&] {
            const QStringList shown = screen().texts(screen().currentPage());
            return std::any_of(certifications.begin(), certifications.end(),
                               [&](const QString &c) { return shown.contains(c); });
        })) << "no certification from TMDB: " << screen().describe();
        snapshot("05-movie");
    }

    void playsUntilItRuns() {
        ASSERT_TRUE(screen().click(QStringLiteral("playButton"), screen().currentPage())) << screen().describe();
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("player"))) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] {
            QQuickItem *title = screen().firstShown(QStringLiteral("playerTitle"));
            return title && title->property("text").toString().contains(m_movie.title);
        })) << screen().describe();
        // Playing: the elapsed time runs, and the length is the file's.
        EXPECT_TRUE(screen().waitFor([&] { return elapsed().value_or(0) >= 1; })) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] {
            QQuickItem *end = screen().firstShown(QStringLiteral("seekEndText"));
            return end && secondsOf(end->property("text").toString()) == 120;
        })) << screen().describe();
    }

    // Paused, the elapsed time stands still; the Right key then moves it on
    // by ten seconds.
    void pausesAndSeeksForward() {
        screen().pressKey(Qt::Key_Space);
        const QString playGlyph = QStringLiteral("\ue037");
        EXPECT_TRUE(screen().waitFor([&] {
            elapsed(); // shows the controls
            return !screen().withText(playGlyph, screen().currentPage()).isEmpty();
        })) << "no play button after the pause: " << screen().describe();
        std::optional<int> before;
        ASSERT_TRUE(screen().waitFor([&] { return (before = elapsed()).has_value(); }));
        screen().pressKey(Qt::Key_Right);
        // (A last position from before the pause may arrive late: a second.)
        EXPECT_TRUE(screen().waitFor([&] {
            const int now = elapsed().value_or(0);
            return now >= *before + 10 && now <= *before + 11;
        })) << "from " << *before << " s: " << screen().describe();
        snapshot("06-player");
    }

    void closesThePlayer() {
        screen().pressKey(Qt::Key_Escape);
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("movie-detail"))) << screen().describe();
        // A movie begun offers to start over.
        EXPECT_TRUE(screen().waitForShown(QStringLiteral("startOverButton"), screen().currentPage()))
            << screen().describe();
    }

    void findsItInTheHistoryAndContinueWatching() {
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/history")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("history"))) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] { return tilesNamed(QStringLiteral("historyTile")) == QStringList{m_movieName}; }))
            << screen().describe();
        snapshot("07-history");

        ASSERT_TRUE(screen().click(QStringLiteral("rail:/continue")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("continue"))) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] { return tilesNamed(QStringLiteral("libraryTile")) == QStringList{m_movieName}; }))
            << screen().describe();
    }

    void searchesForIt() {
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/search")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("search"))) << screen().describe();

        // What is on now: the guide's programmes come first.
        const QString programme = programmeOnAir(m_guide, *m_catalogue);
        ASSERT_FALSE(programme.isEmpty()) << "no programme on air in the guide";
        ASSERT_TRUE(screen().typeInto(QStringLiteral("searchField"), programme));
        EXPECT_TRUE(screen().waitFor([&] {
            QQuickItem *hits = screen().firstShown(QStringLiteral("searchHits"));
            return hits && screen().texts(hits).contains(text("search.programmesHeading")) &&
                   screen().texts(hits).contains(programme);
        })) << "no programme \"" << programme.toStdString() << "\": " << screen().describe();
        snapshot("08-search-programme");

        // Then the movie, typed in place of it.
        ASSERT_TRUE(screen().click(QStringLiteral("searchClear")));
        EXPECT_TRUE(screen().waitFor([&] {
            QQuickItem *field = screen().firstShown(QStringLiteral("searchField"));
            return field && field->property("text").toString().isEmpty();
        }));
        ASSERT_TRUE(screen().typeInto(QStringLiteral("searchField"), m_movie.title));
        const auto hit = [&]() -> QQuickItem * {
            QQuickItem *results = screen().firstShown(QStringLiteral("searchResults"));
            for (QQuickItem *card : results ? screen().shown(QStringLiteral("posterCard"), results) : QList<QQuickItem *>()) {
                if (card->property("name").toString().simplified() == m_movieName)
                    return card;
            }
            return nullptr;
        };
        EXPECT_TRUE(screen().waitFor([&] { return hit() != nullptr; })) << screen().describe();
        snapshot("09-search-movie");
        ASSERT_TRUE(screen().click(hit)) << screen().describe();
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("movie-detail"))) << screen().describe();
    }

    void favouritesIt() {
        const auto heartShows = [&](const QString &glyph) {
            QQuickItem *heart = screen().firstShown(QStringLiteral("favouriteButton"), screen().currentPage());
            return heart && !screen().withText(glyph, heart).isEmpty();
        };
        const QString outlined = QStringLiteral("\ue87e"), filled = QStringLiteral("\ue87d");
        EXPECT_TRUE(screen().waitFor([&] { return heartShows(outlined); })) << screen().describe();
        ASSERT_TRUE(screen().click(QStringLiteral("favouriteButton"), screen().currentPage()));
        EXPECT_TRUE(screen().waitFor([&] { return heartShows(filled); })) << "the heart did not fill";

        ASSERT_TRUE(screen().click(QStringLiteral("rail:/library")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("library"))) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] { return tilesNamed(QStringLiteral("libraryTile")) == QStringList{m_movieName}; }))
            << screen().describe();
        snapshot("10-favourites");
    }

    void switchesTheLanguage() {
        const QHash<QString, QString> german = Translations::readFlatTable(QStringLiteral("de"), QString());
        ASSERT_FALSE(german.value(QStringLiteral("nav.home")).isEmpty());
        ASSERT_NE(german.value(QStringLiteral("nav.home")), text("nav.home"));

        ASSERT_TRUE(screen().click(QStringLiteral("rail:/settings")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("settings"))) << screen().describe();
        ASSERT_TRUE(screen().scrollTo(screen().waitForShown(QStringLiteral("settingsScroll")),
                                      QStringLiteral("languagePicker")))
            << screen().describe();
        ASSERT_TRUE(screen().click(QStringLiteral("languagePicker")));
        // The list of languages opens under the picker; German is chosen.
        const QString deutsch = SettingsViewModel::languageNativeName(QStringLiteral("de"));
        ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
            const QList<QQuickItem *> entries = screen().withText(deutsch);
            return entries.isEmpty() ? nullptr : entries.constLast();
        })) << screen().describe();

        EXPECT_TRUE(screen().waitForText(german.value(QStringLiteral("settings.title")), screen().currentPage()))
            << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] {
            QQuickItem *home = screen().firstShown(QStringLiteral("rail:/home"));
            return home && !screen().withText(german.value(QStringLiteral("nav.home")), home).isEmpty() &&
                   screen().withText(QStringLiteral("Home"), home).isEmpty();
        })) << screen().describe();
        snapshot("11-german");
    }

    // The settings page's delete button of the source.
    void asksToDeleteTheSource() {
        ASSERT_TRUE(screen().scrollTo(screen().waitForShown(QStringLiteral("settingsScroll")), QStringLiteral("delete")))
            << screen().describe();
        ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
            QQuickItem *tiles = screen().firstShown(QStringLiteral("sourceTiles"));
            return tiles ? screen().firstShown(QStringLiteral("delete"), tiles) : nullptr;
        })) << screen().describe();
    }

    void removesTheSource() {
        ASSERT_NO_FATAL_FAILURE(asksToDeleteTheSource());
        // The question names the source.
        EXPECT_TRUE(screen().waitFor([&] {
            QQuickItem *dialog = screen().shownPopup(QStringLiteral("deleteSourceDialog"));
            const QStringList question = dialog ? screen().texts(dialog) : QStringList();
            return std::any_of(question.begin(), question.end(), [](const QString &t) { return t.contains(kSourceName); });
        })) << screen().describe();
        ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
            QQuickItem *dialog = screen().shownPopup(QStringLiteral("deleteSourceDialog"));
            return dialog ? screen().firstShown(QStringLiteral("confirmYes"), dialog) : nullptr;
        }));
        EXPECT_TRUE(screen().waitForShown(QStringLiteral("emptyAddSource"))) << screen().describe();

        // The catalogue is gone: home welcomes again, the movies page is empty
        // and the favourite went with its source.
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/home")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("home"))) << screen().describe();
        EXPECT_TRUE(screen().waitForShown(QStringLiteral("addFirstSource"))) << screen().describe();
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/movies")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("movies"))) << screen().describe();
        EXPECT_TRUE(screen().waitForText(text("movies.empty"))) << screen().describe();
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/library")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("library"))) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] { return tilesNamed(QStringLiteral("libraryTile")).isEmpty(); }))
            << screen().describe();
        snapshot("12-removed");
    }

    // --- what the steps read -------------------------------------------------

    ScreenDriver &screen() { return *m_screen; }

    // With MORVET_WALK_SHOTS=<folder>, a picture of the window after each
    // step, for looking at the screens of a walk.
    void snapshot(const char *name) {
        const QString folder = qEnvironmentVariable("MORVET_WALK_SHOTS");
        if (folder.isEmpty() || !m_screen)
            return;
        QDir().mkpath(folder);
        drainEvents();
        screen().window().grabWindow().save(QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png")));
    }

    // The elapsed time the seek bar shows; the pointer is moved over the
    // picture first, as a person does to see the controls.
    std::optional<int> elapsed() {
        QQuickItem *start = screen().firstShown(QStringLiteral("seekStartText"));
        if (!start) {
            m_pointerAt = m_pointerAt == QPoint(400, 300) ? QPoint(420, 320) : QPoint(400, 300);
            QTest::mouseMove(&screen().window(), m_pointerAt);
            return std::nullopt;
        }
        return secondsOf(start->property("text").toString());
    }

    // The number of cards of a row: the count of the list it shows.
    int cardsIn(QQuickItem *row) {
        int count = 0;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if (item->inherits("QQuickListView") && screen().isShown(item))
                count += item->property("count").toInt();
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(row);
        return count;
    }

    // The names on the tiles of "Latest years" that lie wholly in the window.
    QStringList tileNames() {
        QStringList names;
        QQuickItem *row = screen().firstShown(QStringLiteral("row:latestYears"));
        for (QQuickItem *tile : row ? screen().shown(QStringLiteral("backdropTile"), row) : QList<QQuickItem *>()) {
            QQuickItem *name = screen().firstShown(QStringLiteral("tileName"), tile);
            if (name && tile->mapToScene(QPointF(tile->width(), 0)).x() <= screen().window().width())
                names.append(name->property("text").toString());
        }
        return names;
    }

    // The names the shown tiles of the current page show.
    QStringList tilesNamed(const QString &tileName) {
        QStringList names;
        for (QQuickItem *tile : screen().shown(tileName, screen().currentPage())) {
            const QString name = tile->property("name").toString().simplified();
            if (screen().texts(tile).contains(tile->property("name").toString()))
                names.append(name);
            else
                names.append(QStringLiteral("(not shown) ") + name);
        }
        return names;
    }

    QString m_home;
    ScopedEnvironment m_environment;
    std::unique_ptr<trytool::Catalogue> m_catalogue;
    QByteArray m_guide;
    std::unique_ptr<trytool::ArtworkServer> m_artwork;
    std::unique_ptr<MediaFileServer> m_media;
    std::unique_ptr<FakeXtreamPanel> m_panel;
    std::unique_ptr<FakeTmdb> m_tmdb;
    QList<bool> m_screenSaver;
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<StartupContext> m_context;
    std::unique_ptr<ScreenDriver> m_screen;
    QPoint m_pointerAt;
    bool m_handlerInstalled = false;

    trytool::TryMovie m_movie;
    QString m_movieName;
};

} // namespace

TEST_F(Walkthrough, FromTheFirstSourceToItsRemovalAndNoSecretLeftBehind) {
    ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
    ASSERT_NO_FATAL_FAILURE(addsThePanel());
    ASSERT_NO_FATAL_FAILURE(entersTheTmdbKey());
    ASSERT_NO_FATAL_FAILURE(looksAtWhatIsOnNow());
    ASSERT_NO_FATAL_FAILURE(homeShowsTheRows());
    ASSERT_NO_FATAL_FAILURE(opensTheMovie());
    ASSERT_NO_FATAL_FAILURE(playsUntilItRuns());
    ASSERT_NO_FATAL_FAILURE(pausesAndSeeksForward());
    ASSERT_NO_FATAL_FAILURE(closesThePlayer());
    ASSERT_NO_FATAL_FAILURE(findsItInTheHistoryAndContinueWatching());
    ASSERT_NO_FATAL_FAILURE(searchesForIt());
    ASSERT_NO_FATAL_FAILURE(favouritesIt());
    ASSERT_NO_FATAL_FAILURE(switchesTheLanguage());
    ASSERT_NO_FATAL_FAILURE(removesTheSource());

    // Nothing the walk left behind holds a secret: every file of the scratch
    // home (settings, the database with its journal, caches), the log lines
    // and Qt's messages.
    const SecretScan scan({{QStringLiteral("panel password"), kPanelPassword.toUtf8()},
                           {QStringLiteral("TMDB key"), kTmdbKey.toUtf8()}});
    QList<SecretScan::Hit> hits = scan.folder(m_home);
    EXPECT_GT(scan.filesRead(), 0);
    EXPECT_TRUE(QFileInfo::exists(AppPaths::databaseFile()));
    hits += scan.bytes(m_log->lines().join(QLatin1Char('\n')).toUtf8(), QStringLiteral("log lines"));
    hits += scan.bytes(qtMessages().join(QLatin1Char('\n')).toUtf8(), QStringLiteral("Qt messages"));
    EXPECT_TRUE(hits.isEmpty()) << SecretScan::describe(hits);
}

// The scan finds a secret in every form it could be written in, at any place
// in a longer text, and nothing in a text without it.
TEST(SecretScan, FindsEachFormOfASecret) {
    const QByteArray secret = "Wk7!pa55#Qz;9&Rv@x y";
    const SecretScan scan({{QStringLiteral("password"), secret}});
    const struct {
        const char *label;
        QByteArray data;
        const char *form; // null: no hit
    } cases[] = {
        {"raw", "password=" + secret + "&x", "raw or percent-encoded"},
        {"fully encoded", "p=" + QUrl::toPercentEncoding(QString::fromUtf8(secret)), "raw or percent-encoded"},
        {"lower-case hex", QByteArray("Wk7%21pa55%23Qz%3b9%26Rv%40x%20y"), "raw or percent-encoded"},
        {"path encoding", QUrl(QStringLiteral("http://h/live/u/") + QString::fromUtf8(secret) + QStringLiteral("/1.ts"))
                              .toEncoded(),
         "raw or percent-encoded"},
        {"form encoding", QByteArray("Wk7%21pa55%23Qz%3B9%26Rv%40x+y"), "raw or percent-encoded"},
        {"some characters encoded", QByteArray("Wk7!pa55%23Qz;9&Rv@x%20y"), "raw or percent-encoded"},
        {"base64", ("user:" + secret).toBase64(), "base64"},
        {"base64, shifted", ("ab:" + secret + "tail").toBase64(), "base64"},
        {"base64url", ("u:" + secret).toBase64(QByteArray::Base64UrlEncoding), "base64url"},
        {"another text", "password=Wk7!pa55#Qz;9&Rv@y", nullptr},
        {"cut short", secret.left(secret.size() - 1), nullptr},
    };
    for (const auto &c : cases) {
        const QList<SecretScan::Hit> hits = scan.bytes("\x01\xff prefix " + c.data + " suffix", QString::fromLatin1(c.label));
        if (!c.form) {
            EXPECT_TRUE(hits.isEmpty()) << c.label << ": " << SecretScan::describe(hits);
            continue;
        }
        EXPECT_TRUE(std::any_of(hits.begin(), hits.end(), [&](const SecretScan::Hit &h) { return h.form == c.form; }))
            << c.label << ": " << c.data.toStdString();
    }
}

// --- walks of single screens over the same setting -----------------------------

namespace {

// The walks of one screen each: a playlist picked in the file dialog, pages
// opened again while their first copy waits further down the stack, the
// search in a browser's list.
class WalkthroughScreens : public Walkthrough {
protected:
    // The text field inside a form field of the current page.
    std::function<QQuickItem *()> inputOf(const char *field) {
        return [this, field]() -> QQuickItem * {
            QQuickItem *outer = screen().firstShown(QString::fromLatin1(field), screen().currentPage());
            return outer ? screen().firstShown(QStringLiteral("input"), outer) : nullptr;
        };
    }

    // Opens a title from its browser, found with "Search in list".
    void opensFromTheBrowser(const QString &browser, const QString &title, const QString &detailRoute) {
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/") + browser));
        ASSERT_TRUE(screen().waitForRoute(browser)) << screen().describe();
        ASSERT_TRUE(screen().typeInto(QStringLiteral("browseSearch"), title));
        ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
            for (QQuickItem *card : screen().shown(QStringLiteral("posterCard"), screen().currentPage())) {
                if (card->property("name").toString().contains(title))
                    return card;
            }
            return nullptr;
        })) << title.toStdString() << ": " << screen().describe();
        ASSERT_TRUE(screen().waitForRoute(detailRoute)) << screen().describe();
        EXPECT_TRUE(waitForTitle(title)) << screen().describe();
    }

    // The page's heading shows the title (a card may leave out its country
    // code or year).
    bool waitForTitle(const QString &name) {
        static const QRegularExpression decorations(QStringLiteral(R"(^[A-Z]{2,5}: |\s*\(\d{4}\)$)"));
        const QString core = QString(name).remove(decorations).simplified();
        return screen().waitFor([&] {
            QQuickItem *title = screen().firstShown(QStringLiteral("heroTitle"), screen().currentPage());
            const QString shown = title ? title->property("text").toString().remove(decorations).simplified() : QString();
            return !core.isEmpty() && !shown.isEmpty() && (shown.contains(core) || core.contains(shown));
        });
    }

    // The similar titles' row of the detail page on top, scrolled into view.
    QQuickItem *similarRow() {
        QQuickItem *page = screen().currentPage();
        QQuickItem *scroll = page ? screen().firstShown(QStringLiteral("detailScroll"), page) : nullptr;
        return scroll ? screen().scrollTo(scroll, QStringLiteral("similarRow")) : nullptr;
    }
    QList<QQuickItem *> similarCards() {
        QQuickItem *row = similarRow();
        return row ? screen().shown(QStringLiteral("posterCard"), row) : QList<QQuickItem *>();
    }

    // From the detail page on top: a similar title's page, and from there the
    // first title again, while its first page waits below. The similar titles
    // are tried in turn until one of them lists the first among its own.
    // Clicks what `find` gives until the route stack holds `size` pages: the
    // similar titles' row is made again when the related titles are rebuilt
    // (after a load, while the details are filled in), and a click that
    // lands on a card as it is replaced opens nothing, as a person would
    // see and click again.
    bool clickUntilPushed(const std::function<QQuickItem *()> &find, qsizetype size) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (screen().click(find) &&
                screen().waitFor([&] { return appRouter().stack().size() == size; }, 10000))
                return true;
            if (appRouter().stack().size() == size)
                return true;
        }
        return false;
    }

    void opensItAgainThroughASimilarTitle(const QString &title, const QString &detailRoute) {
        const qsizetype below = appRouter().stack().size();
        ASSERT_TRUE(screen().waitFor([&] { return !similarCards().isEmpty(); }))
            << "no similar titles: " << screen().describe();
        const int tries = int(std::min<qsizetype>(similarCards().size(), 6));
        for (int i = 0; i < tries; ++i) {
            QString other;
            ASSERT_TRUE(clickUntilPushed(
                [&]() -> QQuickItem * {
                    const QList<QQuickItem *> cards = similarCards();
                    if (cards.size() <= i)
                        return nullptr;
                    other = cards.at(i)->property("name").toString();
                    return cards.at(i);
                },
                below + 1))
                << screen().describe();
            EXPECT_TRUE(waitForTitle(other)) << screen().describe();
            const auto firstTitle = [&]() -> QQuickItem * {
                for (QQuickItem *card : similarCards()) {
                    if (card->property("name").toString().contains(title))
                        return card;
                }
                return nullptr;
            };
            if (screen().waitFor([&] { return firstTitle() != nullptr; }, 5000)) {
                ASSERT_TRUE(clickUntilPushed(firstTitle, below + 2)) << screen().describe();
                EXPECT_TRUE(screen().waitForRoute(detailRoute)) << screen().describe();
                return;
            }
            ASSERT_TRUE(screen().click(QStringLiteral("backButton"), screen().currentPage())) << screen().describe();
            ASSERT_TRUE(screen().waitFor([&] { return appRouter().stack().size() == below; })) << screen().describe();
        }
        FAIL() << "none of the similar titles of " << title.toStdString() << " lists it again";
    }
};

} // namespace

// "Choose file…" on the add page opens the file dialog; the playlist picked
// in it fills the field, and the source it makes loads its channels.
// Arabic is read from the right: the whole window mirrors, the rail on the
// right and each settings row starting there with its icon beside its
// label; none of the other eight languages mirrors it.
TEST_F(Walkthrough, OnlyALanguageReadFromTheRightMirrorsTheWindow) {
    startsOnTheWelcome();
    ASSERT_TRUE(screen().click(QStringLiteral("rail:/settings"))) << screen().describe();
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("settings"))) << screen().describe();
    QQuickWindow &window = screen().window();
    const qreal width = window.width();
    const auto sceneRect = [](const QQuickItem *item) { return item->mapRectToScene(item->boundingRect()); };
    for (const QString &code : Translations::builtInCodes()) {
        SCOPED_TRACE(code.toStdString());
        await(localeProvider().setLocale(code));
        const bool mirrored = code == u"ar";
        QQuickItem *rail = nullptr;
        ASSERT_TRUE(screen().waitFor([&] {
            rail = screen().firstShown(QStringLiteral("sideRail"));
            return rail && (sceneRect(rail).right() >= width - 1) == mirrored;
        })) << "the rail at " << (rail ? sceneRect(rail).x() : -1);
        EXPECT_EQ(sceneRect(rail).left() <= 1, !mirrored);

        // The globe stands right beside the words it goes with, before them
        // in the reading.
        QQuickItem *icon = screen().firstShown(QStringLiteral("languageIcon"));
        QQuickItem *label = screen().firstShown(QStringLiteral("languageLabel"));
        ASSERT_TRUE(icon && label);
        const QRectF at = sceneRect(label);
        const qreal drawn = label->property("contentWidth").toReal();
        const bool alignedRight = label->property("effectiveHorizontalAlignment").toInt() == Qt::AlignRight;
        const QRectF words(alignedRight ? at.right() - drawn : at.left(), at.top(), drawn, at.height());
        const QRectF globe = sceneRect(icon);
        const qreal gap = mirrored ? globe.left() - words.right() : words.left() - globe.right();
        EXPECT_GE(gap, 0) << "globe " << globe.x() << ", words " << words.x() << " to " << words.right();
        EXPECT_LE(gap, 24) << "globe " << globe.x() << ", words " << words.x() << " to " << words.right();

        // In the picture: the accent bar of the chosen destination stands
        // at the rail's edge where the reading starts.
        const QImage shot = window.grabWindow();
        QQuickItem *entry = screen().firstShown(QStringLiteral("rail:/settings"));
        ASSERT_TRUE(entry);
        const QRectF entryAt = sceneRect(entry);
        const qreal scale = shot.width() / width;
        const int y = int(entryAt.center().y() * scale);
        QList<qreal> accent;
        for (int x = int(entryAt.left() * scale); x < int(entryAt.right() * scale); ++x) {
            if (shot.pixelColor(x, y) == AppTheme::kAccent)
                accent.append(x / scale);
        }
        ASSERT_FALSE(accent.isEmpty());
        const qreal fromStart = mirrored ? entryAt.right() - *std::max_element(accent.begin(), accent.end())
                                         : *std::min_element(accent.begin(), accent.end()) - entryAt.left();
        EXPECT_GE(fromStart, 16);
        EXPECT_LE(fromStart, 26);
        snapshot(qPrintable(QStringLiteral("mirror-") + code));
    }
}

TEST_F(WalkthroughScreens, AnM3uPlaylistPickedInTheFileDialog) {
    ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
    const QString playlist = QDir(m_home).filePath(QStringLiteral("walk.m3u"));
    const QString stream = m_media->url(QStringLiteral("/live/channel.ts")).toString();
    {
        QFile file(playlist);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#EXTM3U\n#EXTINF:-1 tvg-id=\"news.walk\" group-title=\"News\",Walk News\n" + stream.toUtf8() +
                   "\n#EXTINF:-1 tvg-id=\"sport.walk\" group-title=\"Sport\",Walk Sport\n" + stream.toUtf8() + "\n");
    }

    ASSERT_TRUE(screen().click(QStringLiteral("addFirstSource"))) << screen().describe();
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("sources-add"))) << screen().describe();
    ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
        const QList<QQuickItem *> tabs = screen().withText(text("addSource.tabM3u"), screen().currentPage());
        return tabs.isEmpty() ? nullptr : tabs.first();
    }));
    ASSERT_TRUE(screen().typeInto(inputOf("m3uName"), QStringLiteral("Walk playlist")));
    ASSERT_TRUE(screen().click(QStringLiteral("browse"), screen().currentPage()));

    // Qt's own dialog (this platform has none of the desktop's): it opens in
    // the home folder, where the playlist is.
    ASSERT_TRUE(screen().waitForShown(QStringLiteral("fileDialogListView"))) << screen().describe();
    ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
        QQuickItem *files = screen().firstShown(QStringLiteral("fileDialogListView"));
        const QList<QQuickItem *> entries = files ? screen().withText(QStringLiteral("walk.m3u"), files) : QList<QQuickItem *>();
        return entries.isEmpty() ? nullptr : entries.first();
    })) << screen().describe();
    snapshot("20-file-dialog");
    ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
        const QList<QQuickItem *> open = screen().withText(QStringLiteral("Open"));
        return open.isEmpty() ? nullptr : open.last();
    })) << screen().describe();
    EXPECT_TRUE(screen().waitUntilGone(QStringLiteral("fileDialogListView"))) << screen().describe();
    EXPECT_TRUE(screen().waitFor([&] { return inputOf("m3uAddress")() && inputOf("m3uAddress")()->property("text").toString() == playlist; }))
        << screen().describe();

    ASSERT_TRUE(screen().click(QStringLiteral("save"), screen().currentPage()));
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("sources"))) << screen().describe();
    const QString liveCount = text("nav.live") + QLatin1Char(' ') + QLocale().toString(qint64(2));
    EXPECT_TRUE(screen().waitFor([&] {
        const QStringList shown = screen().texts();
        return shown.contains(QStringLiteral("Walk playlist")) &&
               std::any_of(shown.begin(), shown.end(), [&](const QString &t) { return t.contains(liveCount); });
    })) << screen().describe();
}

// A detail page opened while its first copy waits further down the stack
// (the title, a similar one, the title again) shows what the first one
// shows: the series, not "not in your library", and the similar titles.
TEST_F(WalkthroughScreens, APageOpenedAgainShowsWhatItsFirstCopyShows) {
    ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
    ASSERT_NO_FATAL_FAILURE(addsThePanel());

    const auto shown = [&](int category, const QList<trytool::TryCategory> &categories) {
        return categories[category].genre != trytool::Genre::Adult;
    };
    QString series, movie;
    for (const trytool::TrySeries &s : m_catalogue->series()) {
        if (series.isEmpty() && shown(s.category, m_catalogue->seriesCategories()))
            series = s.title;
    }
    for (const trytool::TryMovie &m : m_catalogue->movies()) {
        if (movie.isEmpty() && shown(m.category, m_catalogue->vodCategories()))
            movie = m.title;
    }

    ASSERT_NO_FATAL_FAILURE(opensFromTheBrowser(QStringLiteral("series"), series, QStringLiteral("series-detail")));
    snapshot("24-series");
    ASSERT_NO_FATAL_FAILURE(opensItAgainThroughASimilarTitle(series, QStringLiteral("series-detail")));
    EXPECT_TRUE(waitForTitle(series)) << screen().describe();
    EXPECT_FALSE(screen().texts(screen().currentPage()).contains(text("series.notFound"))) << screen().describe();
    EXPECT_TRUE(screen().waitFor([&] { return !similarCards().isEmpty(); }))
        << "the second copy shows no similar titles: " << screen().describe();

    ASSERT_NO_FATAL_FAILURE(opensFromTheBrowser(QStringLiteral("movies"), movie, QStringLiteral("movie-detail")));
    ASSERT_NO_FATAL_FAILURE(opensItAgainThroughASimilarTitle(movie, QStringLiteral("movie-detail")));
    EXPECT_TRUE(waitForTitle(movie)) << screen().describe();
    EXPECT_TRUE(screen().waitFor([&] { return !similarCards().isEmpty(); }))
        << "the second copy shows no similar titles: " << screen().describe();
    snapshot("25-movie-again");
}

// "Search in list" keeps its field while the list filters: typed letter by
// letter, the whole word is in it and the list shows what has it.
TEST_F(WalkthroughScreens, SearchInTheListTakesAWholeWord) {
    ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
    ASSERT_NO_FATAL_FAILURE(addsThePanel());
    for (const QString &browser : {QStringLiteral("movies"), QStringLiteral("series")}) {
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/") + browser));
        ASSERT_TRUE(screen().waitForRoute(browser)) << screen().describe();
        QQuickItem *first = screen().waitForShown(QStringLiteral("posterCard"), screen().currentPage());
        ASSERT_TRUE(first) << screen().describe();
        // A word of a title the browser shows, typed as a person types it.
        QString word;
        for (const QString &part : first->property("name").toString().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (part.size() > word.size() && std::all_of(part.begin(), part.end(), [](QChar c) { return c.isLetter(); }))
                word = part;
        }
        ASSERT_GE(word.size(), 3) << first->property("name").toString().toStdString();
        ASSERT_TRUE(screen().click(QStringLiteral("browseSearch"), screen().currentPage()));
        for (const QChar letter : word) {
            screen().typeText(QString(letter));
            drainEvents(); // the list filters between the letters, as it does for a person
        }
        QQuickItem *field = screen().firstShown(QStringLiteral("browseSearch"), screen().currentPage());
        ASSERT_TRUE(field);
        EXPECT_TRUE(screen().waitFor([&] {
            QQuickItem *now = screen().firstShown(QStringLiteral("browseSearch"), screen().currentPage());
            return now && now->property("text").toString() == word && now->hasActiveFocus();
        })) << browser.toStdString() << ": " << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] {
            const QList<QQuickItem *> cards = screen().shown(QStringLiteral("posterCard"), screen().currentPage());
            return !cards.isEmpty() && std::all_of(cards.begin(), cards.end(), [&](QQuickItem *card) {
                return card->property("name").toString().contains(word, Qt::CaseInsensitive);
            });
        })) << browser.toStdString() << ": " << screen().describe();
        snapshot(browser == u"movies" ? "22-search-in-movies" : "23-search-in-series");
    }
}

// Settings › Manage sources: the list of sources is a page pushed over the
// settings, with the back arrow of the other pushed pages, and the rail
// marks Settings all the way; the arrow leads back to the settings.
TEST_F(WalkthroughScreens, TheSourceListOfTheSettingsLeadsBackToThem) {
    ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
    ASSERT_NO_FATAL_FAILURE(addsThePanel());
    const auto railMarks = [&](const char *route) {
        QQuickItem *entry = screen().firstShown(QStringLiteral("rail:") + QString::fromLatin1(route));
        return entry && entry->property("selected").toBool();
    };
    ASSERT_TRUE(screen().click(QStringLiteral("rail:/settings")));
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("settings"))) << screen().describe();
    ASSERT_TRUE(screen().scrollTo(screen().waitForShown(QStringLiteral("settingsScroll")), QStringLiteral("sourcesLink")))
        << screen().describe();
    ASSERT_TRUE(screen().click(QStringLiteral("sourcesLink")));
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("sources"))) << screen().describe();
    EXPECT_TRUE(screen().waitFor([&] { return railMarks("/settings") && !railMarks("/home"); }));
    snapshot("26-sources-from-settings");
    ASSERT_TRUE(screen().click(QStringLiteral("backButton"), screen().currentPage())) << screen().describe();
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("settings"))) << screen().describe();
    EXPECT_TRUE(railMarks("/settings"));
}

namespace {

// Whether every country heading the browser's sidebar shows stands over its
// own categories: the entry right under a heading is one of its bucket's.
// (A heading pinned at the top stands over its own entries too.)
::testing::AssertionResult headingsOverTheirCategories(ScreenDriver &screen) {
    QQuickItem *sidebar = screen.firstShown(QStringLiteral("browseSidebar"), screen.currentPage());
    if (!sidebar)
        return ::testing::AssertionFailure() << "no sidebar: " << screen.describe();
    auto *model = sidebar->property("model").value<QAbstractItemModel *>();
    auto *content = sidebar->property("contentItem").value<QQuickItem *>();
    if (!model || !content)
        return ::testing::AssertionFailure() << "no sidebar model";
    const int sectionRole = model->roleNames().key("section");
    QList<QQuickItem *> headings, entries;
    for (QQuickItem *child : content->childItems()) {
        if (!child->isVisible() || child->height() <= 0 || !screen.isShown(child))
            continue;
        if (child->property("kind").isValid())
            entries.append(child);
        else if (child->property("sectionName").isValid())
            headings.append(child);
    }
    if (headings.isEmpty())
        return ::testing::AssertionFailure() << "no country heading shows";
    for (QQuickItem *heading : headings) {
        QQuickItem *under = nullptr;
        for (QQuickItem *entry : entries) {
            if (entry->y() >= heading->y() + heading->height() - 1 && (!under || entry->y() < under->y()))
                under = entry;
        }
        if (!under)
            continue;
        const QString section = heading->property("sectionName").toString();
        const QString entrySection = model->data(model->index(under->property("index").toInt(), 0), sectionRole).toString();
        if (entrySection != section)
            return ::testing::AssertionFailure()
                   << "the heading of \"" << section.toStdString() << "\" stands over \""
                   << under->property("label").toString().toStdString() << "\" of \"" << entrySection.toStdString() << "\"";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// The sidebar's country headings stay over their own categories after a
// return: to the series browser from a series page, to the channels from
// the player.
TEST_F(WalkthroughScreens, SidebarHeadingsStayOverTheirCategoriesAfterAReturn) {
    ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
    ASSERT_NO_FATAL_FAILURE(addsThePanel());

    ASSERT_TRUE(screen().click(QStringLiteral("rail:/series")));
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("series"))) << screen().describe();
    ASSERT_TRUE(screen().waitForShown(QStringLiteral("posterCard"), screen().currentPage())) << screen().describe();
    EXPECT_TRUE(screen().waitFor([&] { return bool(headingsOverTheirCategories(screen())); }))
        << headingsOverTheirCategories(screen()).message();
    ASSERT_TRUE(screen().click(QStringLiteral("posterCard"), screen().currentPage()));
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("series-detail"))) << screen().describe();
    ASSERT_TRUE(screen().click(QStringLiteral("backButton"), screen().currentPage())) << screen().describe();
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("series"))) << screen().describe();
    drainEvents();
    EXPECT_TRUE(headingsOverTheirCategories(screen())) << "after the series page";
    snapshot("27-series-after-return");

    ASSERT_TRUE(screen().click(QStringLiteral("rail:/live")));
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("live"))) << screen().describe();
    ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
        const QList<QQuickItem *> tabs = screen().withText(text("live.tabChannels"), screen().currentPage());
        return tabs.isEmpty() ? nullptr : tabs.first();
    }));
    ASSERT_TRUE(screen().waitForShown(QStringLiteral("channelTile"), screen().currentPage())) << screen().describe();
    EXPECT_TRUE(screen().waitFor([&] { return bool(headingsOverTheirCategories(screen())); }))
        << headingsOverTheirCategories(screen()).message();
    // The hero comes with the guide's current programmes and moves the tiles
    // down: a click before it would land where the tile was.
    ASSERT_TRUE(screen().waitForText(text("common.watch"), screen().currentPage())) << screen().describe();
    drainEvents();
    ASSERT_TRUE(screen().click(QStringLiteral("channelTile"), screen().currentPage()));
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("player"))) << screen().describe();
    screen().pressKey(Qt::Key_Escape);
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("live"))) << screen().describe();
    ASSERT_TRUE(screen().waitForShown(QStringLiteral("channelTile"), screen().currentPage())) << screen().describe();
    drainEvents();
    EXPECT_TRUE(headingsOverTheirCategories(screen())) << "after the player";
    snapshot("28-channels-after-return");
}

// Every browser opens at its top, its hero and heading in view, on its
// first visit as on any later one.
TEST_F(WalkthroughScreens, ABrowserOpensAtItsTop) {
    ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
    ASSERT_NO_FATAL_FAILURE(addsThePanel());
    for (const QString &browser : {QStringLiteral("series"), QStringLiteral("movies"), QStringLiteral("series")}) {
        SCOPED_TRACE(browser.toStdString());
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/") + browser));
        ASSERT_TRUE(screen().waitForRoute(browser)) << screen().describe();
        ASSERT_TRUE(screen().waitForShown(QStringLiteral("posterCard"), screen().currentPage())) << screen().describe();
        // Until the hero and the artwork have settled.
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(50);
            drainEvents();
        }
        QQuickItem *heading = screen().firstShown(QStringLiteral("browseHeading"), screen().currentPage());
        ASSERT_TRUE(heading) << "the heading is scrolled away: " << screen().describe();
        QQuickItem *panel = heading;
        while (panel && !panel->inherits("QQuickListView"))
            panel = panel->parentItem();
        ASSERT_TRUE(panel);
        EXPECT_NEAR(panel->property("contentY").toReal(), panel->property("originY").toReal(), 0.5);
    }
}

// --- the keyboard alone ------------------------------------------------------

namespace {

// Walks with Tab, Shift+Tab, Enter and Space only (the back arrow included).
class KeyboardWalk : public WalkthroughScreens {
protected:
    // One stop of the focus: what it was and where, taken when it was
    // reached (a list may show another item in the same delegate later).
    struct Stop {
        QPointer<QQuickItem> item;
        QString name;
        QString shownName; // the card's or tile's title
        QQuickItem *list = nullptr; // the scrolling list whose line it is in
        qreal along = 0;   // its place along that line
        qreal down = 0;    // the line's place down the page's own list
        bool shown = false;
        bool marked = false;
    };

    QQuickItem *focused() { return screen().window().activeFocusItem(); }

    static QString nameOf(const QQuickItem *item) { return item ? item->objectName() : QStringLiteral("(none)"); }

    // What a card or tile shows as its title.
    QString shownNameOf(QQuickItem *item) {
        if (!item)
            return {};
        if (item->objectName() == u"posterCard")
            return item->property("name").toString();
        QQuickItem *title = screen().firstShown(QStringLiteral("tileName"), item);
        return title ? title->property("text").toString() : QString();
    }

    // The mark of the focus: a raised card, or a ring in the accent.
    bool isMarked(QQuickItem *item) {
        if (!item)
            return false;
        if (item->property("raised").toBool())
            return true;
        for (QQuickItem *ring : screen().shown(QStringLiteral("focusRing"), item)) {
            if (ring->property("border").value<QObject *>() &&
                ring->property("border").value<QObject *>()->property("color").value<QColor>() == AppTheme::kAccent)
                return true;
        }
        return false;
    }

    // Presses Tab (Shift+Tab backward) once; where the focus then stands.
    Stop tab(bool backward = false) {
        screen().pressKey(Qt::Key_Tab, backward ? Qt::ShiftModifier : Qt::NoModifier);
        drainEvents();
        Stop stop;
        stop.item = focused();
        stop.name = nameOf(stop.item);
        stop.shownName = shownNameOf(stop.item);
        stop.shown = screen().waitFor([&] { return stop.item && screen().isShown(stop.item); }, 3000);
        stop.marked = isMarked(stop.item);
        QQuickItem *rows = screen().firstShown(QStringLiteral("homeRows"));
        QQuickItem *rowsContent = rows ? rows->property("contentItem").value<QQuickItem *>() : nullptr;
        for (QQuickItem *at = stop.item ? stop.item->parentItem() : nullptr; at; at = at->parentItem()) {
            QQuickItem *view = at->parentItem();
            if (view && view->inherits("QQuickListView") && view->property("contentItem").value<QQuickItem *>() == at &&
                view->property("orientation").toInt() == Qt::Horizontal) {
                stop.list = view;
                stop.along = stop.item->mapToItem(at, QPointF(stop.item->width() / 2, 0)).x();
                break;
            }
        }
        if (stop.item && rowsContent)
            stop.down = stop.item->mapToItem(rowsContent, QPointF(0, 0)).y();
        return stop;
    }

    // Tab until the focus is on an item that `wanted` takes; that stop, or
    // one without an item after `presses` presses.
    Stop tabTo(const std::function<bool(const Stop &)> &wanted, int presses = 80, bool backward = false) {
        for (int i = 0; i < presses; ++i) {
            const Stop stop = tab(backward);
            if (stop.item && wanted(stop))
                return stop;
        }
        return {};
    }
    Stop tabTo(const QString &name, int presses = 80, bool backward = false) {
        return tabTo([&](const Stop &stop) { return stop.name == name; }, presses, backward);
    }

    void press(Qt::Key key) {
        screen().pressKey(key);
        drainEvents();
    }

    // The rail's destinations in the order Tab takes them: the rail from the
    // top, the profile at its foot.
    static QStringList railStops() {
        QStringList stops;
        QString profile;
        for (const ShellModel::NavItem &item : ShellModel::navItems()) {
            if (item.route == u"/profile")
                profile = QStringLiteral("rail:") + item.route;
            else
                stops.append(QStringLiteral("rail:") + item.route);
        }
        stops.append(profile);
        return stops;
    }

    void showsHomeWithRows() {
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/home")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("home"))) << screen().describe();
        ASSERT_TRUE(screen().waitFor([&] {
            QQuickItem *row = screen().firstShown(QStringLiteral("row:latestYears"));
            return row && cardsIn(row) > 3 && screen().firstShown(QStringLiteral("heroPlay"));
        })) << screen().describe();
        // The focus where a new page puts it: on the page, with no mark.
        ASSERT_TRUE(screen().waitFor([&] { return focused() && focused()->objectName().isEmpty(); }))
            << nameOf(focused()).toStdString();
    }

    // From the page's first stop on: every stop shown and marked, the
    // home page's lines one after the other and each line from the side
    // the reading starts at.
    void checkReadingOrder(const QList<Stop> &stops, bool fromRight) {
        for (qsizetype i = 0; i < stops.size(); ++i) {
            const Stop &stop = stops.at(i);
            SCOPED_TRACE(std::to_string(i) + ": " + stop.name.toStdString() + " " + stop.shownName.toStdString());
            EXPECT_TRUE(stop.shown) << "off the screen";
            EXPECT_TRUE(stop.marked) << "no mark";
            if (i == 0)
                continue;
            const Stop &before = stops.at(i - 1);
            if (stop.list && stop.list == before.list) {
                if (fromRight)
                    EXPECT_LT(stop.along, before.along);
                else
                    EXPECT_GT(stop.along, before.along);
            } else if (stop.list && before.list) {
                EXPECT_GT(stop.down, before.down) << "a line above the one before";
            }
        }
    }
};

} // namespace

// Home with the keyboard alone: Tab goes through the rail's destinations in
// their order, then the hero's buttons, then the rows card by card, each
// scrolled into view and marked; Enter opens the card that has the focus
// (the one on the screen), and after Back the focus is on that card again.
TEST_F(KeyboardWalk, HomeInTabOrderAndBackToTheOpenedCard) {
    ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
    ASSERT_NO_FATAL_FAILURE(addsThePanel());
    ASSERT_NO_FATAL_FAILURE(showsHomeWithRows());

    const QStringList rail = railStops();
    QList<Stop> stops;
    for (int i = 0; i < rail.size() + 60; ++i)
        stops.append(tab());
    for (qsizetype i = 0; i < rail.size(); ++i) {
        EXPECT_EQ(stops.at(i).name, rail.at(i)) << i;
        EXPECT_TRUE(stops.at(i).marked) << rail.at(i).toStdString();
    }
    const QList<Stop> page = stops.mid(rail.size());
    ASSERT_GE(page.size(), 2);
    EXPECT_EQ(page.at(0).name, "heroPlay");
    EXPECT_EQ(page.at(1).name, "heroDetails");
    checkReadingOrder(page, false);
    EXPECT_TRUE(std::any_of(page.begin(), page.end(), [](const Stop &s) { return s.name == u"backdropTile"; }));
    snapshot("40-keyboard-home");

    // Shift+Tab walks back the same way.
    const Stop last = stops.constLast();
    const Stop before = tab(true);
    EXPECT_EQ(before.item, stops.at(stops.size() - 2).item) << before.name.toStdString();
    EXPECT_EQ(tab().item, last.item);

    // The third tile of "Latest years", opened with Enter.
    int tiles = 0;
    const Stop card = tabTo([&](const Stop &stop) {
        QQuickItem *row = screen().firstShown(QStringLiteral("row:latestYears"));
        bool inRow = false;
        for (QQuickItem *at = stop.item; at && !inRow; at = at->parentItem())
            inRow = at == row;
        return inRow && stop.name == u"backdropTile" && ++tiles == 3;
    });
    ASSERT_TRUE(card.item) << "no third tile in \"Latest years\"";
    ASSERT_FALSE(card.shownName.isEmpty());
    snapshot("41-keyboard-home-card");
    press(Qt::Key_Return);
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("movie-detail"))) << screen().describe();
    EXPECT_TRUE(waitForTitle(card.shownName)) << card.shownName.toStdString() << ": " << screen().describe();

    // Back with the keyboard: the back arrow, then Enter.
    ASSERT_TRUE(tabTo(QStringLiteral("backButton")).item) << screen().describe();
    press(Qt::Key_Return);
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("home"))) << screen().describe();
    EXPECT_TRUE(screen().waitFor([&] {
        return focused() && focused()->objectName() == u"backdropTile" && shownNameOf(focused()) == card.shownName &&
               screen().isShown(focused()) && isMarked(focused());
    })) << "the focus is on " << nameOf(focused()).toStdString() << " " << shownNameOf(focused()).toStdString();
}

// A movie page with the keyboard: after the back arrow Play comes first,
// then the heart, Rate and Add to list, later the cast; Enter presses the
// focused button as Space does; when the player closes, the focus is on
// Play again.
TEST_F(KeyboardWalk, TheMoviePageInTabOrderAndEnterOnItsButtons) {
    test::LogCapture log;
    ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
    ASSERT_NO_FATAL_FAILURE(addsThePanel());
    // The first source starts the start-up refresh, whose end draws the
    // pages again; the keys are pressed on the page drawn after it.
    ASSERT_TRUE(screen().waitFor([&] { return log.contains(QStringLiteral("refreshAll done")); }, 60000));
    QString movie;
    for (const trytool::TryMovie &m : m_catalogue->movies()) {
        if (movie.isEmpty() && m_catalogue->vodCategories()[m.category].genre != trytool::Genre::Adult)
            movie = m.title;
    }
    ASSERT_NO_FATAL_FAILURE(opensFromTheBrowser(QStringLiteral("movies"), movie, QStringLiteral("movie-detail")));
    ASSERT_TRUE(screen().waitForShown(QStringLiteral("tagChip"), screen().currentPage())) << screen().describe();

    ASSERT_TRUE(tabTo(QStringLiteral("backButton")).item) << screen().describe();
    QStringList order;
    QList<Stop> stops;
    for (int i = 0; i < 12; ++i) {
        stops.append(tab());
        order.append(stops.constLast().name);
    }
    const QStringList hero = {"playButton", "favouriteButton", "rateButton", "addToListButton", "wrongMatchButton"};
    EXPECT_EQ(order.mid(0, hero.size()), hero) << order.join(", ").toStdString();
    EXPECT_TRUE(order.mid(hero.size()).contains("tagChip")) << order.join(", ").toStdString();
    for (const Stop &stop : stops) {
        const std::string what = stop.name.toStdString() + " (" +
                                 (stop.item ? stop.item->metaObject()->className() : "gone") + ") in " +
                                 order.join(", ").toStdString();
        EXPECT_TRUE(stop.shown) << what;
        EXPECT_TRUE(stop.marked) << what;
    }

    // Enter on the heart fills it, Space empties it again.
    const auto heartShows = [&](const QString &glyph) {
        QQuickItem *heart = screen().firstShown(QStringLiteral("favouriteButton"), screen().currentPage());
        return heart && !screen().withText(glyph, heart).isEmpty();
    };
    const QString outlined = QStringLiteral("\ue87e"), filled = QStringLiteral("\ue87d");
    ASSERT_TRUE(tabTo(QStringLiteral("favouriteButton"), 40, true).item);
    snapshot("42-keyboard-movie-heart");
    ASSERT_TRUE(screen().waitFor([&] { return heartShows(outlined); }));
    press(Qt::Key_Return);
    EXPECT_TRUE(screen().waitFor([&] { return heartShows(filled); })) << "Enter did not press the heart";
    press(Qt::Key_Space);
    EXPECT_TRUE(screen().waitFor([&] { return heartShows(outlined); })) << "Space did not press the heart";

    // Enter on Play plays; when the player closes, the focus is on Play.
    ASSERT_TRUE(tabTo(QStringLiteral("playButton"), 40, true).item);
    snapshot("43-keyboard-movie-play");
    // A second page change within the navigation throttle's window of the
    // page's own opening is refused (a double press on a card opens the page
    // only); a walk that runs alone gets here that fast.
    QTest::qWait(int(NavThrottle::kWindowMs) + 50);
    press(Qt::Key_Return);
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("player"))) << screen().describe();
    // Closed at once: nothing of the player's is left running after the walk.
    press(Qt::Key_Escape);
    ASSERT_TRUE(screen().waitForRoute(QStringLiteral("movie-detail"))) << screen().describe();
    EXPECT_TRUE(screen().waitFor([&] { return nameOf(focused()) == u"playButton" && isMarked(focused()); }))
        << "the focus is on " << nameOf(focused()).toStdString();
}

// The search page: the field has the focus, the filter chips come next,
// their row starting where the reading starts; Enter chooses one.
TEST_F(KeyboardWalk, TheSearchFiltersAreReachableFromTheField) {
    ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
    ASSERT_NO_FATAL_FAILURE(addsThePanel());
    for (const QString &code : {QStringLiteral("en"), QStringLiteral("ar")}) {
        SCOPED_TRACE(code.toStdString());
        await(localeProvider().setLocale(code));
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/home")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("home")));
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/search")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("search"))) << screen().describe();
        ASSERT_TRUE(screen().waitFor([&] { return nameOf(focused()) == u"searchField"; })) << nameOf(focused()).toStdString();
        const Stop chip = tab();
        ASSERT_TRUE(chip.item);
        EXPECT_EQ(chip.item->property("label").toString(), text("search.filterAll"));
        EXPECT_TRUE(chip.shown && chip.marked);
        // The row's first chip at the side the reading starts at.
        QQuickItem *row = screen().firstShown(QStringLiteral("searchChips"));
        ASSERT_TRUE(row);
        const QRectF rowAt = row->mapRectToScene(QRectF(0, 0, row->width(), row->height()));
        const QRectF chipAt = chip.item->mapRectToScene(QRectF(0, 0, chip.item->width(), chip.item->height()));
        if (code == u"ar")
            EXPECT_NEAR(chipAt.right(), rowAt.right() - 20, 2);
        else
            EXPECT_NEAR(chipAt.left(), rowAt.left() + 20, 2);
        const Stop movies = tab();
        ASSERT_TRUE(movies.item);
        EXPECT_EQ(movies.item->property("label").toString(), text("search.filterMovies"));
        press(Qt::Key_Return);
        EXPECT_TRUE(screen().waitFor([&] { return movies.item && movies.item->property("selected").toBool(); }));
        snapshot(qPrintable(QStringLiteral("45-keyboard-search-") + code));
    }
}

// Arabic at the smallest window: the same stops, read from the right: the
// rail first, then each line of cards from its right end.
TEST_F(KeyboardWalk, InArabicTabReadsFromTheRight) {
    ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
    ASSERT_NO_FATAL_FAILURE(addsThePanel());
    QQuickWindow &window = screen().window();
    window.resize(1024, 720);
    ASSERT_TRUE(waitUntil([&] { return window.contentItem()->size() == QSizeF(1024, 720); }));
    await(localeProvider().setLocale(QStringLiteral("ar")));
    ASSERT_NO_FATAL_FAILURE(showsHomeWithRows());

    const QStringList rail = railStops();
    QList<Stop> stops;
    for (int i = 0; i < rail.size() + 40; ++i)
        stops.append(tab());
    for (qsizetype i = 0; i < rail.size(); ++i)
        EXPECT_EQ(stops.at(i).name, rail.at(i)) << i;
    const QList<Stop> page = stops.mid(rail.size());
    ASSERT_GE(page.size(), 2);
    EXPECT_EQ(page.at(0).name, "heroPlay");
    checkReadingOrder(page, true);
    snapshot("44-keyboard-arabic");
}

// --- the walk in one language ------------------------------------------------
//
// The same road through the screens that show fixed texts (the PIN prompt, a
// category hero, a series page's episodes, the guide's ruler, the live
// information panel, the player's quality and zoom lists and a zoom notice,
// the search's guide hits, the delete dialog), looking at every text the
// window shows on each of them. In a pseudo-language whose every entry is
// wrapped in marks, a text without them that is not the catalogue's, the
// guide's or TMDB's own comes from no table; in English and in Turkish no
// fixed text of the other language shows.

namespace {

const QString kOpenMark = QStringLiteral("\u27e6");
const QString kCloseMark = QStringLiteral("\u27e7");

QJsonObject markedEntries(const QJsonObject &object) {
    QJsonObject out;
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isObject())
            out.insert(it.key(), markedEntries(it->toObject()));
        else
            out.insert(it.key(), kOpenMark + it->toString() + kCloseMark);
    }
    return out;
}

// The text without its marked parts (marks inside marks included).
QString unmarked(QString text) {
    static const QRegularExpression span(QStringLiteral("\u27e6[^\u27e6\u27e7]*\u27e7"));
    for (QString before; before != text;) {
        before = text;
        text.replace(span, QStringLiteral(" "));
    }
    return text;
}

// A word compared without letter case or accents ("İ" and "i" alike).
QString folded(const QString &word) {
    QString out;
    for (const QChar c : word.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    }
    return out.toLower();
}

// The words of a text, two letters or more.
QStringList wordsOf(const QString &text) {
    static const QRegularExpression word(QStringLiteral("\\p{L}{2,}"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();)
        words.append(it.next().captured(0));
    return words;
}

void addWordsOfJson(const QJsonValue &value, QSet<QString> &words) {
    if (value.isString()) {
        for (const QString &w : wordsOf(value.toString()))
            words.insert(folded(w));
    } else if (value.isArray()) {
        for (const QJsonValue &v : value.toArray())
            addWordsOfJson(v, words);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            addWordsOfJson(*it, words);
    }
}

void addWordsOfXml(const QByteArray &xml, QSet<QString> &words) {
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        const QString text = reader.isCharacters() ? reader.text().toString() : QString();
        for (const QString &w : wordsOf(text))
            words.insert(folded(w));
        for (const QXmlStreamAttribute &attribute : reader.attributes()) {
            for (const QString &w : wordsOf(attribute.value().toString()))
                words.insert(folded(w));
        }
    }
}

// "InfoPanel/infoTitle": the components and names above a shown item.
QString placeOf(const QQuickItem *item) {
    static const QRegularExpression generated(QStringLiteral("_QMLTYPE_\\d+|_QML_\\d+|^QQuick"));
    QStringList path;
    for (const QQuickItem *at = item; at; at = at->parentItem()) {
        QString type = QString::fromLatin1(at->metaObject()->className());
        type.remove(generated);
        const QString name = at->objectName();
        const QString step = name.isEmpty() ? type : type + QLatin1Char('#') + name;
        if (path.isEmpty() || path.constFirst() != step)
            path.prepend(step);
        if (path.size() >= 6)
            break;
    }
    return path.join(QLatin1Char('/'));
}

class LanguageWalk : public Walkthrough {
protected:
    enum class Language { Pseudo, English, Turkish, Arabic };

    // Sets the language up before the program starts.
    void startIn(Language language) {
        m_language = language;
        if (language == Language::Pseudo) {
            QFile english(QStringLiteral(MORVET_SOURCE_DIR "/assets/locales/en.json"));
            ASSERT_TRUE(english.open(QIODevice::ReadOnly));
            const QJsonObject marked = markedEntries(QJsonDocument::fromJson(english.readAll()).object());
            const QString assets = m_root.filePath(QStringLiteral("pseudo-locales"));
            ASSERT_TRUE(QDir().mkpath(assets));
            QFile out(QDir(assets).filePath(QStringLiteral("en.json")));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(QJsonDocument(marked).toJson());
            out.close();
            Translations::setAssetDirForTesting(assets);
        } else if (language == Language::Turkish || language == Language::Arabic) {
            await(userPreferences().setString(QStringLiteral("locale"),
                                              language == Language::Turkish ? QStringLiteral("tr") : QStringLiteral("ar")));
        }
        collectDataWords();
    }

    void TearDown() override {
        Walkthrough::TearDown();
        Translations::setAssetDirForTesting({});
    }

    // What the catalogue, the guide and TMDB may put on a screen, and the
    // texts that are the same in every language.
    void collectDataWords() {
        const QString images = m_artwork->baseUrl();
        QList<QByteArray> bodies = {m_catalogue->categoriesJson(m_catalogue->liveCategories()),
                                    m_catalogue->categoriesJson(m_catalogue->vodCategories()),
                                    m_catalogue->categoriesJson(m_catalogue->seriesCategories()),
                                    m_catalogue->liveStreamsJson(images), m_catalogue->vodStreamsJson(images),
                                    m_catalogue->seriesJson(images)};
        for (const trytool::TryMovie &movie : m_catalogue->movies())
            bodies.append(m_catalogue->vodInfoJson(QString::number(movie.id), images));
        for (const trytool::TrySeries &series : m_catalogue->series())
            bodies.append(m_catalogue->seriesInfoJson(QString::number(series.id), images));
        bodies += m_tmdb->replyBodies();
        for (const QByteArray &body : bodies) {
            const QJsonDocument document = QJsonDocument::fromJson(body);
            addWordsOfJson(document.isArray() ? QJsonValue(document.array()) : QJsonValue(document.object()), m_dataWords);
        }
        addWordsOfXml(m_guide, m_dataWords);
        // What the user typed, the brand mark (in two halves) and the names
        // that are the same in every language.
        const QString appName = AppConfig::instance().appName;
        QStringList fixed = {kSourceName, kUsername, kTmdbKey, kTmdbKey.right(4), appName, ShellModel::brandHead(appName),
                             ShellModel::brandTail(appName), QStringLiteral("Xtream M3U URL TMDB px")};
        for (const QString &code : Translations::builtInCodes())
            fixed.append(SettingsViewModel::languageNativeName(code));
        // Country names in front of categories ("TR | ...") come from their own
        // table, as the category names do from the panel.
        for (const QList<trytool::TryCategory> *categories :
             {&m_catalogue->liveCategories(), &m_catalogue->vodCategories(), &m_catalogue->seriesCategories()}) {
            for (const trytool::TryCategory &category : *categories) {
                for (const QString &code : wordsOf(category.name))
                    fixed.append(CountryNames::labelWithCode(code, QStringLiteral("en")));
            }
        }
        for (const QString &text : fixed) {
            for (const QString &w : wordsOf(text))
                m_dataWords.insert(folded(w));
        }
    }

    // Every text the window shows now, checked for the walk's language.
    void looksAt(const QString &where) {
        drainEvents();
        QList<QQuickItem *> items;
        std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
            if ((item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
                screen().isShown(item))
                items.append(item);
            for (QQuickItem *child : item->childItems())
                visit(child);
        };
        visit(screen().window().contentItem());
        ASSERT_FALSE(items.isEmpty()) << where.toStdString();
        for (QQuickItem *item : items) {
            // A field shows its display text: dots for a password.
            QVariant shown = item->property("displayText");
            if (shown.typeId() != QMetaType::QString)
                shown = item->property("text");
            if (!shown.toString().isEmpty())
                checkText(where, shown.toString(), placeOf(item));
        }
        const char *language = m_language == Language::Pseudo    ? "pseudo"
                               : m_language == Language::English ? "en"
                               : m_language == Language::Turkish ? "tr"
                                                                 : "ar";
        snapshot(qPrintable(QStringLiteral("lang-%1-%2").arg(QLatin1String(language), QString(where).replace(QLatin1Char(' '), QLatin1Char('-')))));
    }

    void checkText(const QString &where, const QString &text, const QString &place) {
        ++m_checked;
        const std::string shown = where.toStdString() + ": \"" + text.toStdString() + "\" at " + place.toStdString();
        switch (m_language) {
        case Language::Pseudo: {
            QStringList foreign;
            for (const QString &word : wordsOf(unmarked(text))) {
                if (!m_dataWords.contains(folded(word)))
                    foreign.append(word);
            }
            EXPECT_TRUE(foreign.isEmpty()) << "unmarked text (" << foreign.join(", ").toStdString() << ") in " << shown;
            break;
        }
        case Language::English:
        case Language::Turkish:
        case Language::Arabic: {
            // The texts that were fixed in the other language.
            static const QStringList turkishWhole = {"Detay", "ŞU AN", "SIRADAKI", "SIRADAKİ", "Tamam", "Kopyala",
                                                     "Otomatik", "Sinema", "Maksimum", "DİZİ"};
            static const QStringList turkishParts = {"PROGRAMLAR", "KANALLAR & İÇERİK", "Yayın: ", "Eklendi: ",
                                                     "'a kadar", "yayın akışı bilgisi bulunamadı", "Siyah bant",
                                                     "Bantlar", "Ekranı Doldur", "Bant genişliğine", "en/boy oranı",
                                                     "Klasik TV", "Düşük (", "Orta (", "Yüksek (", "Hata: ",
                                                     "Widget hatası", "Yeniden bağlanılıyor", "Stream başlatılıyor",
                                                     "HLS / DASH yayınlarda"};
            static const QStringList englishWhole = {"Delete source", "Cancel", "Delete", "OK", "Direct", "Unnamed",
                                                     "All"};
            static const QStringList englishParts = {"Player unavailable", "No stream provided", "Min ", " digits",
                                                     "Build ", " refreshed (", " removed", "Refresh failed",
                                                     "Delete failed", "All channels, watch history"};
            // In Arabic neither language's fixed texts show.
            const bool looksForTurkish = m_language != Language::Turkish;
            const bool looksForEnglish = m_language != Language::English;
            if (looksForTurkish) {
                EXPECT_FALSE(turkishWhole.contains(text)) << "a fixed Turkish text in " << shown;
                for (const QString &part : turkishParts)
                    EXPECT_FALSE(text.contains(part)) << "\"" << part.toStdString() << "\" in " << shown;
            }
            if (looksForEnglish) {
                EXPECT_FALSE(englishWhole.contains(text)) << "a fixed English text in " << shown;
                for (const QString &part : englishParts)
                    EXPECT_FALSE(text.contains(part)) << "\"" << part.toStdString() << "\" in " << shown;
            }
            // The guide's day marks are the language's own.
            static const QRegularExpression turkishMonth(QStringLiteral("\\b(Oca|Şub|Nis|Haz|Tem|Ağu|Eyl|Eki|Kas|Ara)\\b"));
            static const QRegularExpression englishMonth(QStringLiteral("\\b(Jan|Feb|Apr|Jun|Jul|Aug|Sep|Oct|Nov|Dec)\\b"));
            if (place.contains(QLatin1String("ruler"))) {
                if (looksForTurkish) {
                    EXPECT_FALSE(turkishMonth.match(text).hasMatch()) << shown;
                }
                if (looksForEnglish) {
                    EXPECT_FALSE(englishMonth.match(text).hasMatch()) << shown;
                }
            }
            break;
        }
        }
    }

    // A button of the player's controls, which show while the pointer moves
    // over the picture.
    QQuickItem *playerControl(const QString &glyph) {
        for (QQuickItem *item : screen().withText(glyph, screen().currentPage())) {
            if (placeOf(item).contains(QLatin1String("ControlsOverlay")))
                return item;
        }
        m_pointerAt = m_pointerAt == QPoint(400, 300) ? QPoint(420, 320) : QPoint(400, 300);
        QTest::mouseMove(&screen().window(), m_pointerAt);
        return nullptr;
    }

    // Opens a page of the rail.
    void opens(const char *rail, const char *route) {
        ASSERT_TRUE(screen().click(QStringLiteral("rail:") + QLatin1String(rail)));
        ASSERT_TRUE(screen().waitForRoute(QLatin1String(route))) << screen().describe();
    }

    // --- the road ------------------------------------------------------------

    void asksForAPin() {
        ASSERT_TRUE(screen().scrollTo(screen().waitForShown(QStringLiteral("settingsScroll")), QStringLiteral("setPin")))
            << screen().describe();
        ASSERT_TRUE(screen().click(QStringLiteral("setPin")));
        ASSERT_TRUE(screen().waitForPopup(QStringLiteral("pinPrompt"))) << screen().describe();
        ASSERT_TRUE(screen().typeInto(
            [&]() -> QQuickItem * {
                QQuickItem *prompt = screen().shownPopup(QStringLiteral("pinPrompt"));
                return prompt ? screen().firstShown(QStringLiteral("pinField"), prompt) : nullptr;
            },
            QStringLiteral("12")));
        ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
            QQuickItem *prompt = screen().shownPopup(QStringLiteral("pinPrompt"));
            return prompt ? screen().firstShown(QStringLiteral("pinOk"), prompt) : nullptr;
        }));
        // Too short: the prompt says how long a PIN is.
        EXPECT_TRUE(screen().waitForText(trCount(QStringLiteral("settings.pinMinDigits"), 4, {{QStringLiteral("count"), QStringLiteral("4")}})))
            << screen().describe();
        looksAt(QStringLiteral("PIN prompt"));
        ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
            QQuickItem *prompt = screen().shownPopup(QStringLiteral("pinPrompt"));
            return prompt ? screen().firstShown(QStringLiteral("pinCancel"), prompt) : nullptr;
        }));
        EXPECT_TRUE(screen().waitFor([&] { return !screen().shownPopup(QStringLiteral("pinPrompt")); }));
    }

    void looksAtACategoryHero() {
        ASSERT_NO_FATAL_FAILURE(opens("/movies", "movies"));
        // The hero stands above the grid.
        EXPECT_TRUE(screen().waitFor([&] {
            QQuickItem *details = screen().firstShown(QStringLiteral("heroDetails"), screen().currentPage());
            if (details && screen().texts(details).contains(text("vod.heroDetails")) &&
                screen().firstShown(QStringLiteral("heroTitle"), screen().currentPage()))
                return true;
            screen().wheel(screen().currentPage(), 3);
            return false;
        })) << screen().describe();
        looksAt(QStringLiteral("category hero"));
    }

    void looksAtASeriesPage() {
        ASSERT_NO_FATAL_FAILURE(opens("/series", "series"));
        ASSERT_TRUE(screen().click([&] { return screen().firstShown(QStringLiteral("posterCard"), screen().currentPage()); }))
            << screen().describe();
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("series-detail"))) << screen().describe();
        // The episodes say when they were added, in the language's words.
        // (What the entry says before the date.)
        const QString added =
            text("series.added", {{QStringLiteral("date"), QStringLiteral("\u0001")}}).section(QChar(1), 0, 0);
        QQuickItem *scroll = screen().waitForShown(QStringLiteral("detailScroll"), screen().currentPage());
        ASSERT_TRUE(scroll) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] {
            const QStringList shown = screen().texts(screen().currentPage());
            if (std::any_of(shown.begin(), shown.end(), [&](const QString &t) { return t.contains(added); }))
                return true;
            screen().wheel(scroll, -2);
            return false;
        })) << screen().describe();
        looksAt(QStringLiteral("series page"));
    }

    void looksAtTheGuide() {
        ASSERT_NO_FATAL_FAILURE(opens("/live", "live"));
        ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
            const QList<QQuickItem *> tabs = screen().withText(text("live.tabSchedule"), screen().currentPage());
            return tabs.isEmpty() ? nullptr : tabs.constFirst();
        })) << screen().describe();
        ASSERT_TRUE(screen().waitForShown(QStringLiteral("programTile"))) << screen().describe();
        // The ruler paints its labels: the first carries the day and month.
        QStringList dated;
        EXPECT_TRUE(screen().waitFor([&] {
            dated.clear();
            std::function<void(QQuickItem *)> visit = [&](QQuickItem *item) {
                if (auto *ruler = qobject_cast<EpgTimeRuler *>(item); ruler && screen().isShown(ruler)) {
                    for (const epgtimeline::HourMark &mark : ruler->hourMarksDrawn()) {
                        if (mark.dated)
                            dated.append(mark.label);
                    }
                }
                for (QQuickItem *child : item->childItems())
                    visit(child);
            };
            visit(screen().window().contentItem());
            return !dated.isEmpty();
        })) << screen().describe();
        for (const QString &label : dated)
            checkText(QStringLiteral("guide"), label, QStringLiteral("EpgTimeRuler (ruler)"));
        looksAt(QStringLiteral("guide"));
    }

    void looksAtTheLivePlayer() {
        ASSERT_TRUE(screen().click(QStringLiteral("programTile"))) << screen().describe();
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("player"))) << screen().describe();
        // The information panel of the channel on air.
        ASSERT_TRUE(screen().click([&] { return playerControl(QStringLiteral("\ue88f")); })) << screen().describe();
        EXPECT_TRUE(screen().waitForText(text("player.infoPanelTitle"))) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] {
            const QStringList shown = screen().texts();
            return shown.contains(text("player.infoNowBadge")) || shown.contains(text("player.infoNoGuide"));
        })) << screen().describe();
        looksAt(QStringLiteral("information panel"));
        // The panel lies over the controls' right end: its own button closes it.
        ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
            for (QQuickItem *item : screen().withText(QStringLiteral("\ue5cd"), screen().currentPage())) {
                if (placeOf(item).contains(QLatin1String("InfoPanel")))
                    return item;
            }
            return nullptr;
        })) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] { return screen().withText(text("player.infoPanelTitle")).isEmpty(); }))
            << screen().describe();

        // The picture settings: the quality and zoom lists.
        ASSERT_TRUE(screen().click([&] { return playerControl(QStringLiteral("\ue8b8")); })) << screen().describe();
        for (const char *tab : {"player.quality", "player.zoom"}) {
            ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
                const QList<QQuickItem *> found = screen().withText(text(tab));
                return found.isEmpty() ? nullptr : found.constFirst();
            })) << tab << ": " << screen().describe();
            const char *firstRow = QByteArray(tab) == "player.quality" ? "player.qualityCap.auto" : "player.zoomMode.auto";
            EXPECT_TRUE(screen().waitForText(text(firstRow))) << tab << ": " << screen().describe();
            looksAt(QString::fromLatin1(tab));
        }
        // With the panel closed, the Z key moves to the next zoom mode and
        // says so.
        ASSERT_TRUE(screen().click([&] { return playerControl(QStringLiteral("\ue8b8")); })) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] { return screen().withText(text("player.zoomMode.auto")).isEmpty(); }))
            << screen().describe();
        screen().pressKey(Qt::Key_Z);
        EXPECT_TRUE(screen().waitForText(text("player.zoomMode.cinema"))) << screen().describe();
        looksAt(QStringLiteral("zoom notice"));
        for (int i = 0; i < 3 && screen().currentRoute() == u"player"; ++i) {
            screen().pressKey(Qt::Key_Escape);
            screen().waitFor([&] { return screen().currentRoute() != u"player"; }, 3000);
        }
        ASSERT_NE(screen().currentRoute(), QStringLiteral("player")) << screen().describe();
    }

    void looksAtGuideHits() {
        ASSERT_NO_FATAL_FAILURE(opens("/search", "search"));
        const QString programme = programmeOnAir(m_guide, *m_catalogue);
        ASSERT_FALSE(programme.isEmpty());
        ASSERT_TRUE(screen().typeInto(QStringLiteral("searchField"), programme));
        EXPECT_TRUE(screen().waitFor([&] {
            QQuickItem *hits = screen().firstShown(QStringLiteral("searchHits"));
            return hits && screen().texts(hits).contains(text("search.programmesHeading"));
        })) << screen().describe();
        looksAt(QStringLiteral("search"));
    }

    void looksAtTheDeleteDialog() {
        ASSERT_NO_FATAL_FAILURE(opens("/settings", "settings"));
        ASSERT_NO_FATAL_FAILURE(asksToDeleteTheSource());
        ASSERT_TRUE(screen().waitForPopup(QStringLiteral("deleteSourceDialog"))) << screen().describe();
        EXPECT_TRUE(screen().waitForText(text("sources.deleteTitle"))) << screen().describe();
        looksAt(QStringLiteral("delete dialog"));
        ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
            QQuickItem *dialog = screen().shownPopup(QStringLiteral("deleteSourceDialog"));
            return dialog ? screen().firstShown(QStringLiteral("confirmYes"), dialog) : nullptr;
        }));
        EXPECT_TRUE(screen().waitForShown(QStringLiteral("emptyAddSource"))) << screen().describe();
        looksAt(QStringLiteral("no sources"));
    }

    void walks() {
        ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
        looksAt(QStringLiteral("welcome"));
        ASSERT_NO_FATAL_FAILURE(addsThePanel());
        looksAt(QStringLiteral("sources"));
        ASSERT_NO_FATAL_FAILURE(entersTheTmdbKey());
        looksAt(QStringLiteral("settings"));
        ASSERT_NO_FATAL_FAILURE(asksForAPin());
        ASSERT_NO_FATAL_FAILURE(homeShowsTheRows());
        looksAt(QStringLiteral("home"));
        ASSERT_NO_FATAL_FAILURE(looksAtACategoryHero());
        ASSERT_NO_FATAL_FAILURE(looksAtASeriesPage());
        ASSERT_NO_FATAL_FAILURE(looksAtTheGuide());
        ASSERT_NO_FATAL_FAILURE(looksAtTheLivePlayer());
        ASSERT_NO_FATAL_FAILURE(looksAtGuideHits());
        ASSERT_NO_FATAL_FAILURE(looksAtTheDeleteDialog());
        EXPECT_GT(m_checked, 200) << "too few texts looked at";
    }

    Language m_language = Language::English;
    QSet<QString> m_dataWords;
    int m_checked = 0;
};

} // namespace

TEST_F(LanguageWalk, InAPseudoLanguageEveryTextComesFromTheTables) {
    ASSERT_NO_FATAL_FAILURE(startIn(Language::Pseudo));
    walks();
}

TEST_F(LanguageWalk, InEnglishNoTurkishFixedTextShows) {
    ASSERT_NO_FATAL_FAILURE(startIn(Language::English));
    walks();
}

TEST_F(LanguageWalk, InTurkishNoEnglishFixedTextShows) {
    ASSERT_NO_FATAL_FAILURE(startIn(Language::Turkish));
    walks();
}

// Arabic, written right to left: neither the Turkish nor the English fixed
// texts show (and its screens are there to be looked at, MORVET_WALK_SHOTS).
TEST_F(LanguageWalk, InArabicNeitherLanguagesFixedTextShows) {
    ASSERT_NO_FATAL_FAILURE(startIn(Language::Arabic));
    walks();
}

namespace {

// The walk of a person in a hurry, against a panel that takes its time with
// every reply (lists and details alike): detail pages opened and closed
// before their replies came, the player opened and left at once, the
// language switched while a source loads, a source deleted while its first
// load runs and another while the start-up refresh runs, and the program
// quit during a refresh. Afterwards the database holds no row of a deleted
// source and is whole.
class FastWalk : public Walkthrough {
protected:
    static constexpr int kSlowMs = 1500;

    void slowsThePanel() {
        m_panel->setSlowDelayMs(kSlowMs);
        m_panel->setFault(FakeXtreamPanel::Fault::Slow);
    }

    void opensTheSourcesPage() {
        // From another page, so that the settings page opens at its top.
        if (screen().currentRoute() == QLatin1String("settings")) {
            ASSERT_TRUE(screen().click(QStringLiteral("rail:/home")));
            ASSERT_TRUE(screen().waitForRoute(QStringLiteral("home"))) << screen().describe();
        }
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/settings")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("settings"))) << screen().describe();
        ASSERT_TRUE(screen().scrollTo(screen().waitForShown(QStringLiteral("settingsScroll")), QStringLiteral("sourcesLink")))
            << screen().describe();
        ASSERT_TRUE(screen().click(QStringLiteral("sourcesLink")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("sources"))) << screen().describe();
    }

    // Another source of the same panel, added on the sources page; its id
    // from the table (the add page closes once it is stored).
    void addsAnotherPanel(const QString &name, QString &id) {
        ASSERT_NO_FATAL_FAILURE(opensTheSourcesPage());
        ASSERT_TRUE(screen().click(QStringLiteral("addSource"), screen().currentPage())) << screen().describe();
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("sources-add"))) << screen().describe();
        const std::pair<const char *, QString> fields[] = {
            {"xtreamName", name},
            {"xtreamServer", m_panel->serverUrl()},
            {"xtreamUsername", kUsername},
            {"xtreamPassword", kPanelPassword},
        };
        for (const auto &[field, value] : fields) {
            const auto input = [&, field = field]() -> QQuickItem * {
                QQuickItem *outer = screen().firstShown(QString::fromLatin1(field), screen().currentPage());
                return outer ? screen().firstShown(QStringLiteral("input"), outer) : nullptr;
            };
            ASSERT_TRUE(screen().typeInto(input, value)) << field << ": " << screen().describe();
        }
        ASSERT_TRUE(screen().click(QStringLiteral("save"), screen().currentPage()));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("sources"))) << screen().describe();
        for (const Source &row : await(database().select<Source>())) {
            if (row.name == name)
                id = row.id;
        }
        ASSERT_FALSE(id.isEmpty()) << "not stored: " << name.toStdString();
    }

    QQuickItem *tileButton(const QString &id, const char *button) {
        QQuickItem *tile = screen().firstShown(QStringLiteral("tile:") + id, screen().currentPage());
        return tile ? screen().firstShown(QString::fromLatin1(button), tile) : nullptr;
    }

    void deletesOnTheSourcesPage(const QString &id) {
        ASSERT_TRUE(screen().click([&] { return tileButton(id, "delete"); })) << screen().describe();
        ASSERT_TRUE(screen().waitForPopup(QStringLiteral("deleteDialog"))) << screen().describe();
        ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
            QQuickItem *dialog = screen().shownPopup(QStringLiteral("deleteDialog"));
            return dialog ? screen().firstShown(QStringLiteral("confirmDelete"), dialog) : nullptr;
        })) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] { return !screen().firstShown(QStringLiteral("tile:") + id); }))
            << screen().describe();
    }

    // Titles of a browser opened one after the other, each left with Back as
    // soon as its page has asked the panel for its detail.
    void opensAndClosesDetailsBeforeTheirReplies(const QString &browser, const QString &detailRoute,
                                                 const QString &action) {
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/") + browser));
        ASSERT_TRUE(screen().waitForRoute(browser)) << screen().describe();
        for (int i = 0; i < 3; ++i) {
            const int asked = m_panel->requestCount(action);
            ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
                const QList<QQuickItem *> cards = screen().shown(QStringLiteral("posterCard"), screen().currentPage());
                return cards.size() > i ? cards.at(i) : nullptr;
            })) << screen().describe();
            ASSERT_TRUE(screen().waitForRoute(detailRoute)) << screen().describe();
            EXPECT_TRUE(screen().waitFor([&] { return m_panel->requestCount(action) > asked; }))
                << "the page did not ask for its detail";
            ASSERT_TRUE(screen().click(QStringLiteral("backButton"), screen().currentPage())) << screen().describe();
            ASSERT_TRUE(screen().waitForRoute(browser)) << screen().describe();
        }
    }

    void opensThePlayerAndLeavesAtOnce() {
        ASSERT_TRUE(screen().click(QStringLiteral("rail:/movies")));
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("movies"))) << screen().describe();
        ASSERT_TRUE(screen().click([&]() -> QQuickItem * {
            const QList<QQuickItem *> cards = screen().shown(QStringLiteral("posterCard"), screen().currentPage());
            return cards.size() > 3 ? cards.at(3) : nullptr;
        })) << screen().describe();
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("movie-detail"))) << screen().describe();
        ASSERT_TRUE(screen().click(QStringLiteral("playButton"), screen().currentPage())) << screen().describe();
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("player"))) << screen().describe();
        screen().pressKey(Qt::Key_Escape);
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("movie-detail"))) << screen().describe();
        ASSERT_TRUE(screen().click(QStringLiteral("backButton"), screen().currentPage())) << screen().describe();
        ASSERT_TRUE(screen().waitForRoute(QStringLiteral("movies"))) << screen().describe();
    }

    void refreshes(const QString &id) {
        ASSERT_NO_FATAL_FAILURE(opensTheSourcesPage());
        const int asked = m_panel->requestCount();
        ASSERT_TRUE(screen().click([&] { return tileButton(id, "refresh"); })) << screen().describe();
        EXPECT_TRUE(screen().waitFor([&] { return m_panel->requestCount() > asked; })) << "no refresh began";
    }

    // The program ends and starts again on the same home: the key store's
    // entries are kept, as the desktop's key store keeps them.
    void restarts() {
        m_screen.reset();
        m_context.reset();
        drainEvents();
        const QMap<QString, QString> kept = secrets().contents();
        AppScope::resetForTesting();
        drainEvents();
        auto store = std::make_unique<MemorySecretStore>();
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            await(store->write(it.key(), it.value()));
        m_secrets = store.get();
        AppScope::current().override<SecretStore>(std::move(store));
        installPlayerScreen();
        ASSERT_NO_FATAL_FAILURE(starts());
    }

    void quitsDuringARefresh(const QString &id) {
        ASSERT_NO_FATAL_FAILURE(refreshes(id));
        ASSERT_TRUE(m_context->exit);
        m_context->exit->requestExit();
        EXPECT_TRUE(waitUntil([&] { return m_context->exit->exitAllowed(); }, 120'000)) << "the exit did not end";
    }

    // The program has ended: the file, read on its own, is whole and holds
    // no row of the deleted sources in any table.
    void leavesNoRowOf(const QStringList &deleted) {
        m_screen.reset();
        m_context.reset();
        drainEvents();
        AppScope::resetForTesting(); // closes the database
        drainEvents();
        AppDatabase file(AppPaths::databaseFile());
        EXPECT_EQ(integrityCheck(file), QStringList{QStringLiteral("ok")});
        for (const QString &id : deleted) {
            int tables = 0;
            EXPECT_EQ(rowsOfSource(file, id, &tables), QStringList()) << "rows of a deleted source";
            EXPECT_GE(tables, 9);
        }
        await(file.close());
    }
};

} // namespace

TEST_F(FastWalk, AHurriedWalkLeavesNoRowOfADeletedSourceAndAWholeDatabase) {
    ASSERT_NO_FATAL_FAILURE(startsOnTheWelcome());
    ASSERT_NO_FATAL_FAILURE(addsThePanel());
    QString first;
    for (const Source &row : await(database().select<Source>()))
        first = row.id;
    ASSERT_FALSE(first.isEmpty());
    QString second;
    ASSERT_NO_FATAL_FAILURE(addsAnotherPanel(QStringLiteral("Second panel"), second));
    ASSERT_TRUE(waitUntil([&] { return !sourcesProvider().loads().isLoading(second); }, 60'000));

    ASSERT_NO_FATAL_FAILURE(slowsThePanel());
    ASSERT_NO_FATAL_FAILURE(opensAndClosesDetailsBeforeTheirReplies(QStringLiteral("movies"), QStringLiteral("movie-detail"),
                                                                    QStringLiteral("get_vod_info")));
    ASSERT_NO_FATAL_FAILURE(opensAndClosesDetailsBeforeTheirReplies(
        QStringLiteral("series"), QStringLiteral("series-detail"), QStringLiteral("get_series_info")));
    ASSERT_NO_FATAL_FAILURE(opensThePlayerAndLeavesAtOnce());
    ASSERT_NO_FATAL_FAILURE(refreshes(first));
    ASSERT_NO_FATAL_FAILURE(switchesTheLanguage());

    // A source deleted while its first load runs.
    QString third;
    ASSERT_NO_FATAL_FAILURE(addsAnotherPanel(QStringLiteral("Third panel"), third));
    ASSERT_TRUE(sourcesProvider().loads().isLoading(third));
    ASSERT_NO_FATAL_FAILURE(deletesOnTheSourcesPage(third));

    // One deleted while the start-up refresh runs.
    ASSERT_NO_FATAL_FAILURE(restarts());
    ASSERT_NO_FATAL_FAILURE(opensTheSourcesPage());
    ASSERT_NO_FATAL_FAILURE(deletesOnTheSourcesPage(second));

    ASSERT_NO_FATAL_FAILURE(quitsDuringARefresh(first));
    ASSERT_NO_FATAL_FAILURE(leavesNoRowOf({second, third}));
}
