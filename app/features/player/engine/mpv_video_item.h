#pragma once

#include "features/player/engine/video_controller.h"

#include <QPointer>
#include <QQuickFramebufferObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace morvet {

class MpvCore;
struct RendererLink;

// Draws the video of a libmpv player through libmpv's render API with
// OpenGL, fitted inside the item on black. Without a libmpv player (the test
// fake, or after the player is disposed) it shows black.
//
//   MpvVideoItem { anchors.fill: parent; controller: session.videoController }
class MpvVideoItem : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(morvet::VideoController *controller READ controller WRITE setController NOTIFY controllerChanged)
public:
    explicit MpvVideoItem(QQuickItem *parent = nullptr);
    ~MpvVideoItem() override;

    VideoController *controller() const { return m_controller; }
    void setController(VideoController *controller);

    Renderer *createRenderer() const override;

    // For the renderer, while the user-interface thread waits for it.
    std::shared_ptr<MpvCore> currentCore() const;

Q_SIGNALS:
    void controllerChanged();
    // A picture libmpv had newly decoded was drawn into the item for the
    // window's next frame (the frame after it is swapped shows it): the
    // first one after an open or a seek is when the picture appears.
    void videoFrameDrawn();

private:
    friend class MpvRenderer;
    void onRenderContextCreated();
    // libmpv has a new frame: a render job asks the renderer to draw it.
    void onFrameReady();

    QPointer<VideoController> m_controller;
    QMetaObject::Connection m_playerGone;
    mutable std::shared_ptr<RendererLink> m_link; // made with each renderer
};

} // namespace morvet
