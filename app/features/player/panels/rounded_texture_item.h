#pragma once

#include <QPointer>
#include <QQuickItem>
#include <QSGTextureProvider>
#include <QtQml/qqmlregistration.h>

namespace morvet {

// Draws the texture of a texture provider (a ShaderEffectSource) stretched
// over the item and cut to a rectangle with round corners: the frosted
// ground of a rounded panel, blurred up to its rounded edge and nothing of
// it beyond (Qt Quick clips only to rectangles, and its shader effects need
// shaders compiled at build time). The provider itself is kept out of view
// by the caller. With Qt Quick's software renderer, which draws no custom
// geometry, the texture is drawn without the rounding.
//
//   RoundedTexture { anchors.fill: parent; source: blurred; radius: 12 }
class RoundedTextureItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(RoundedTexture)
    Q_PROPERTY(QQuickItem *source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit RoundedTextureItem(QQuickItem *parent = nullptr);

    QQuickItem *source() const { return m_source; }
    void setSource(QQuickItem *source);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

Q_SIGNALS:
    void sourceChanged();
    void radiusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    QPointer<QQuickItem> m_source;
    qreal m_radius = 0;
    // The provider whose texture is drawn, followed on the render thread.
    QPointer<QSGTextureProvider> m_provider;
    QMetaObject::Connection m_textureChanged;
};

} // namespace morvet
