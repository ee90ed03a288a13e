/*
 * Serves generated pictures over HTTP from a thread of its own. Each request reaches Impl::answer
 * on that thread: the two failure prefixes are handled first, then the cache, and only then is a
 * picture made. For that the catalogue supplies the caption and layout() the shape and pixel size,
 * and a path lacking either gets a 404. draw() paints the image, encode() turns it into bytes, and
 * the bytes are cached under the path. The constructor and destructor run their work on the thread
 * and wait for it, so server, timer and cache are used from one thread only.
 */
#include "tools/try_artwork.h"

#include "support/test_http_server.h"
#include "tools/try_catalogue.h"

#include <QBuffer>
#include <QCache>
#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <optional>

namespace morvet::trytool {

using test::TestRequest;
using test::TestResponse;

namespace {

// The start of a JPEG file and then text: an answer that says it is a
// picture and is not one.
const char kNotAPicture[] = "\xFF\xD8\xFF\xE0 this is not a picture";

// The shape decides more than proportions: the two logo shapes are transparent and sent as PNG,
// the others opaque and sent as JPEG. Still has no case of its own in draw() and shares the
// backdrop text boxes.
enum class Shape { Poster, Backdrop, Still, Logo, WideLogo, Profile, Avatar };

// Callers add offsets to the hue, so it is wrapped here to the 0 to 359 that fromHsv accepts: 340
// + 50 = 390 becomes 30.
QColor tone(quint32 hue, int saturation, int value) { return QColor::fromHsv(int(hue % 360), saturation, value); }

// The largest pixel size (down to 8) at which text fits the box, wrapped.
QFont fitted(QFont font, const QString &text, const QRect &box, int start, int flags) {
    // Each try is a tenth smaller, at least one pixel: from 64 to 58, then 53. Only these steps
    // are measured. Size 8 is returned unmeasured, so very long text may still overflow the box.
    for (int px = start; px > 8; px -= std::max(1, px / 10)) {
        font.setPixelSize(px);
        const QRect needed = QFontMetrics(font).boundingRect(box, flags, text);
        if (needed.width() <= box.width() && needed.height() <= box.height())
            return font;
    }
    font.setPixelSize(8);
    return font;
}

QImage draw(Shape shape, QSize size, const Catalogue::Caption &caption) {
    const bool transparent = shape == Shape::Logo || shape == Shape::WideLogo;
    QImage image(size, transparent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    image.fill(transparent ? Qt::transparent : Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const int w = size.width();
    const int h = size.height();
    const quint32 hue = caption.hue;
    QFont bold;
    bold.setFamilies({QStringLiteral("Inter"), QStringLiteral("DejaVu Sans")});
    bold.setWeight(QFont::Bold);
    QFont regular = bold;
    regular.setWeight(QFont::Normal);

    // Logos are finished here: one rounded badge with the title on it. The caption's detail is not
    // drawn, and the area outside the badge stays transparent.
    if (transparent) {
        const QRectF badge = QRectF(image.rect()).adjusted(w * 0.06, h * 0.12, -w * 0.06, -h * 0.12);
        QLinearGradient fill(badge.topLeft(), badge.bottomRight());
        fill.setColorAt(0, tone(hue, 170, 235));
        fill.setColorAt(1, tone(hue + 35, 210, 150));
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(badge, h * 0.14, h * 0.14);
        p.setPen(Qt::white);
        const QRect box = badge.adjusted(w * 0.05, h * 0.05, -w * 0.05, -h * 0.05).toRect();
        const int flags = Qt::AlignCenter | Qt::TextWordWrap;
        p.setFont(fitted(bold, caption.title, box, h / 4, flags));
        p.drawText(box, flags, caption.title);
        return image;
    }

    // An end point with x = 0 makes the gradient run straight down for the tall shapes; for the
    // others it runs corner to corner.
    QLinearGradient background(0, 0, shape == Shape::Poster || shape == Shape::Profile ? 0 : w, h);
    background.setColorAt(0, tone(hue, 150, 190));
    background.setColorAt(0.55, tone(hue + 25, 190, 95));
    background.setColorAt(1, tone(hue + 50, 200, 30));
    p.fillRect(image.rect(), background);
    // Soft shapes, placed by the colour, so each item looks a little different.
    p.setPen(Qt::NoPen);
    // Shifted copies of the hue pick the centres, so an item's picture comes out the same each
    // time. With hue 100 and k = 0 the centre is at 0.4 w (100 % 7 = 2) and 0.15 h (25 % 5 = 0).
    for (int k = 0; k < 3; ++k) {
        const qreal r = std::min(w, h) * (0.35 + 0.15 * k);
        const QPointF centre(w * (0.2 + ((hue >> k) % 7) / 10.0), h * (0.15 + ((hue >> (k + 2)) % 5) / 8.0));
        QRadialGradient glow(centre, r);
        glow.setColorAt(0, QColor(255, 255, 255, 70 - 18 * k));
        glow.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(glow);
        p.drawEllipse(centre, r, r);
    }

    // Both get a head and shoulders, but an avatar returns before any text is drawn, so its
    // caption matters only for the colour.
    if (shape == Shape::Profile || shape == Shape::Avatar) {
        p.setBrush(QColor(255, 255, 255, 150));
        const qreal head = std::min(w, h) * 0.18;
        p.drawEllipse(QPointF(w / 2.0, h * 0.38), head, head);
        QPainterPath shoulders;
        shoulders.addEllipse(QPointF(w / 2.0, h * 0.38 + head * 3.1), head * 2.1, head * 1.7);
        p.drawPath(shoulders);
        if (shape == Shape::Avatar)
            return image;
    }

    const int flags = Qt::TextWordWrap | (shape == Shape::Poster || shape == Shape::Profile ? Qt::AlignHCenter : Qt::AlignLeft);
    QRect titleBox;
    QRect detailBox;
    switch (shape) {
    case Shape::Poster:
        titleBox = QRect(w / 10, h / 6, w * 8 / 10, h / 2);
        detailBox = QRect(w / 10, h * 5 / 6, w * 8 / 10, h / 10);
        break;
    case Shape::Profile:
        titleBox = QRect(w / 12, h * 7 / 10, w * 10 / 12, h / 4);
        break;
    default: // backdrops and stills: the title low on the left
        titleBox = QRect(w / 20, h * 11 / 20, w * 3 / 5, h * 3 / 10);
        detailBox = QRect(w / 20, h * 17 / 20, w * 3 / 5, h / 10);
        break;
    }
    p.setPen(QColor(0, 0, 0, 110));
    const QFont titleFont = fitted(bold, caption.title, titleBox, shape == Shape::Poster ? w / 7 : h / 8, flags);
    p.setFont(titleFont);
    p.drawText(titleBox.translated(2, 2), flags | Qt::AlignVCenter, caption.title);
    p.setPen(Qt::white);
    p.drawText(titleBox, flags | Qt::AlignVCenter, caption.title);
    // Profiles leave detailBox as a default QRect, which is not valid, so this test also keeps
    // their detail text out.
    if (!caption.detail.isEmpty() && detailBox.isValid()) {
        regular.setPixelSize(std::max(9, detailBox.height() * 6 / 10));
        p.setFont(regular);
        p.setPen(QColor(255, 255, 255, 210));
        p.drawText(detailBox, flags | Qt::AlignVCenter, caption.detail);
    }
    if (shape == Shape::Poster) {
        p.setPen(QPen(QColor(255, 255, 255, 60), std::max(1, w / 150)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(image.rect()).adjusted(w * 0.03, w * 0.03, -w * 0.03, -w * 0.03));
    }
    return image;
}

QByteArray encode(const QImage &image, bool png) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, png ? "PNG" : "JPG", png ? -1 : 85);
    return bytes;
}

// A TMDB size key ("w500", "h632", "original") for a shape.
QSize tmdbSize(const QString &key, Shape shape) {
    // The ratio is height over width. "w500" for a poster gives 500 x 750, and "h632" for a
    // profile gives 421 x 632, the fraction being cut off.
    const bool tall = shape == Shape::Poster || shape == Shape::Profile;
    const double ratio = tall ? 1.5 : shape == Shape::Avatar ? 1.0 : 9.0 / 16.0;
    if (key == u"original")
        return tall ? QSize(1000, 1500) : shape == Shape::Avatar ? QSize(400, 400) : QSize(1920, 1080);
    // A key without a number parses as 0 and fails the lower bound. The empty result is an invalid
    // QSize, which layout() turns into none and answer() into a 404.
    const int n = key.mid(1).toInt();
    if (n < 32 || n > 2000)
        return {};
    if (key.startsWith(QLatin1Char('h')))
        return QSize(int(n / ratio), n);
    if (key.startsWith(QLatin1Char('w')))
        return QSize(n, int(n * ratio));
    return {};
}

} // namespace

struct ArtworkServer::Impl {
    const Catalogue &catalogue;
    QThread thread;
    QObject *context = nullptr; // lives on the thread
    std::unique_ptr<test::TestHttpServer> server;
    QString baseUrl;
    // The limit is in bytes because answer() inserts each picture with its encoded size as the
    // cost.
    QCache<QString, QByteArray> cache{192 * 1024 * 1024};

