// The shared views as QML builds them: each one loads without a warning from
// its fixture, the browse layout switches between its sidebar and its chip
// bar at 980 pixels, and the strips and the row take no space without data.
#include "core/config/app_paths.h"
#include "core/l10n/locale_notifier.h"
#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"
#include "core/theme/app_theme.h"
#include "features/sources/media_item.h"
#include "shared/media_list_model.h"
#include "shared/widgets/browse/category_browse_model.h"
#include "shared/widgets/cards/strip_models.h"
#include "shared/widgets/images/image_effects.h"
#include "shared/widgets/images/net_image_provider.h"

#include "support/async.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// Builds shared QML views in a shown window and checks their geometry, visibility and pixels,
// mostly against models filled from C++. A test creates its view, lets events run until bindings
// and layout have settled, then finds the parts by object name and reads their properties. The
// engine's warnings gather in the fixture, and each test ends by expecting none. Views bound to a
// test's own models are cleared before those models go out of scope. The sample list has three
// movies in two categories and one without a category.
MediaItemList catalogue() {
    MediaItemList items;
    const char *rows[][2] = {{"TR: Eşkıya", "TR | Filmler"}, {"DE: Das Boot", "DE | Filme"},
                             {"Untitled", nullptr},         {"TR: Kurtlar Vadisi", "TR | Filmler"}};
    int id = 0;
    for (const auto &row : rows) {
        MediaItem::Fields f;
        f.sourceId = QStringLiteral("s");
        f.streamId = QString::number(++id);
        f.name = QString::fromUtf8(row[0]);
        f.kind = MediaKind::Movie;
        // A null category leaves the field at its default, which gives the list an item outside
        // both categories.
        if (row[1])
            f.categoryName = QString::fromUtf8(row[1]);
        items.append(MediaItem(std::move(f)));
    }
    return items;
}

// Each test gets a fresh app scope over a temporary folder, with secrets held in memory, and an
// engine and window of its own.
class SharedViews : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_root.isValid());
        // The old scope goes before the roots change, so what the new scope creates starts out
        // with the temporary folders.
        AppScope::resetForTesting();
        AppPaths::setRootsForTesting(m_root.filePath("support"), m_root.filePath("docs"));
        AppScope::current().override<SecretStore>(std::make_unique<MemorySecretStore>());
        await(localeProvider().future());
        m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The engine takes ownership of the providers added here, so they are not deleted by hand.
        m_engine.addImageProvider(NetImageProvider::kProviderId, new NetImageProvider());
        m_engine.addImageProvider(ShadowImageProvider::kProviderId, new ShadowImageProvider());
        // Binding errors at run time arrive through this signal; errors in loading a component are
        // found in its errorString instead.
        QObject::connect(&m_engine, &QQmlEngine::warnings, [this](const QList<QQmlError> &warnings) {
            for (const QQmlError &warning : warnings)
                m_warnings.append(warning.toString());
        });
        m_window.resize(1280, 800);
        m_window.show();
    }
    void TearDown() override {
        // The views go first, while the scope, the window and the engine they may still use exist.
        m_items.clear();
        AppScope::resetForTesting();
        AppPaths::setRootsForTesting({}, {});
    }

    // An inline QML text that imports the module, made inside the window.
    QQuickItem *create(const QByteArray &qml, const QVariantMap &properties = {}) {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick\nimport Morvet\n" + qml, QUrl("qrc:/test/View.qml"));
        EXPECT_TRUE(component.isReady()) << component.errorString().toStdString();
        if (!component.isReady())
            return nullptr;
        // Required properties have to be given at creation; setting them afterwards would be too
        // late and creation would fail.
        auto *item = qobject_cast<QQuickItem *>(component.createWithInitialProperties(properties));
        EXPECT_TRUE(item) << component.errorString().toStdString();
        if (!item)
            return nullptr;
        // setParentItem makes the item visible in the window but does not hand over ownership;
        // m_items owns it until it is cleared.
        item->setParentItem(m_window.contentItem());
        m_items.emplace_back(item);
        return item;
    }

    // Passes a null parent on as null, so a view that was not made ends in a failed assertion and
    // not in a crash.
    static QQuickItem *named(QQuickItem *from, const char *name) {
        return from ? from->findChild<QQuickItem *>(QString::fromLatin1(name)) : nullptr;
    }

    // Members are destroyed in reverse order, so the views would go before the window, the window
    // before the engine, and the temporary folder last.
    QTemporaryDir m_root;
    QQmlEngine m_engine;
    QQuickWindow m_window;
    QStringList m_warnings;
    std::vector<std::unique_ptr<QQuickItem>> m_items;
};

