#include "features/player/engine/mpv_video_item.h"

#include "core/utils/log.h"
#include "features/player/engine/mpv_player.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QRunnable>
#include <QThread>

#include "features/player/engine/libmpv.h"

#include <mpv/render_gl.h>

namespace morvet {

namespace {

void *getProcAddress(void *, const char *name) {
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

} // namespace

// Carries libmpv's notices to the item's thread: a new frame (from a libmpv
// thread), the render context made and a frame drawn (from the render thread).
class UpdateRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void frameReady();
    void contextCreated();
    void frameDrawn();
};

// Frees a render context the renderer let go of while the scene was being
// synchronised, at the render thread's next free moment: freeing waits for
// libmpv to take its video chain down, and during the synchronisation the
// user-interface thread waits too. Holds the core until then (a render
// context must go before its core).
class RenderContextRelease final : public QRunnable {
public:
    RenderContextRelease(mpv_render_context *context, std::shared_ptr<MpvCore> core, QOpenGLContext *gl,
                         QSurface *surface)
        : m_context(context), m_core(std::move(core)), m_gl(gl), m_surface(surface) {}
    void run() override {
        if (m_gl && QOpenGLContext::currentContext() != m_gl)
            m_gl->makeCurrent(m_surface);
        LibMpv::get().renderContextFree(m_context);
        m_context = nullptr;
        m_core.reset();
    }
    // Deleted without a run (the window was not shown): freed now when its
    // OpenGL context is still there, on its thread; else the render context
    // is left to the end of the process, as it cannot go without one.
    ~RenderContextRelease() override {
        if (!m_context || !m_gl || QThread::currentThread() != m_gl->thread())
            return;
        if (QOpenGLContext::currentContext() != m_gl && !m_gl->makeCurrent(m_surface))
            return;
        LibMpv::get().renderContextFree(m_context);
    }

private:
    mpv_render_context *m_context;
    std::shared_ptr<MpvCore> m_core;
    QPointer<QOpenGLContext> m_gl;
    QSurface *m_surface;
};

class MpvRenderer;

// The item's renderer while it exists: set and cleared on the render thread,
// read there by the frame requests the item posts.
struct RendererLink {
    MpvRenderer *renderer = nullptr;
};

// Asks the renderer, on the render thread, to draw libmpv's new frame.
class FrameRequest final : public QRunnable {
public:
    explicit FrameRequest(std::shared_ptr<RendererLink> link) : m_link(std::move(link)) {}
    void run() override;

private:
    std::shared_ptr<RendererLink> m_link;
};

// Lives on the scene graph's render thread; owns the render context. A new
// frame of libmpv is drawn through a frame of the render thread alone
// (Renderer::update, asked for by a render job): the item's own update()
// would make the user-interface thread wait for the scene to be synchronised
// on every video frame, for as long as the render thread is busy with the
// frame before.
class MpvRenderer final : public QQuickFramebufferObject::Renderer {
public:
    MpvRenderer(const MpvVideoItem *item, std::shared_ptr<RendererLink> link) : m_link(std::move(link)) {
        m_link->renderer = this;
        auto *target = const_cast<MpvVideoItem *>(item);
        QObject::connect(&m_relay, &UpdateRelay::frameReady, target, &MpvVideoItem::onFrameReady,
                         Qt::QueuedConnection);
        QObject::connect(&m_relay, &UpdateRelay::contextCreated, target, &MpvVideoItem::onRenderContextCreated,
                         Qt::QueuedConnection);
        QObject::connect(&m_relay, &UpdateRelay::frameDrawn, target, &MpvVideoItem::videoFrameDrawn,
                         Qt::QueuedConnection);
    }

    ~MpvRenderer() override {
        m_link->renderer = nullptr;
        // Gone with its item, while the scene is synchronised: the freeing
        // waits for the render thread's next free moment when it can.
        if (m_context) {
            LibMpv::get().renderContextSetUpdateCallback(m_context, nullptr, nullptr);
            QOpenGLContext *gl = QOpenGLContext::currentContext();
            if (m_window && gl) {
                m_window->scheduleRenderJob(new RenderContextRelease(m_context, std::move(m_core), gl, gl->surface()),
                                            QQuickWindow::NoStage);
                m_context = nullptr;
            }
        }
        freeContext();
    }