    explicit Impl(const Catalogue &c) : catalogue(c) {}

    // What to draw for a path, or none (404).
    std::optional<std::pair<Shape, QSize>> layout(const QString &path) const {
        // "/t/p/w500/mp700001.jpg" gives the size key "w500" and the letters "mp". The digit after
        // the letters is required, and letters not listed below count as a backdrop.
        static const QRegularExpression tmdb(QStringLiteral(R"(^/t/p/([a-z]+\d*)/([a-z]+)\d)"));
        const QRegularExpressionMatch m = tmdb.match(path);
        if (m.hasMatch()) {
            const QString kind = m.captured(2);
            const Shape shape = kind == u"mp" || kind == u"tp"   ? Shape::Poster
                                : kind == u"pp"                  ? Shape::Profile
                                : kind == u"av"                  ? Shape::Avatar
                                : kind == u"st"                  ? Shape::Still
                                                                 : Shape::Backdrop;
            const QSize size = tmdbSize(m.captured(1), shape);
            if (!size.isValid())
                return std::nullopt;
            return std::make_pair(shape, size);
        }
        const QString folder = path.section(QLatin1Char('/'), 1, 1);
        const QString file = path.section(QLatin1Char('/'), 2);
        if (folder == u"logo") {
            // "l12.png" is looked up as channel 12. An unknown number still gets the square
            // layout, but caption() then finds nothing and the answer is a 404.
            const TryChannel *ch = catalogue.channel(file.mid(1).section(QLatin1Char('.'), 0, 0).toInt());
            if (ch && ch->wideLogo)
                return std::make_pair(Shape::WideLogo, QSize(400, 225));
            return std::make_pair(Shape::Logo, QSize(256, 256));
        }
        // For movies the number decides: m100004 divides by 4 and is big, m100005 is small. Series
        // covers are big without exception.
        if (folder == u"poster") {
            // Movies come in two sizes, as panels mix them.
            const bool big = file.startsWith(QLatin1Char('s')) || file.section(QLatin1Char('.'), 0, 0).mid(1).toInt() % 4 == 0;
            return std::make_pair(Shape::Poster, big ? QSize(600, 900) : QSize(300, 450));
        }
        if (folder == u"backdrop")
            return std::make_pair(Shape::Backdrop, QSize(1280, 720));
        if (folder == u"episode")
            return std::make_pair(Shape::Still, QSize(640, 360));
        return std::nullopt;
    }

