#include "features/player/subtitle_style_view.h"

#include "features/player/subtitle_settings_providers.h"

namespace morvet {

namespace {

SubtitleTextStyle styleOf(const QPointer<SubtitleSettingsNotifier> &style) {
    return (style ? style->value() : SubtitleSettings::defaults()).toTextStyle();
}

} // namespace

SubtitleStyleView::SubtitleStyleView(QObject *parent) : SubtitleStyleView(subtitleSettingsProvider(), parent) {}

SubtitleStyleView::SubtitleStyleView(SubtitleSettingsNotifier &style, QObject *parent)
    : QObject(parent), m_style(&style) {
    connect(&style, &ProviderBase::changed, this, &SubtitleStyleView::changed);
}

QColor SubtitleStyleView::color() const { return QColor::fromRgba(styleOf(m_style).color); }
QColor SubtitleStyleView::backgroundColor() const { return QColor::fromRgba(styleOf(m_style).backgroundColor); }
double SubtitleStyleView::fontSize() const { return styleOf(m_style).fontSize; }
int SubtitleStyleView::fontWeight() const { return styleOf(m_style).fontWeight; }
double SubtitleStyleView::letterSpacing() const { return styleOf(m_style).letterSpacing; }
double SubtitleStyleView::lineHeight() const { return styleOf(m_style).lineHeight; }
bool SubtitleStyleView::outlined() const { return !styleOf(m_style).shadows.isEmpty(); }

QColor SubtitleStyleView::outlineColor() const {
    const SubtitleTextStyle style = styleOf(m_style);
    return style.shadows.isEmpty() ? QColor(Qt::transparent) : QColor::fromRgba(style.shadows.first().color);
}

} // namespace morvet