    // Draws libmpv's picture again in the render thread's next frame.
    void requestFrame() { update(); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override {
        return new QOpenGLFramebufferObject(size);
    }

    // The user-interface thread waits meanwhile: only notes the core to draw.
    void synchronize(QQuickFramebufferObject *item) override {
        m_wanted = static_cast<MpvVideoItem *>(item)->currentCore();
        m_window = item->window();
    }

    void render() override {
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        if (m_wanted != m_core) {
            freeContext(); // waits for libmpv's video chain, but not the user-interface thread
            m_core = m_wanted;
        }
        if (!m_context && m_core && m_core.get() != m_failedCore)
            createContext();
        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (!m_context) {
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        // Whether libmpv has a picture that was not drawn yet (asked before
        // the drawing, which takes it).
        const bool newFrame = (LibMpv::get().renderContextUpdate(m_context) & MPV_RENDER_UPDATE_FRAME) != 0;
        mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        LibMpv::get().renderContextRender(m_context, params);
        QQuickOpenGLUtils::resetOpenGLState();
        if (newFrame)
            Q_EMIT m_relay.frameDrawn();
    }

private:
    static void onUpdate(void *relay) { Q_EMIT static_cast<UpdateRelay *>(relay)->frameReady(); }

    void createContext() {
        mpv_opengl_init_params glInit{&getProcAddress, nullptr};
        const char *api = MPV_RENDER_API_TYPE_OPENGL;
        // No MPV_RENDER_PARAM_ADVANCED_CONTROL: without it libmpv never waits
        // for this thread, which only renders when Qt asks.
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_API_TYPE, const_cast<char *>(api)},
            {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &glInit},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        const int rc = LibMpv::get().renderContextCreate(&m_context, m_core->handle(), params);
        if (rc < 0) {
            log::tagged(QStringLiteral("Player"), QStringLiteral("video output unavailable: ") +
                                                      QString::fromUtf8(LibMpv::get().errorString(rc)));
            m_context = nullptr;
            m_failedCore = m_core.get(); // black, and no new try on every frame
            return;
        }
        LibMpv::get().renderContextSetUpdateCallback(m_context, &MpvRenderer::onUpdate, &m_relay);
        Q_EMIT m_relay.contextCreated();
    }

    void freeContext() {
        if (m_context) {
            // After this returns libmpv calls onUpdate no more.
            LibMpv::get().renderContextFree(m_context);
            m_context = nullptr;
        }
        m_core.reset(); // the last reference ends the core on a worker
    }

    std::shared_ptr<RendererLink> m_link;
    UpdateRelay m_relay;
    std::shared_ptr<MpvCore> m_wanted; // the core the item shows, as of the last synchronisation
    std::shared_ptr<MpvCore> m_core;   // the core of the render context
    mpv_render_context *m_context = nullptr;
    QPointer<QQuickWindow> m_window;
    const MpvCore *m_failedCore = nullptr; // no render context could be made for it
};

void FrameRequest::run() {
    if (m_link->renderer)
        m_link->renderer->requestFrame();
}

MpvVideoItem::MpvVideoItem(QQuickItem *parent) : QQuickFramebufferObject(parent) {}

MpvVideoItem::~MpvVideoItem() = default;

void MpvVideoItem::setController(VideoController *controller) {
    if (controller == m_controller)
        return;
    QObject::disconnect(m_playerGone);
    m_controller = controller;
    if (auto *mpv = controller ? qobject_cast<MpvPlayer *>(controller->player()) : nullptr)
        m_playerGone = connect(mpv, &MpvPlayer::coreReleased, this, &QQuickItem::update);
    Q_EMIT controllerChanged();
    update();
}

std::shared_ptr<MpvCore> MpvVideoItem::currentCore() const {
    if (!m_controller)
        return nullptr;
    auto *mpv = qobject_cast<MpvPlayer *>(m_controller->player());
    return mpv ? mpv->core() : nullptr;
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const {
    // On the render thread while this thread waits: the link may be replaced.
    m_link = std::make_shared<RendererLink>();
    return new MpvRenderer(this, m_link);
}

void MpvVideoItem::onFrameReady() {
    if (QQuickWindow *shown = window(); shown && m_link)
        shown->scheduleRenderJob(new FrameRequest(m_link), QQuickWindow::NoStage);
}

void MpvVideoItem::onRenderContextCreated() {
    if (auto *mpv = m_controller ? qobject_cast<MpvPlayer *>(m_controller->player()) : nullptr)
        mpv->notifyVideoOutputReady();
}

} // namespace morvet

#include "mpv_video_item.moc"
