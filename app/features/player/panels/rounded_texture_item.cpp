/*
 * Builds the scene graph node that shows another item's texture with round corners. The setters
 * and a change of size only ask for an update; updatePaintNode then takes the current texture from
 * the source's provider and gives it to a geometry node, or to an image node under the software
 * renderer. The texture stays the provider's, and neither node owns it. A node is reused from
 * frame to frame and dropped when there is no texture or no area.
 */
#include "features/player/panels/rounded_texture_item.h"

#include <QQuickWindow>
#include <QSGDynamicTexture>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGTextureMaterial>
#include <QSGTextureProvider>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvet {

namespace {

// Points on each quarter circle of a corner.
constexpr int kArcSteps = 8;

// The rounded rectangle as one triangle strip of horizontal slices: at each
// height, the left and the right edge.
class RoundedTextureNode : public QSGGeometryNode {
public:
    // Geometry and material are members, so the node's ownership flags stay unset; with them the
    // node would delete what it did not allocate.
    RoundedTextureNode() : m_geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0) {
        m_geometry.setDrawingMode(QSGGeometry::DrawTriangleStrip);
        setGeometry(&m_geometry);
        m_material.setFiltering(QSGTexture::Linear);
        setMaterial(&m_material);
        // Without this flag the renderer does not call preprocess().
        setFlag(UsePreprocess);
    }

    // A layer's texture is drawn anew before the frame that shows it.
    void preprocess() override {
        if (auto *dynamic = qobject_cast<QSGDynamicTexture *>(m_material.texture()))
            dynamic->updateTexture();
    }

    // Needs a texture and a rectangle with sides above zero, since the row helper divides by both;
    // updatePaintNode sees to that.
    void set(QSGTexture *texture, const QRectF &rect, qreal radius) {
        if (m_material.texture() != texture) {
            m_material.setTexture(texture);
            markDirty(DirtyMaterial);
        }
        // At most half the shorter side, or the edges would cross: 200 by 20 with radius 16 uses
        // 10.
        const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
        // The texture may be a part of a larger atlas, so the coordinates are mapped into that
        // part.
        const QRectF sub = texture->normalizedTextureSubRect();
        // Two vertices a row, nine rows for each pair of corners: 36, exactly what the two loops
        // write.
        m_geometry.allocate(4 * (kArcSteps + 1));
        QSGGeometry::TexturedPoint2D *v = m_geometry.vertexDataAsTexturedPoint2D();
        int n = 0;
        const auto row = [&](qreal y, qreal inset) {
            for (const qreal x : {inset, rect.width() - inset}) {
                const qreal u = sub.x() + sub.width() * x / rect.width();
                const qreal t = sub.y() + sub.height() * y / rect.height();
                v[n++].set(float(rect.x() + x), float(rect.y() + y), float(u), float(t));
            }
        };
        for (int i = 0; i <= kArcSteps; ++i) { // the top corners, downwards
            // Runs from 90 degrees to 0, so with r = 12 the first row has y 0 and inset 12, the
            // last y 12 and inset 0.
            const qreal a = std::numbers::pi / 2 * (1.0 - double(i) / kArcSteps);
            row(r - r * std::sin(a), r - r * std::cos(a));
        }
        // The strip joins the last top row to the first bottom row, which fills the straight
        // middle.
        for (int i = 0; i <= kArcSteps; ++i) { // the bottom corners, downwards
            const qreal a = std::numbers::pi / 2 * double(i) / kArcSteps;
            row(rect.height() - r + r * std::sin(a), r - r * std::cos(a));
        }
        markDirty(DirtyGeometry);
    }

private:
    QSGGeometry m_geometry;
    QSGTextureMaterial m_material;
};

} // namespace

RoundedTextureItem::RoundedTextureItem(QQuickItem *parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void RoundedTextureItem::setSource(QQuickItem *source) {
    if (m_source == source)
        return;
    m_source = source;
    update();
    Q_EMIT sourceChanged();
}

void RoundedTextureItem::setRadius(qreal radius) {
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    update();
    Q_EMIT radiusChanged();
}

void RoundedTextureItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A move alone needs no new node, because the node is laid out in the item's own coordinates.
    if (newGeometry.size() != oldGeometry.size())
        update();
}

// Runs on the render thread while the GUI thread is blocked, which is why it may read the item's
// members.
QSGNode *RoundedTextureItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData *) {
    QSGTextureProvider *provider = m_source && m_source->isTextureProvider() ? m_source->textureProvider() : nullptr;
    QSGTexture *texture = provider ? provider->texture() : nullptr;
    if (provider != m_provider) {
        disconnect(m_textureChanged);
        m_provider = provider;
        // Queued, because the provider signals on the render thread and update() belongs to the
        // GUI thread.
        if (provider)
            m_textureChanged = connect(provider, &QSGTextureProvider::textureChanged, this, &QQuickItem::update,
                                       Qt::QueuedConnection);
    }
    if (!texture || width() <= 0 || height() <= 0) {
        // Returning null does not free the old node, so it is deleted here.
        delete old;
        return nullptr;
    }
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        // Both branches cast the old node unchecked and rely on the graphics API staying the same
        // between calls.
        auto *image = static_cast<QSGImageNode *>(old);
        if (!image)
            image = window()->createImageNode();
        image->setTexture(texture);
        image->setOwnsTexture(false);
        image->setFiltering(QSGTexture::Linear);
        // A layer's texture is mirrored as its ShaderEffectSource asks (by
        // default upside down), which only the OpenGL drawing undoes.
        const int mirroring = m_source->property("textureMirroring").toInt();
        image->setTextureCoordinatesTransform(QSGImageNode::TextureCoordinatesTransformMode::fromInt(
            (mirroring & 1 ? QSGImageNode::MirrorHorizontally : 0) | (mirroring & 2 ? QSGImageNode::MirrorVertically : 0)));
        image->setRect(boundingRect());
        return image;
    }
    auto *node = static_cast<RoundedTextureNode *>(old);
    if (!node)
        node = new RoundedTextureNode;
    node->set(texture, boundingRect(), m_radius);
    return node;
}

} // namespace morvet
