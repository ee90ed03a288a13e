/*
 * Lays out subtitle text when something changes and paints it from the stored result. New lines, a
 * new width limit or a new style lead to relayout(), which wraps and stacks the lines and leaves
 * the layouts, background boxes, origin and implicit size behind. paint() reads these and computes
 * no positions of its own. While a view is set, each of its changes comes in through takeStyle().
 */
#include "features/player/subtitles/subtitle_text_item.h"

#include "shared/widgets/images/image_effects.h"

#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QTextOption>

#include <algorithm>
#include <cmath>
#include <map>

namespace morvet {

namespace {

// How far a shadow reaches past the glyphs: its offset and three sigmas of
// its blur.
qreal reachOf(const SubtitleShadow &shadow) {
    // One reach serves all four sides, so the larger axis counts. An offset of (2, -3) with a
    // sigma of 1.5 gives 3 + ceil(4.5) = 8.
    const qreal offset = std::max(std::abs(shadow.offset.x()), std::abs(shadow.offset.y()));
    return offset + std::ceil(3 * blurSigma(shadow.blurRadius));
}

QFont fontOf(const SubtitleTextStyle &style) {
    QFont font = QGuiApplication::font();
    // QFont takes no pixel size of zero or less, so a size that rounds to 0 becomes 1.
    font.setPixelSize(std::max(1, int(std::lround(style.fontSize))));
    font.setWeight(QFont::Weight(std::clamp(style.fontWeight, 100, 900)));
    font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    return font;
}

} // namespace

SubtitleTextItem::SubtitleTextItem(QQuickItem *parent) : QQuickPaintedItem(parent) {
    m_style = SubtitleSettings::defaults().toTextStyle();
    relayout();
}

SubtitleTextItem::~SubtitleTextItem() = default;

void SubtitleTextItem::setLines(const QStringList &lines) {
    if (lines == m_lines)
        return;
    m_lines = lines;
    relayout();
    Q_EMIT linesChanged();
}

void SubtitleTextItem::setMaxWidth(qreal width) {
    if (width == m_maxWidth)
        return;
    m_maxWidth = width;
    relayout();
    Q_EMIT maxWidthChanged();
}

void SubtitleTextItem::setTextStyle(SubtitleStyleView *view) {
    if (view == m_view)
        return;
    // The old view must be cut off first, or its changes would go on driving this item.
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (m_view)
        connect(m_view, &SubtitleStyleView::changed, this, &SubtitleTextItem::takeStyle);
    // With a null view this does nothing, and the last style stays in use.
    takeStyle();
    Q_EMIT textStyleChanged();
}

void SubtitleTextItem::takeStyle() {
    if (m_view)
        setStyle(m_view->textStyle());
}

void SubtitleTextItem::setStyle(const SubtitleTextStyle &style) {
    if (style == m_style)
        return;
    m_style = style;
    relayout();
}

void SubtitleTextItem::relayout() {
    qreal bleed = 0;
    for (const SubtitleShadow &shadow : m_style.shadows)
        bleed = std::max(bleed, reachOf(shadow));
    const bool bleedMoved = bleed != m_bleed;
    m_bleed = bleed;

    const QFont font = fontOf(m_style);
    // Bleed and padding are taken off both sides: a maximum of 400 with a bleed of 8 leaves 400 -
    // 2 * 12 = 376 for text. Without a limit a huge width stands in, so lines do not wrap.
    const qreal limit = m_maxWidth > 0 ? m_maxWidth - 2 * (m_bleed + kBoxPadding) : 1e6;
    // A maximum narrower than the margins would give a negative width.
    const qreal lineWidth = std::max<qreal>(1, limit);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    m_layouts.clear();
    m_boxes.clear();
    qreal y = 0;
    qreal widest = 0;
    struct Box {
        qreal left, width, top, height;
    };
    // Boxes are first collected in layout coordinates, because the origin depends on the widest
    // line, known only after the loop.
    QList<Box> boxes;
    for (const QString &text : std::as_const(m_lines)) {
        auto layout = std::make_unique<QTextLayout>(text, font);
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // The width must be set first: it fills the line, and the height and text rectangle
            // follow from that.
            line.setLineWidth(lineWidth);
            const qreal step = line.height() * m_style.lineHeight;
            // The extra line spacing is split evenly above and below. A height of 30 with a factor
            // of 1.4 gives a step of 42 and moves the line down by 6.
            line.setPosition(QPointF(0, y + (step - line.height()) / 2));
            const QRectF glyphs = line.naturalTextRect();
            // A line of zero width gets no background but still takes up its height.
            if (glyphs.width() > 0)
                boxes.append({glyphs.left(), glyphs.width(), y, step});
            widest = std::max(widest, glyphs.width());
            y += step;
        }
        layout->endLayout();
        m_layouts.push_back(std::move(layout));
    }