TEST_F(SharedViews, BrowseLayoutShowsTheSidebarFrom980AndTheChipsBelow) {
    CategoryBrowseModel model;
    model.setItems(catalogue());
    // The page stays 900 wide whatever the window does. The sidebar therefore has to follow the
    // window's width that the layout reports to the model, not the width of the layout itself: at
    // a window of 980 it shows although the page is narrower.
    QQuickItem *layout = create(R"(
Item {
    id: page
    required property CategoryBrowseModel browse
    width: 900; height: 600
    CategoryBrowseLayout {
        anchors.fill: parent
        model: page.browse
        delegate: Component { PosterCard { required property int row } }
    }
})",
                                {{"browse", QVariant::fromValue(&model)}});
    ASSERT_TRUE(layout);
    test::drainEvents();
    EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join('\n').toStdString();
    QQuickItem *sidebar = named(layout, "browseSidebar");
    QQuickItem *chips = named(layout, "browseChips");
    ASSERT_TRUE(sidebar && chips);

    struct Case {
        int width;
        bool sidebar;
    };
    // 979 and 980 stand on the two sides of the limit, and the step from 1280 to 600 checks the
    // way back. The hidden part must give up its space too: at 980 the sidebar is 260 wide and the
    // chips 0 high, at 979 the sidebar is 0 wide and the chips 52 high.
    for (const Case c : {Case{979, false}, Case{980, true}, Case{1280, true}, Case{600, false}}) {
        m_window.resize(c.width, 800);
        // The window tells its views of the new width when the resize event comes.
        ASSERT_TRUE(waitUntil([&] { return model.windowWidth() == c.width; })) << c.width;
        EXPECT_EQ(sidebar->isVisible(), c.sidebar) << c.width;
        EXPECT_EQ(chips->isVisible(), !c.sidebar) << c.width;
        EXPECT_EQ(sidebar->width(), c.sidebar ? 260 : 0) << c.width;
        EXPECT_EQ(chips->height(), c.sidebar ? 0 : 52) << c.width;
    }
    m_items.clear(); // the views go before their model
    EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join('\n').toStdString();
}

TEST_F(SharedViews, StripsAndRowsTakeNoSpaceWithoutData) {
    ReviewListModel reviews;
    VideoListModel videos;
    MediaListModel items;
    // A Column leaves out invisible children, so its height is the sum of the strips that show.
    // The gallery's urls stay empty for the whole test, which makes it the one that must remain
    // hidden.
    QQuickItem *column = create(R"(
Column {
    id: page
    width: 1000
    required property ReviewListModel reviews
    required property VideoListModel videos
    required property MediaListModel items
    ReviewsStrip { objectName: "reviews"; width: page.width; reviews: page.reviews }
    TrailerStrip { objectName: "trailers"; width: page.width; title: "Trailers"; videos: page.videos }
    GalleryStrip { objectName: "gallery"; width: page.width; title: "Gallery"; urls: []; viewerTitle: "" }
    RowCarousel { objectName: "row"; width: page.width; title: "Row"; items: page.items }
})",
                                {{"reviews", QVariant::fromValue(&reviews)},
                                 {"videos", QVariant::fromValue(&videos)},
                                 {"items", QVariant::fromValue(&items)}});
    ASSERT_TRUE(column);
    test::drainEvents();
    EXPECT_EQ(column->height(), 0);

    // With data each of them shows its heading and its list.
    reviews.setReviews({{"Ann", "Good.", 7.5, "2024-01-01T10:00:00Z", QString()}});
    videos.setVideos({{"abcdefghijk", "Trailer", "Trailer", true, "http://127.0.0.1:9"}});
    items.setItems(catalogue());
    ASSERT_TRUE(waitUntil([&] { return column->height() > 0; }));
    struct Case {
        const char *name;
        qreal listHeight; // the strip is its heading over a list of this height
    };
    qreal total = 0;
    // Each strip must be taller than its list, to have room for the heading, but by less than 48:
    // the reviews fall between 200 and 248. The three lists alone make 656, and the column must
    // equal the summed heights exactly, so a gap left for the gallery would show.
    for (const Case c : {Case{"reviews", 200}, Case{"trailers", 180}, Case{"row", 276}}) {
        QQuickItem *strip = named(column, c.name);
        ASSERT_TRUE(strip) << c.name;
        EXPECT_TRUE(strip->isVisible()) << c.name;
        EXPECT_GT(strip->height(), c.listHeight) << c.name;
        EXPECT_LT(strip->height(), c.listHeight + 48) << c.name;
        total += strip->height();
    }
    EXPECT_FALSE(named(column, "gallery")->isVisible());
    EXPECT_EQ(column->height(), total) << "the empty gallery leaves no gap";
    // Destroys the views while the three models on the stack still exist.
    m_items.clear();
    EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join('\n').toStdString();
}

// The share of a grab's pixels that are the accent colour or close to it.
double accentShare(const QImage &image) {
    // The differences of the three channels are added up, and a sum below 40 counts as accent,
    // which tolerates slightly blended edges: 13 off in each channel gives 39 and counts, 14 gives
    // 42 and does not. The image must not be empty, or the division has no meaningful result.
    const QColor accent = AppTheme::kAccent;
    qint64 near = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                    std::abs(c.blue() - accent.blue()) < 40)
                ++near;
        }
    }
    return double(near) / double(image.width() * image.height());
}

