/*
 * Checks the list model behind the media views: it shows a snapshot of items, whole or through a
 * list of positions into it, with favourites and watch progress laid over by identifier. The tests
 * set a snapshot, change one of these inputs, then read the roles and the signals sent, since a
 * view redraws what the signals name. An identifier lookup built on a worker thread decides how
 * narrow those signals are, so the tests that count rows in the large snapshot first wait for the
 * thread pool or block it on purpose. A last test reads the model through a real ListView.
 */
#include "shared/media_list_model.h"

#include "support/async.h"
#include "support/log_capture.h"
#include "support/model_tester.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtConcurrent>

#include <gtest/gtest.h>

using namespace morvet;

namespace {

// An even number, so the even positions are exactly half of it: 75,000 rows, the last showing
// position 149,998.
constexpr int kBig = 150'000;

MediaItem item(const QString &stream, const QString &name, MediaKind kind = MediaKind::Movie) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("src");
    f.streamId = stream;
    f.name = name;
    f.kind = kind;
    return MediaItem(std::move(f));
}

// 150,000 items "src|0" ... "src|149999", built once for the whole program.
const MediaItemList &bigSnapshot() {
    // Built on first use and then shared by reference. Tests compare its data pointer, so they
    // must not change it or take a copy that detaches.
    static const MediaItemList items = [] {
        MediaItemList out;
        out.reserve(kBig);
        for (int i = 0; i < kBig; ++i)
            out.append(item(QString::number(i), QStringLiteral("Title %1").arg(i)));
        return out;
    }();
    return items;
}

// The identifier of the item at this position of the big snapshot, whose stream ids are the
// positions: 20 gives "src|20".
QString id(int position) { return QStringLiteral("src|%1").arg(position); }

// The rows of the snapshot at even positions.
MediaListModel::Rows evenRows(qsizetype size) {
    MediaListModel::Rows rows;
    for (qint32 p = 0; p < size; p += 2)
        rows.append(p);
    return rows;
}

// Finds the role's number by its name, as QML does. A row past the end gives an invalid index, and
// so an invalid value, which the tests use to check the bounds.
QVariant role(const MediaListModel &model, int row, const char *name) {
    return model.data(model.index(row), model.roleNames().key(name));
}

// The rows (and their roles) each dataChanged of the spy announced.
QList<std::pair<int, QList<int>>> announced(QSignalSpy &spy) {
    QList<std::pair<int, QList<int>>> out;
    for (const QList<QVariant> &signal : spy) {
        const auto first = signal.at(0).value<QModelIndex>();
        const auto last = signal.at(1).value<QModelIndex>();
        // Only the first row is kept below, so a signal that covers a range must fail here and not
        // pass as a change of one row.
        EXPECT_EQ(first.row(), last.row());
        out.append({first.row(), signal.at(2).value<QList<int>>()});
    }
    // Emptied on each call, so the next call returns only what was announced since this one.
    spy.clear();
    return out;
}

FavoriteSet favourites(std::initializer_list<QString> ids) {
    FavoriteSet set;
    for (const QString &contentId : ids)
        set.add(contentId);
    return set;
}

} // namespace

TEST(MediaListModel, RolesShowTheItem) {
    MediaItem::Fields channel;
    channel.sourceId = "src";
    channel.streamId = "7";
    channel.name = "TR: Kanal D";
    channel.kind = MediaKind::Live;
    channel.logoUrl = "http://logos.example.net/7.png";
    MediaItem::Fields film;
    film.sourceId = "src";
    film.streamId = "8";
    film.name = "A Film";
    film.kind = MediaKind::Movie;
    film.year = 1999;
    film.rating = 7.5;
    MediaListModel model;
    model.setItems({MediaItem(channel), MediaItem(film)});

    ASSERT_EQ(model.count(), 2);
    EXPECT_EQ(role(model, 0, "id"), "src|7");
    // The role drops the "TR: " prefix that the item's name carries.
    EXPECT_EQ(role(model, 0, "name"), "Kanal D"); // the display name
    EXPECT_EQ(role(model, 0, "poster"), "http://logos.example.net/7.png");
    EXPECT_EQ(role(model, 0, "kind"), "live");
    // A missing year or rating is an invalid value and not 0, so a view can tell "unknown" from a
    // number. Progress below is different: unwatched is plainly 0.
    EXPECT_FALSE(role(model, 0, "year").isValid());
    EXPECT_FALSE(role(model, 0, "rating").isValid());
    EXPECT_EQ(role(model, 0, "progress").toDouble(), 0.0);
    EXPECT_EQ(role(model, 0, "favourite"), false);
    EXPECT_EQ(role(model, 1, "kind"), "movie");
    EXPECT_EQ(role(model, 1, "year"), 1999);
    EXPECT_EQ(role(model, 1, "rating").toDouble(), 7.5);
    EXPECT_EQ(role(model, 1, "poster"), "");
    // Row 2 is one past the last: the roles are invalid and itemAt gives a null item, with no
    // crash.
    EXPECT_FALSE(role(model, 2, "id").isValid());
    EXPECT_TRUE(model.itemAt(2).isNull());
}

