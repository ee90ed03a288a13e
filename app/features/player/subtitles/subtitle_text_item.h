#pragma once

#include "features/player/subtitles/subtitle_settings.h"
#include "features/player/subtitles/subtitle_style_view.h"

#include <QPointer>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QTextLayout>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

namespace morvet {

// Subtitle lines drawn the way the style's text style says: centred, wrapped
// at maxWidth, the background painted behind each line, then every shadow
// (a copy of the glyphs blurred by its radius, in its colour, at its offset:
// the outline), then the glyphs. The player's subtitle layer and both style
// previews draw with it, so a wider outline or a background shows the same
// everywhere.
//
// The implicit size holds the text and, on every side, the reach of the
// shadows (`bleed`), so that nothing of them is cut; a layout that places
// the text itself subtracts it.
//
//   SubtitleText { lines: model.subtitleLines; maxWidth: parent.width; textStyle: SubtitleStyleView {} }
class SubtitleTextItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(SubtitleText)
    Q_PROPERTY(QStringList lines READ lines WRITE setLines NOTIFY linesChanged)
    Q_PROPERTY(qreal maxWidth READ maxWidth WRITE setMaxWidth NOTIFY maxWidthChanged)
    Q_PROPERTY(morvet::SubtitleStyleView *textStyle READ textStyle WRITE setTextStyle NOTIFY textStyleChanged)
    Q_PROPERTY(qreal bleed READ bleed NOTIFY bleedChanged)
public:
    // The background reaches this far beside the glyphs of a line.
    static constexpr qreal kBoxPadding = 4;

    explicit SubtitleTextItem(QQuickItem *parent = nullptr);
    ~SubtitleTextItem() override;

    QStringList lines() const { return m_lines; }
    void setLines(const QStringList &lines);
    // The widest the item may be (0: no limit); longer lines wrap at words.
    qreal maxWidth() const { return m_maxWidth; }
    void setMaxWidth(qreal width);
    // The style is read from this view while one is set.
    SubtitleStyleView *textStyle() const { return m_view; }
    void setTextStyle(SubtitleStyleView *view);
    // Without a view: the style drawn.
    void setStyle(const SubtitleTextStyle &style);
    SubtitleTextStyle style() const { return m_style; }

    qreal bleed() const { return m_bleed; }

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void linesChanged();
    void maxWidthChanged();
    void textStyleChanged();
    void bleedChanged();

private:
    void takeStyle();
    void relayout();

    QStringList m_lines;
    qreal m_maxWidth = 0;
    QPointer<SubtitleStyleView> m_view;
    SubtitleTextStyle m_style;

    // One layout per line of the input, each wrapped into its text lines.
    std::vector<std::unique_ptr<QTextLayout>> m_layouts;
    QPointF m_origin;            // where the layouts are drawn
    QList<QRectF> m_boxes;       // the background behind each text line
    qreal m_bleed = 0;
};

} // namespace morvet