    TestResponse answer(const TestRequest &request) {
        const QString &path = request.path;
        if (path.startsWith(QLatin1String("/missing/")))
            return TestResponse::text("not found\n", 404);
        if (path.startsWith(QLatin1String("/broken/")))
            return TestResponse::withType("image/jpeg", QByteArray::fromRawData(kNotAPicture, sizeof kNotAPicture - 1));
        // A hit skips the caption and the drawing. Only the bytes are stored, so the type is read
        // from the extension.
        if (QByteArray *cached = cache.object(path))
            return TestResponse::withType(path.endsWith(QLatin1String(".png")) ? "image/png" : "image/jpeg", *cached);
        const std::optional<Catalogue::Caption> caption = catalogue.caption(path);
        const auto shape = layout(path);
        if (!caption || !shape)
            return TestResponse::text("not found\n", 404);
        const bool png = shape->first == Shape::Logo || shape->first == Shape::WideLogo;
        auto *bytes = new QByteArray(encode(draw(shape->first, shape->second, *caption), png));
        // The body is taken before the insert because QCache owns the object from then on and may
        // delete it at once if it costs more than the limit.
        const QByteArray body = *bytes;
        cache.insert(path, bytes, qsizetype(bytes->size()));
        return TestResponse::withType(png ? "image/png" : "image/jpeg", body);
    }
};

ArtworkServer::ArtworkServer(const Catalogue &catalogue) : d(std::make_unique<Impl>(catalogue)) {
    d->thread.setObjectName(QStringLiteral("ArtworkServer"));
    d->thread.start();
    d->context = new QObject;
    d->context->moveToThread(&d->thread);
    // The server and timer must be created on the thread that runs them. Blocking until that is
    // done means baseUrl is set before the constructor returns; the thread has to be running
    // already, or this would wait for ever.
    QMetaObject::invokeMethod(
        d->context,
        [this] {
            d->server = std::make_unique<test::TestHttpServer>();
            d->server->setFallback([this](const TestRequest &request) { return d->answer(request); });
            d->baseUrl = d->server->baseUrl();
            // The server logs every request; a long try would keep them all.
            auto *forget = new QTimer(d->context);
            QObject::connect(forget, &QTimer::timeout, d->context, [this] { d->server->clearRequests(); });
            forget->start(60 * 1000);
        },
        Qt::BlockingQueuedConnection);
}

ArtworkServer::~ArtworkServer() {
    // Server and context are destroyed on their own thread, in one step, so the timer cannot fire
    // between the two and reach a server that is gone. The event loop is stopped only afterwards,
    // since this call needs it.
    QMetaObject::invokeMethod(
        d->context,
        [this] {
            d->server.reset();
            delete d->context;
        },
        Qt::BlockingQueuedConnection);
    d->thread.quit();
    d->thread.wait();
}

// Needs no lock: the value is written once, before the constructor returns.
QString ArtworkServer::baseUrl() const { return d->baseUrl; }

} // namespace morvet::trytool