// The logo comes first and the backdrop stands in when it is missing. For an adult title, by name
// or category, pictures on the TMDB host are passed over: "XXX Night" with a TMDB logo and a panel
// backdrop shows the backdrop, and with both on TMDB, in whatever case, it shows nothing. The same
// TMDB logo on "Film" is kept.
TEST(MediaListModel, PosterIsTheCardsArtwork) {
    struct Case {
        const char *name;
        const char *category;
        const char *logo;
        const char *backdrop;
        const char *poster;
    };
    const Case cases[] = {
        {"Film", nullptr, "http://panel/p.jpg", "http://panel/b.jpg", "http://panel/p.jpg"},
        {"Film", nullptr, "   ", "http://panel/b.jpg", "http://panel/b.jpg"}, // only spaces: missing
        {"Film", nullptr, nullptr, nullptr, ""},
        {"Film", nullptr, "https://image.tmdb.org/t/p/w500/x.jpg", nullptr, "https://image.tmdb.org/t/p/w500/x.jpg"},
        {"XXX Night", nullptr, "https://image.tmdb.org/t/p/w500/x.jpg", "http://panel/b.jpg", "http://panel/b.jpg"},
        {"XXX Night", nullptr, "https://image.tmdb.org/a.jpg", "https://IMAGE.TMDB.ORG/b.jpg", ""},
        {"Night", "Adult", "https://Image.Tmdb.Org/a.jpg", nullptr, ""}, // adult by its category
        {"XXX Night", nullptr, "http://panel/p.jpg", nullptr, "http://panel/p.jpg"},
    };
    for (const Case &c : cases) {
        MediaItem::Fields f;
        f.sourceId = "src";
        f.streamId = "1";
        f.name = c.name;
        f.categoryName = c.category ? QString::fromUtf8(c.category) : QString();
        f.logoUrl = c.logo ? QString::fromUtf8(c.logo) : QString();
        f.backdropUrl = c.backdrop ? QString::fromUtf8(c.backdrop) : QString();
        EXPECT_EQ(MediaListModel::posterOf(MediaItem(f)), QString::fromUtf8(c.poster))
            << c.name << " " << (c.logo ? c.logo : "-") << " " << (c.backdrop ? c.backdrop : "-");
    }
}

TEST(MediaListModel, SnapshotsAndFiltersUnderTheModelTester) {
    MediaListModel model;
    // Attached before the first change, so it watches each reset below.
    test::ModelTester tester(&model);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy counts(&model, &MediaListModel::countChanged);

    const MediaItemList &snapshot = bigSnapshot();
    model.setItems(snapshot);
    EXPECT_EQ(model.count(), kBig);
    EXPECT_EQ(model.items().constData(), snapshot.constData()); // held, not copied
    EXPECT_EQ(resets.count(), 1);

    const MediaListModel::Rows rows = evenRows(snapshot.size());
    model.setItems(snapshot, rows);
    EXPECT_EQ(model.count(), kBig / 2);
    // The list of rows is shared like the snapshot: the model points at the caller's data.
    EXPECT_EQ(model.rows().constData(), rows.constData());
    // Row 10 of the even positions is position 20.
    EXPECT_EQ(model.itemAt(10).id(), id(20));
    EXPECT_EQ(role(model, kBig / 2 - 1, "id"), id(kBig - 2));
    EXPECT_EQ(resets.count(), 2);

    // The same snapshot and rows again: nothing happens.
    model.setItems(snapshot, MediaListModel::Rows(rows));
    // The call above passes a list that shares its data with the one held; this one passes equal
    // rows in a new list. Neither may reset the model, so equality has to go by content and not
    // just by pointer.
    model.setItems(snapshot, evenRows(snapshot.size()));
    EXPECT_EQ(resets.count(), 2);

    // A filter in another order.
    model.setItems(snapshot, {5, 3, 1});
    // The rows are shown in the order given, not sorted: 5, 3, 1.
    EXPECT_EQ(model.count(), 3);
    EXPECT_EQ(model.itemAt(0).id(), id(5));
    EXPECT_EQ(model.itemAt(2).id(), id(1));

    // Back to everything, then a new snapshot.
    model.setItems(snapshot);
    EXPECT_EQ(model.count(), kBig);
    const MediaItemList smaller = snapshot.mid(0, 10);
    model.setItems(smaller);
    EXPECT_EQ(model.count(), 10);
    // The five are the whole snapshot, the even rows, the three rows, the whole again and the ten
    // items. The two repeats added none. The count differed each time (150,000, 75,000, 3,
    // 150,000, 10), so countChanged came as often.
    EXPECT_EQ(resets.count(), 5);
    EXPECT_EQ(counts.count(), 5);

    // Rows from another snapshot: a caller's mistake shows nothing.
    test::LogCapture log;
    // Ten items have positions 0 to 9, so 10 is one too far. A single bad position empties the
    // whole view: the valid 0 is not shown either.
    model.setItems(smaller, {0, 10});
    EXPECT_EQ(model.count(), 0);
    EXPECT_TRUE(log.contains("rows outside their snapshot"));
    model.setItems(smaller, {-1});
    EXPECT_EQ(model.count(), 0);
}

