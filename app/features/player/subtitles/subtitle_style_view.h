#pragma once

#include "features/player/subtitles/subtitle_settings.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace morvet {

class SubtitleSettingsNotifier;

// The live subtitle style (subtitleSettingsProvider) for QML. The subtitle
// layer and both previews draw with it through a SubtitleText, which paints
// the whole text style, shadows included.
//
//   SubtitleStyleView { id: style }
//   SubtitleText { textStyle: style; lines: [...] }
class SubtitleStyleView : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SubtitleStyleView(QObject *parent = nullptr);
    SubtitleStyleView(SubtitleSettingsNotifier &style, QObject *parent = nullptr);

    // The style as the subtitle text draws it (the defaults without a style).
    SubtitleTextStyle textStyle() const;

Q_SIGNALS:
    void changed();

private:
    QPointer<SubtitleSettingsNotifier> m_style;
};

} // namespace morvet
