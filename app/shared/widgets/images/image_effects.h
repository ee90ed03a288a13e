#pragma once

// What the shared views do to a decoded image before it is shown: crop it
// to cover a box, blur it, round its corners; and the soft shadow behind a
// card. Pure functions on QImage, run by the image threads.

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

namespace morvet {

// How an image id asks for its image: "~<options>/<address>" with options
// separated by commas: "c" (crop to cover the requested size), "r<px>"
// (round the corners), "b<sigma>" (Gaussian blur), all in decoded pixels.
struct ImageStyle {
    bool cover = false;
    double radius = 0;
    double blur = 0;

    bool isPlain() const { return !cover && radius <= 0 && blur <= 0; }
    // "~c,r8,b6/" or "" for a plain image.
    QString prefix() const;
    // Splits an id into its style and the rest (the address part).
    static ImageStyle parse(const QString &id, QString *rest);
};

// The Gaussian's sigma of a blur radius as the design tools give it
// (radius * 0.57735 + 0.5; 0 for no blur).
double blurSigma(double blurRadius);

// A close Gaussian blur (three box blurs) with the edges clamped; the image
// keeps its size. sigma <= 0 leaves it unchanged.
QImage blurImage(const QImage &image, double sigma);

// The image with transparent, antialiased corners of that radius.
QImage roundCorners(const QImage &image, double radius);

// Scales and crops the image so that it fills size exactly, centred.
QImage coverCrop(const QImage &image, const QSize &size);

// "image://shadow/<blur>/<radius>": a nine-patch of the shadow of a rounded
// box (black; the view sets the opacity), with blur the shadow's blur
// radius as the design tools give it (blurSigma).
// Shown by a BorderImage whose borders are shadowBorder(blur, radius).
class ShadowImageProvider final : public QQuickImageProvider {
public:
    static inline const QString kProviderId = QStringLiteral("shadow");
    ShadowImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // How far the shadow reaches past its box, and the border of the
    // nine-patch (the patch is 2 * border + 1 square; its box starts at reach).
    static int reach(double blur);
    static int border(double blur, double radius);
    static QImage render(double blur, double radius);
};

} // namespace morvet