TEST(MediaListModel, FavouriteAndProgressChangesTouchOnlyTheirRows) {
    MediaListModel model;
    test::ModelTester tester(&model);
    const MediaItemList &snapshot = bigSnapshot();
    model.setItems(snapshot, evenRows(snapshot.size())); // position p shows in row p / 2
    QThreadPool::globalInstance()->waitForDone();        // the identifier lookup is built on a worker
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    const int favourite = model.roleNames().key("favourite");
    const int progress = model.roleNames().key("progress");

    // Position 1000 shows in row 500, and only the favourite role is named, so a view need not
    // read the others again.
    model.setFavourites(favourites({id(1000)}));
    EXPECT_EQ(announced(changes), (QList<std::pair<int, QList<int>>>{{500, {favourite}}}));
    EXPECT_EQ(role(model, 500, "favourite"), true);
    EXPECT_EQ(role(model, 501, "favourite"), false);

    model.setFavourites(favourites({id(1000), id(1001)})); // 1001 is not shown
    EXPECT_TRUE(announced(changes).isEmpty());
    // Only the difference from the last set counts: 1000 left it, 4 and 149,998 joined it, 1001
    // stayed. The comparison is ordered, so the removed row 500 must come before the added rows 2
    // and 74,999.
    model.setFavourites(favourites({id(1001), id(4), id(149'998)}));
    EXPECT_EQ(announced(changes),
              (QList<std::pair<int, QList<int>>>{{500, {favourite}}, {2, {favourite}}, {74'999, {favourite}}}));
    model.setFavourites(favourites({id(1001), id(4), id(149'998)}));
    EXPECT_TRUE(announced(changes).isEmpty());
    model.setFavourites(favourites({id(1001), id(4), id(149'998), "other|1"})); // not in the snapshot
    EXPECT_TRUE(announced(changes).isEmpty());

    model.setProgress({{id(10), 0.5}});
    EXPECT_EQ(announced(changes), (QList<std::pair<int, QList<int>>>{{5, {progress}}}));
    EXPECT_EQ(role(model, 5, "progress").toDouble(), 0.5);
    // An entry of 0 equals no entry at all, so adding one for a visible row announces nothing.
    model.setProgress({{id(10), 0.5}, {id(12), 0.0}}); // 0 is the unwatched value
    EXPECT_TRUE(announced(changes).isEmpty());
    model.setProgress({{id(10), 0.75}});
    EXPECT_EQ(announced(changes), (QList<std::pair<int, QList<int>>>{{5, {progress}}}));
    // Dropping the entry is a change as well: the row goes back from 0.75 to 0 and has to be
    // announced.
    model.setProgress({});
    EXPECT_EQ(announced(changes), (QList<std::pair<int, QList<int>>>{{5, {progress}}}));
    EXPECT_EQ(role(model, 5, "progress").toDouble(), 0.0);

    // Unfiltered, the row is the position.
    model.setItems(snapshot);
    // The favourites outlived the change of rows, so the difference is 149,998 and the unknown
    // "other|1", and only the first has a row. There is no new wait for the pool, so the lookup
    // already built for this snapshot has to serve here too.
    model.setFavourites(favourites({id(1001), id(4)}));
    EXPECT_EQ(announced(changes), (QList<std::pair<int, QList<int>>>{{149'998, {favourite}}}));
    model.setFavourites({});
    EXPECT_EQ(announced(changes), (QList<std::pair<int, QList<int>>>{{1001, {favourite}}, {4, {favourite}}}));
}

TEST(MediaListModel, BeforeTheLookupIsBuiltAChangeCoversEveryRowOnce) {
    // Every worker busy: the lookup of the new snapshot waits for one.
    QSemaphore hold;
    // The semaphore starts at 0, so each task blocks in acquire. One task for each thread fills
    // the pool, and the lookup has to queue behind them.
    const int workers = QThreadPool::globalInstance()->maxThreadCount();
    for (int i = 0; i < workers; ++i)
        (void)QtConcurrent::run([&hold] { hold.acquire(); });
    MediaListModel model;
    test::ModelTester tester(&model);
    model.setItems(bigSnapshot());
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setFavourites(favourites({id(3), id(4)}));
    // Without the lookup the model cannot tell which rows changed, so it sends one signal from row
    // 0 to row 149,999 rather than searching the snapshot or sending one signal per item.
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(changes.at(0).at(1).value<QModelIndex>().row(), kBig - 1);
    // The value is right even before the lookup exists; only the signal is wider than needed.
    EXPECT_EQ(role(model, 4, "favourite"), true);

    // One permit for each task frees the threads, and waitForDone then also covers the queued
    // lookup.
    hold.release(workers);
    QThreadPool::globalInstance()->waitForDone();
    changes.clear();
    // With the lookup ready, the step from {3, 4} to {3} names row 4 alone.
    model.setFavourites(favourites({id(3)}));
    EXPECT_EQ(announced(changes), (QList<std::pair<int, QList<int>>>{{4, {model.roleNames().key("favourite")}}}));
}

TEST(MediaListModel, AnIdentifierShownTwiceChangesBothRows) {
    // A playlist may carry one tvg-id on two entries.
    const MediaItemList items = {item("a", "One"), item("b", "Two"), item("a", "One again"), item("c", "Three")};
    MediaListModel model;
    test::ModelTester tester(&model);
    // The reversed order puts the two "src|a" items, at positions 0 and 2, in rows 3 and 1. The
    // lookup therefore has to keep every position of an identifier, not just the last one.
    model.setItems(items, {3, 2, 1, 0});
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    model.setFavourites(favourites({"src|a"}));
    QList<int> rows;
    for (const auto &[row, roles] : announced(changes))
        rows.append(row);
    // Which of the two rows is announced first is left open, so they are sorted before the
    // comparison.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, QList<int>({1, 3}));
    EXPECT_EQ(role(model, 1, "favourite"), true);
    EXPECT_EQ(role(model, 3, "favourite"), true);
}

TEST(MediaListModel, DelegatesTakeTheRolesAsRequiredProperties) {
    QQmlEngine engine;
    MediaListModel model;
    model.setItems({item("1", "UK: News", MediaKind::Live), item("2", "Film")});
    // The name has to be known to the context before the component is created, as the list's model
    // binding looks it up there.
    engine.rootContext()->setContextProperty("catalogue", &model);
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQuick
        ListView {
            width: 200; height: 400
            model: catalogue
            delegate: Item {
                required property string id
                required property string name
                required property string poster
                required property string kind
                required property real progress
                required property bool favourite
                objectName: id + "/" + name + "/" + kind + "/" + favourite
                width: 200; height: 40
            }
        })",
                      QUrl());
    ASSERT_EQ(component.status(), QQmlComponent::Ready) << component.status() << component.errorString().toStdString();
    // The caller owns the created object. Declared last, it is destroyed before the component, the
    // model and the engine that it uses.
    std::unique_ptr<QObject> list(component.create());
    ASSERT_TRUE(list) << component.errorString().toStdString();
    // Lets the view lay itself out and make its delegates. Two rows of 40 fit in its height of
    // 400, so both exist afterwards.
    test::drainEvents();
    const auto names = [&] {
        QStringList out;
        for (QQuickItem *child : list->property("contentItem").value<QQuickItem *>()->childItems()) {
            // The content item can have children that are not delegates; those have no object name
            // and are left out. The names are sorted because the order of the children need not be
            // that of the rows.
            if (!child->objectName().isEmpty())
                out.append(child->objectName());
        }
        out.sort();
        return out.join(", ").toStdString();
    };
    EXPECT_EQ(names(), "src|1/News/live/false, src|2/Film/movie/false");
    model.setFavourites(favourites({"src|2"}));
    // No events are run in between: the model's signal reaches the delegate directly, and its
    // binding has updated when setFavourites returns.
    EXPECT_EQ(names(), "src|1/News/live/false, src|2/Film/movie/true");
}
