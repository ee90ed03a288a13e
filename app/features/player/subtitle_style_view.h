#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace morvet {

class SubtitleSettingsNotifier;

// The live subtitle style (subtitleSettingsProvider) as text properties for
// QML: the player's subtitle layer and the style tab's preview draw with it.
// The outline is drawn as a one-pixel outline in its colour while the style
// has one.
//
//   SubtitleStyleView { id: style }
//   Text { color: style.color; font.pixelSize: style.fontSize; ... }
class SubtitleStyleView : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color NOTIFY changed)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY changed)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY changed)
    Q_PROPERTY(int fontWeight READ fontWeight NOTIFY changed)
    Q_PROPERTY(double letterSpacing READ letterSpacing NOTIFY changed)
    Q_PROPERTY(double lineHeight READ lineHeight NOTIFY changed)
    Q_PROPERTY(bool outlined READ outlined NOTIFY changed)
    Q_PROPERTY(QColor outlineColor READ outlineColor NOTIFY changed)
public:
    explicit SubtitleStyleView(QObject *parent = nullptr);
    SubtitleStyleView(SubtitleSettingsNotifier &style, QObject *parent = nullptr);

    QColor color() const;
    QColor backgroundColor() const;
    double fontSize() const;
    int fontWeight() const;
    double letterSpacing() const;
    double lineHeight() const;
    bool outlined() const;
    QColor outlineColor() const;

Q_SIGNALS:
    void changed();

private:
    QPointer<SubtitleSettingsNotifier> m_style;
};

} // namespace morvet
