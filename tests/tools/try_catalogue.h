#pragma once

// The generated catalogue behind scripts/try: live channels, movies and series
// of a panel of realistic size and variety (country prefixes, long names,
// Turkish, Arabic, Cyrillic, Greek and CJK titles, adult-looking categories),
// with everything the fake servers answer from it: the panel's lists and
// details, the XMLTV guide, TMDB replies for a share of the titles and the
// captions of the generated artwork. The same size gives the same catalogue
// on every run, so a kept home folder keeps referring to the same items.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace morvet::test {
class FakeTmdb;
}

namespace morvet::trytool {

struct CatalogueSize {
    int live = 3000;
    int movies = 20000;
    int series = 2000;
};

// "small", "medium" or "large"; none for another name.
std::optional<CatalogueSize> catalogueSizeNamed(const QString &name);

// How the artwork address of an item answers: a generated image, 404, bytes
// that are no image, or no address at all.
enum class Art : quint8 { Image, Missing, Broken, None };

enum class Genre : quint8 { General, News, Sports, Movies, Series, Kids, Music, Documentary, Religious, Local, Adult };

struct TryCategory {
    QString id;
    QString name;
    int language = 0; // index into the language table of the .cpp
    Genre genre = Genre::General;
};

struct TryChannel {
    int id = 0;
    QString name;       // as the panel lists it: "TR: TRT 1 HD"
    QString baseName;   // "TRT 1"
    int category = 0;   // index into liveCategories()
    QString epgId;      // empty when the channel has no guide
    Art logo = Art::Image;
    bool wideLogo = false;
    bool offline = false; // its stream answers 404
};

struct TryMovie {
    int id = 0;
    QString name;  // as the panel lists it: "EN: The Silent River (2019) [4K]"
    QString title; // "The Silent River"
    int category = 0;
    int year = 0;
    double rating = 0;
    qint64 added = 0; // seconds since the epoch
    bool mkv = false;
    Art poster = Art::Image;
    Art backdrop = Art::Image;
    qint64 tmdbId = 0; // 0: TMDB does not know it
};

struct TrySeries {
    int id = 0;
    QString name;
    QString title;
    int category = 0;
    int year = 0;
    double rating = 0;
    qint64 added = 0;
    Art cover = Art::Image;
    Art backdrop = Art::Image;
    qint64 tmdbId = 0;
    QList<int> episodesPerSeason;
};

class Catalogue {
public:
    // Generates the catalogue; `now` (seconds since the epoch) dates the
    // newest additions.
    Catalogue(CatalogueSize size, qint64 now);

    const QList<TryCategory> &liveCategories() const { return m_liveCategories; }
    const QList<TryCategory> &vodCategories() const { return m_vodCategories; }
    const QList<TryCategory> &seriesCategories() const { return m_seriesCategories; }
    const QList<TryChannel> &channels() const { return m_channels; }
    const QList<TryMovie> &movies() const { return m_movies; }
    const QList<TrySeries> &series() const { return m_series; }

    const TryChannel *channel(int id) const;
    const TryMovie *movie(int id) const;
    const TrySeries *seriesById(int id) const;
    // The series and whether the episode is a Matroska file; none for an
    // unknown episode id.
    struct EpisodeRef {
        const TrySeries *series = nullptr;
        int season = 0;
        int episode = 0;
        bool mkv = false;
    };
    std::optional<EpisodeRef> episode(int episodeId) const;
    static int episodeId(int seriesId, int season, int episode);

    // Panel replies; artwork addresses start with imagesBase
    // ("http://127.0.0.1:<port>").
    QByteArray categoriesJson(const QList<TryCategory> &categories) const;
    QByteArray liveStreamsJson(const QString &imagesBase) const;
    QByteArray vodStreamsJson(const QString &imagesBase) const;
    QByteArray seriesJson(const QString &imagesBase) const;
    QByteArray vodInfoJson(const QString &vodId, const QString &imagesBase) const;
    QByteArray seriesInfoJson(const QString &seriesId, const QString &imagesBase) const;

    // The guide of every channel with a guide id: `days` days of programmes
    // (yesterday, today and the days after it), the same programmes for the
    // same day on every call. programmes receives their number. A limit above
    // 0 ends the guide once it holds that many (the channels in list order,
    // each with all its days, the last one cut short).
    QByteArray guideXml(const QString &imagesBase, qint64 now, int *programmes = nullptr, int limit = 0,
                        int days = 3) const;

    // Records the TMDB replies (searches by the cleaned title the client
    // sends, details, seasons, people) of every title that has a TMDB id.
    // Gives the number of titles recorded.
    int recordTmdbReplies(test::FakeTmdb &tmdb) const;

    // What the artwork at a path shows ("/poster/m100001.jpg",
    // "/t/p/w500/mp700001.jpg", ...): its caption and sub-caption; none for
    // a path that names no item.
    struct Caption {
        QString title;
        QString detail;
        quint32 hue = 0; // a colour that stays with the item
    };
    std::optional<Caption> caption(const QString &path) const;

private:
    QList<TryCategory> m_liveCategories;
    QList<TryCategory> m_vodCategories;
    QList<TryCategory> m_seriesCategories;
    QList<TryChannel> m_channels;
    QList<TryMovie> m_movies;
    QList<TrySeries> m_series;
    QStringList m_people;
    qint64 m_now = 0;
};

} // namespace morvet::trytool
