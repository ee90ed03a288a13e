/*
 * Turns the live subtitle style into the text style that is drawn and passes the notifier's
 * changed signal on.
 */
#include "features/player/subtitles/subtitle_style_view.h"

#include "features/player/subtitles/subtitle_settings_providers.h"

namespace morvet {

SubtitleStyleView::SubtitleStyleView(QObject *parent) : SubtitleStyleView(subtitleSettingsProvider(), parent) {}

SubtitleStyleView::SubtitleStyleView(SubtitleSettingsNotifier &style, QObject *parent)
    : QObject(parent), m_style(&style) {
    connect(&style, &ProviderBase::changed, this, &SubtitleStyleView::changed);
}

SubtitleTextStyle SubtitleStyleView::textStyle() const {
    // The QPointer becomes null when the notifier is destroyed, so a view that outlives it still
    // has a style to return.
    return (m_style ? m_style->value() : SubtitleSettings::defaults()).toTextStyle();
}

} // namespace morvet