    // The lines are centred in lineWidth; the item is as wide as the widest.
    const qreal contentWidth = std::min(lineWidth, widest);
    // Takes back the centring in lineWidth. With a lineWidth of 376, a widest line of 200 and a
    // bleed of 8, x is 12 - 88 = -76; that line starts at 88 in its layout and so lands at 12,
    // just inside bleed and padding.
    m_origin = QPointF(m_bleed + kBoxPadding + (contentWidth - lineWidth) / 2, m_bleed);
    for (const Box &box : std::as_const(boxes))
        m_boxes.append(QRectF(m_origin.x() + box.left - kBoxPadding, m_origin.y() + box.top,
                              box.width + 2 * kBoxPadding, box.height));
    const bool empty = boxes.isEmpty();
    setImplicitSize(empty ? 0 : contentWidth + 2 * (kBoxPadding + m_bleed), empty ? 0 : y + 2 * m_bleed);
    update();
    // Signalled last, so a listener reads a bleed and an implicit size that belong together.
    if (bleedMoved)
        Q_EMIT bleedChanged();
}

void SubtitleTextItem::paint(QPainter *painter) {
    if (m_boxes.isEmpty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);

    const QColor background = QColor::fromRgba(m_style.backgroundColor);
    if (background.alpha() > 0) {
        for (const QRectF &box : std::as_const(m_boxes))
            painter->fillRect(box, background);
    }

    if (!m_style.shadows.isEmpty()) {
        // The glyphs once as a mask at the painter's resolution, blurred once
        // per radius, then tinted and drawn at each shadow's offset.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // The mask covers the whole item in device pixels: a width of 212 at a ratio of 2 needs
        // 424.
        const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
        if (!pixels.isEmpty()) {
            QImage mask(pixels, QImage::Format_ARGB32_Premultiplied);
            mask.fill(Qt::transparent);
            {
                // The inner scope ends this painter before the mask is read for blurring.
                QPainter p(&mask);
                p.setRenderHint(QPainter::TextAntialiasing);
                p.scale(ratio, ratio);
                // Any opaque pen would do, as only the mask's alpha survives the tinting.
                p.setPen(Qt::white);
                for (const auto &layout : m_layouts)
                    layout->draw(&p, m_origin);
            }
            std::map<double, QImage> blurred;
            for (const SubtitleShadow &shadow : std::as_const(m_style.shadows)) {
                const QColor colour = QColor::fromRgba(shadow.color);
                if (colour.alpha() == 0)
                    continue;
                auto found = blurred.find(shadow.blurRadius);
                // The mask is in device pixels, so the sigma is scaled by the same ratio;
                // otherwise the blur would look weaker on dense screens.
                if (found == blurred.end())
                    found = blurred.emplace(shadow.blurRadius, blurImage(mask, blurSigma(shadow.blurRadius) * ratio)).first;
                // The copy shares its pixels until it is painted on, so the cached blur stays
                // untinted for the next shadow of this radius.
                QImage tinted = found->second;
                {
                    QPainter p(&tinted);
                    // SourceIn replaces the colour and multiplies its alpha by the mask's, which
                    // leaves the shadow in the shape of the blurred glyphs.
                    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
                    p.fillRect(tinted.rect(), colour);
                }
                // Set after the fill, which works in raw pixels; from here on the image measures
                // in item units and lines up with the text.
                tinted.setDevicePixelRatio(ratio);
                painter->drawImage(shadow.offset, tinted);
            }
        }
    }

    painter->setPen(QColor::fromRgba(m_style.color));
    for (const auto &layout : m_layouts)
        layout->draw(painter, m_origin);
}

} // namespace morvet
