/*
 * Draws libmpv's picture into a Qt Quick framebuffer item. The item holds the controller on the
 * GUI thread; its renderer picks up the player's core in synchronize and makes the OpenGL render
 * context in the next render. Notices from libmpv go the other way, through UpdateRelay's queued
 * signals, and lead to a repaint. The renderer shares ownership of the core, so the core cannot
 * end before the render context made from it is freed.
 */
#include "features/player/mpv_video_item.h"

#include "core/utils/log.h"
#include "features/player/mpv_player.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>

#include "features/player/libmpv.h"

#include <mpv/render_gl.h>

namespace morvet {

namespace {

// libmpv looks up its OpenGL functions through this, which works only on a thread with a current
// context; without one the result is null.
void *getProcAddress(void *, const char *name) {
    QOpenGLContext *context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void *>(context->getProcAddress(QByteArray(name))) : nullptr;
}

} // namespace

// Carries libmpv's "new frame" notice from a libmpv thread to the item: the
// signal is emitted on that thread and delivered queued on the item's.
class UpdateRelay : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void frameReady();
    void contextCreated();
};

// Lives on the scene graph's render thread; owns the render context.
class MpvRenderer final : public QQuickFramebufferObject::Renderer {
public:
    explicit MpvRenderer(const MpvVideoItem *item) {
        // createRenderer is const and passes a const item, while the connected slots change it.
        // Queued delivery makes them run on the item's thread.
        auto *target = const_cast<MpvVideoItem *>(item);
        QObject::connect(&m_relay, &UpdateRelay::frameReady, target, &QQuickItem::update, Qt::QueuedConnection);
        QObject::connect(&m_relay, &UpdateRelay::contextCreated, target, &MpvVideoItem::onRenderContextCreated,
                         Qt::QueuedConnection);
    }

    ~MpvRenderer() override { freeContext(); }

    QOpenGLFramebufferObject *createFramebufferObject(const QSize &size) override {
        return new QOpenGLFramebufferObject(size);
    }

    void synchronize(QQuickFramebufferObject *item) override {
        // Qt blocks the GUI thread during synchronize, so the controller cannot change while it is
        // read here.
        std::shared_ptr<MpvCore> core = static_cast<MpvVideoItem *>(item)->currentCore();
        if (core != m_core) {
            // The render context belongs to the old core and has to go before that core's
            // reference is replaced.
            freeContext();
            m_core = std::move(core);
        }
    }

    void render() override {
        QOpenGLFunctions *gl = QOpenGLContext::currentContext()->functions();
        // Creation waits for render because the scene graph's OpenGL context is current here.
        if (!m_context && m_core)
            createContext();
        QOpenGLFramebufferObject *fbo = framebufferObject();
        if (!m_context) {
            // Without a render context the framebuffer is cleared to opaque black, so no stale or
            // undefined pixels show.
            gl->glClearColor(0, 0, 0, 1);
            gl->glClear(GL_COLOR_BUFFER_BIT);
            return;
        }
        mpv_opengl_fbo target{static_cast<int>(fbo->handle()), fbo->width(), fbo->height(), 0};
        int flipY = 0;
        mpv_render_param params[] = {
            {MPV_RENDER_PARAM_OPENGL_FBO, &target},
            {MPV_RENDER_PARAM_FLIP_Y, &flipY},
            {MPV_RENDER_PARAM_INVALID, nullptr},
        };
        LibMpv::get().renderContextRender(m_context, params);
        // libmpv leaves its own OpenGL state behind, which would disturb what the scene graph
        // draws next.
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    // Does no more than emit, since libmpv forbids calls to its API from inside this callback.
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
            // Dropping the core makes the next synchronize see a difference from the item's core,
            // so a later render tries the creation again; until then the picture is black.
            m_core.reset();
            return;
        }
        // libmpv keeps the address of m_relay until the context is freed. The destructor frees it
        // in its body, before the members are destroyed.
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

    UpdateRelay m_relay;
    std::shared_ptr<MpvCore> m_core;
    mpv_render_context *m_context = nullptr;
};

MpvVideoItem::MpvVideoItem(QQuickItem *parent) : QQuickFramebufferObject(parent) {}

MpvVideoItem::~MpvVideoItem() = default;

void MpvVideoItem::setController(VideoController *controller) {
    if (controller == m_controller)
        return;
    // The former player's signal must no longer repaint this item once the controller changes.
    QObject::disconnect(m_playerGone);
    m_controller = controller;
    // The repaint after coreReleased brings another synchronize, where the renderer compares its
    // core with the player's and can let go of it.
    if (auto *mpv = controller ? qobject_cast<MpvPlayer *>(controller->player()) : nullptr)
        m_playerGone = connect(mpv, &MpvPlayer::coreReleased, this, &QQuickItem::update);
    Q_EMIT controllerChanged();
    update();
}

std::shared_ptr<MpvCore> MpvVideoItem::currentCore() const {
    if (!m_controller)
        return nullptr;
    auto *mpv = qobject_cast<MpvPlayer *>(m_controller->player());
    // Null for a player that is not an MpvPlayer, which the renderer shows as black.
    return mpv ? mpv->core() : nullptr;
}

QQuickFramebufferObject::Renderer *MpvVideoItem::createRenderer() const { return new MpvRenderer(this); }

void MpvVideoItem::onRenderContextCreated() {
    // The call arrives queued, so the controller may have been cleared since the context was made.
    if (auto *mpv = m_controller ? qobject_cast<MpvPlayer *>(m_controller->player()) : nullptr)
        mpv->notifyVideoOutputReady();
}

} // namespace morvet

#include "mpv_video_item.moc"