TEST_F(SharedViews, PrimaryButtonsShowNoAccentWhileDisabled) {
    // Every primary button's ground comes from the theme; disabled (busy or
    // not) it must not read as one that can be pressed.
    const char *buttons[] = {
        "AccentButton { text: \"Save\" }",
        "AccentButton { text: \"Save\"; glyph: \"\\ue161\" }",
        "AccentButton { text: \"Save\"; busy: !enabled }",
        "SettingsButton { text: \"Save\"; filled: true; glyph: \"\\ue161\" }",
        "IconButton { glyph: \"\\ue145\"; filled: true }",
    };
    for (const char *button : buttons) {
        for (const bool enabled : {true, false}) {
            // The replacement gives the button an id for the alias and centres it: "AccentButton {
            // text..." becomes "AccentButton { id: b; anchors.centerIn: parent; text...". It acts
            // on every "{ " in the text, so a new entry in the table may contain only one, or the
            // id would be declared twice.
            QQuickItem *item = create("Item {\n    width: 240; height: 80\n    property alias inner: b\n    " +
                                      QByteArray(button).replace("{ ", "{ id: b; anchors.centerIn: parent; ") + "\n}");
            ASSERT_TRUE(item) << button;
            item->property("inner").value<QQuickItem *>()->setEnabled(enabled);
            test::drainEvents();
            // The item lies at the window's top left corner, so the crop holds its 240 by 80 area
            // and little else counts towards the share.
            const QImage grab = m_window.grabWindow().copy(0, 0, 240, 80).convertToFormat(QImage::Format_RGB32);
            const double share = accentShare(grab);
            // Of 19200 pixels more than 960 must be accent while enabled. Disabled allows not even
            // one, so a faded accent that is still close to the colour fails.
            if (enabled)
                EXPECT_GT(share, 0.05) << button;
            else
                EXPECT_EQ(share, 0) << button;
            // Removes this button before the next is made, or both would be in the next grab.
            m_items.clear();
        }
    }
    EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join('\n').toStdString();
}

TEST_F(SharedViews, ABoundPageShowsTheHeaderItHandsToAHeaderedView) {
    // A page whose components are bound to it hands its header in as the
    // view's headerContent; the view shows it with or without rows below.
    for (const int rows : {0, 3}) {
        QQmlComponent component(&m_engine);
        component.setData(R"(pragma ComponentBehavior: Bound
import QtQuick
import Morvet
Item {
    id: page
    required property int rows
    property int grown: 0
    width: 400; height: 300
    HeaderedGridView {
        id: list
        objectName: "grid"
        anchors.fill: parent
        model: page.rows
        cellWidth: 100; cellHeight: 100
        headerContent: Component {
            Text { objectName: "pageHeader"; width: page.width; height: 20 + page.grown; text: "Programmes " + list.count }
        }
        delegate: Rectangle { required property int index; width: 90; height: 90; color: Theme.card }
    }
})",
                          QUrl("qrc:/test/BoundPage.qml"));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        // Declared after the component and owned here, so each pass destroys its page before the
        // next one starts.
        std::unique_ptr<QQuickItem> page(
            qobject_cast<QQuickItem *>(component.createWithInitialProperties({{"rows", rows}})));
        ASSERT_TRUE(page) << component.errorString().toStdString();
        page->setParentItem(m_window.contentItem());
        QQuickItem *grid = named(page.get(), "grid");
        ASSERT_TRUE(grid);
        // The header's frame is the view's header item; the page's view is
        // the one item in it.
        const auto headerView = [&]() -> QQuickItem * {
            auto *frame = grid->property("headerItem").value<QQuickItem *>();
            for (QQuickItem *child : frame ? frame->childItems() : QList<QQuickItem *>()) {
                if (child->objectName() == QLatin1String("pageHeader"))
                    return child;
            }
            return nullptr;
        };
        ASSERT_TRUE(waitUntil([&] { return headerView() != nullptr; }))
            << rows << " " << m_warnings.join('\n').toStdString();
        QQuickItem *header = headerView();
        // The text reads list.count through an id of the page, so "Programmes 0" and "Programmes
        // 3" show that the header still sees the page it was written in.
        EXPECT_EQ(header->property("text").toString(), QString("Programmes %1").arg(rows));
        EXPECT_TRUE(header->isVisible());
        EXPECT_GT(header->height(), 0);
        EXPECT_GE(header->mapToItem(page.get(), QPointF(0, 0)).y(), 0) << "the header is in view";
        // Content that grows right after new rows came stays in view.
        page->setProperty("rows", rows + 12);
        page->setProperty("grown", 140);
        test::drainEvents();
        // 20 plus the 140 set above.
        EXPECT_EQ(header->height(), 160);
        EXPECT_GE(header->mapToItem(page.get(), QPointF(0, 0)).y(), 0) << "the grown header is in view " << rows;
    }
    EXPECT_TRUE(m_warnings.isEmpty()) << m_warnings.join('\n').toStdString();
}

} // namespace
