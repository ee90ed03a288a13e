/*
 * Keeps one guide snapshot in step with the source list. build() answers with the stored guide and
 * queues refreshAndApply(), which has refresh() fetch the sources one at a time and then sets the
 * result as the state. m_builds numbers the builds, and a refresh remembers the number it started
 * under, so that a result overtaken by a newer build is dropped. The coroutines hold a QPointer to
 * the notifier and test it after a wait before they touch a member, since the notifier may be
 * destroyed while they are suspended.
 */
#include "features/epg/epg_notifier.h"

#include "core/config/app_config.h"
#include "core/utils/heap_trim.h"
#include "core/utils/log.h"
#include "core/utils/redact.h"
#include "features/epg/epg_service.h"
#include "features/epg/xmltv_parser.h"
#include "features/sources/source_failure.h"
#include "features/sources/sources_notifier.h"
#include "shared/widgets/notices/error_reporter.h"

#include <QPointer>
#include <QThreadPool>

namespace morvet {

namespace {

QString prefix() { return QLatin1Char('[') + AppConfig::instance().appName + QStringLiteral("] "); }

// A replaced snapshot may hold a million programmes; its memory is given
// back on a worker.
void releaseOnWorker(EpgSnapshot snapshot) {
    if (snapshot.isEmpty())
        return;
    // The lambda owns the snapshot and overwrites it on the pool thread, so a last reference is
    // freed there and not on the caller's thread.
    QThreadPool::globalInstance()->start([held = std::move(snapshot)]() mutable { held = EpgSnapshot(); });
}

AppError closed() { return AppError(QStringLiteral("The guide state was closed")); }

// A guide fetch's failure the way the source tile tells it.
SourceFailure guideFailureOf(const std::exception_ptr &error) {
    SourceFailure failure;
    try {
        // Rethrown only to sort it by type: the guide's own errors get a guide kind, and whatever
        // is left goes to SourceFailure::of(). The messages taken here pass through redact()
        // first.
        std::rethrow_exception(error);
    } catch (const GuideTooLargeError &e) {
        failure = {SourceFailure::Kind::GuideTooLarge, 0, redact(e.message())};
    } catch (const EpgReplyError &e) {
        failure = {SourceFailure::Kind::NotAGuide, 0, redact(e.message())};
    } catch (const XmltvError &e) {
        failure = {SourceFailure::Kind::BadGuide, 0, redact(e.message())};
    } catch (...) {
        failure = SourceFailure::of(std::current_exception());
    }
    return failure;
}

} // namespace

EpgNotifier::EpgNotifier(std::function<EpgService &()> service, SourcesNotifier &sources, QObject *parent)
    : AsyncProvider<EpgSnapshot>(
          [this] {
              // Counted before build() runs, so that build() reads its own number from m_builds.
              ++m_builds;
              return build();
          },
          parent),
      m_service(std::move(service)), m_sources(sources) {
    // A new source list builds again: the table loaded, then every source
    // fetched.
    connect(&m_sources, &ProviderBase::changed, this, [this] {
        // Until a build has recorded its list there is nothing to compare with, and the build
        // under way awaits the list itself.
        if (!m_builtFor)
            return;
        const QList<IptvSourcePtr> *list = m_sources.state().valueOrNull();
        // A change that leaves the list equal to the built one must not fetch every guide again.
        if (!m_sources.state().hasData() || !list || *list == *m_builtFor)
            return;
        invalidate();
    });
}

EpgSnapshot EpgNotifier::current() {
    const EpgSnapshot *snapshot = state().valueOrNull();
    return snapshot ? *snapshot : EpgSnapshot();
}

QCoro::Task<EpgSnapshot> EpgNotifier::build() {
    QPointer<EpgNotifier> self(this);
    const quint64 started = m_builds;
    auto loading = m_service().loadCached();
    EpgSnapshot stored = co_await loading;
    if (!self)
        throw closed();
    // The stored guide is answered only once the source list has arrived as well.
    auto waiting = m_sources.future();
    const QList<IptvSourcePtr> sources = co_await waiting;
    if (!self)
        throw closed();
    m_builtFor = sources;
    if (!sources.isEmpty()) {
        // Once the stored guide is in place, unless a newer build has
        // started by then.
        QMetaObject::invokeMethod(
            this,
            [this, started, sources] {
                // The call is queued because the state takes the stored guide only after
                // co_return, and `this` as its context drops it if the notifier is destroyed
                // first. If build 3 queued it and build 4 has started since, 4 == 3 fails and the
                // fetching is left to build 4.
                if (m_builds == started && !state().isLoading())
                    runDetached(refreshAndApply(sources));
            },
            Qt::QueuedConnection);
    }
    co_return stored;
}

QCoro::Task<> EpgNotifier::refreshNow() {
    const QList<IptvSourcePtr> *list = m_sources.state().valueOrNull();
    // Without a list an empty one is passed: refresh() then replaces nothing and answers the
    // current snapshot.
    auto refreshing = refreshAndApply(list ? *list : QList<IptvSourcePtr>());
    co_await refreshing;
}

QCoro::Task<> EpgNotifier::refreshAndApply(QList<IptvSourcePtr> sources) {
    QPointer<EpgNotifier> self(this);
    const quint64 started = m_builds;
    std::optional<EpgSnapshot> result;
    QString error;
    try {
        auto refreshing = refresh(std::move(sources));
        result = co_await refreshing;
    } catch (...) {
        error = currentExceptionText();
    }
    // Tested before either outcome is applied, so a failure that belongs to an older build is
    // dropped too, as is the closed() that refresh() throws once the notifier is gone. `self`
    // comes first because the other tests read members.
    if (!self || m_builds != started || state().isLoading())
        co_return;
    // The failure of a single source does not lead here, as refresh() catches it and keeps that
    // source's guide.
    if (!result) {
        log::raw(prefix() + QStringLiteral("EPG refresh failed: ") + error);
        setError(error);
        co_return;
    }
    // Held across setData(), so that replacing the state does not free the old guide on this
    // thread; releaseOnWorker() then takes this reference over.
    EpgSnapshot previous = current();
    if (previous.isSameAs(*result) && state().hasData())
        co_return;
    setData(std::move(*result));
    releaseOnWorker(std::move(previous));
    heapTrim().request();
}

QCoro::Task<EpgSnapshot> EpgNotifier::refresh(QList<IptvSourcePtr> sources) {
    QPointer<EpgNotifier> self(this);
    enum class Take { Fresh, Keep, Drop };
    struct Part {
        QString sourceId;
        Take take;
        EpgSourceGuidePtr guide;
    };
    std::vector<Part> parts;
    bool replacedAny = false;
    for (const IptvSourcePtr &source : sources) {
        // Keep is the starting value, so a fetch that throws leaves the source with the guide it
        // had.
        Part part{source->id(), Take::Keep, nullptr};
        try {
            auto fetching = m_service().fetchFor(source);
            const EpgFetch fetched = co_await fetching;
            if (!self)
                throw closed();
            log::raw(prefix() + QStringLiteral("EPG fetched source=") + source->name() + QStringLiteral(" channels=") +
                     QString::number(fetched.channelCount()));
            m_sources.loads().guideEnded(source->id(), std::nullopt);
            switch (fetched.outcome) {
            case EpgFetch::Outcome::NoGuide:
                part.take = Take::Drop;
                break;
            case EpgFetch::Outcome::EmptyBody:
                part.take = Take::Keep;
                break;
            case EpgFetch::Outcome::Replaced:
                part.take = Take::Fresh;
                part.guide = fetched.guide;
                replacedAny = true;
                break;
            }
        } catch (...) {
            // The closed() thrown inside the try block lands here as well. It is thrown on, not
            // logged as a failed fetch, because m_sources can no longer be reached through a
            // destroyed notifier.
            if (!self)
                throw closed();
            log::raw(prefix() + QStringLiteral("EPG fetch failed for ") + source->name() + QStringLiteral(": ") +
                     currentExceptionText());
            m_sources.loads().guideEnded(source->id(), guideFailureOf(std::current_exception()));
            // What the reading held before it failed goes back to the system.
            heapTrim().request();
        }
        parts.push_back(std::move(part));
    }
    // Read after the last fetch, because the state may have changed during the waits; the kept
    // guides come from this snapshot.
    const EpgSnapshot base = current();
    // With one source on Keep and another on Drop, the old snapshot is returned whole, the dropped
    // guide included. A drop takes effect only together with a fresh guide.
    if (!replacedAny)
        co_return base;
    std::vector<EpgSourceGuidePtr> guides;
    // Sources A Fresh, B Keep and C Drop give A's new guide and B's old one, in list order. A
    // source no longer in the list has no part, so its guide goes too.
    for (Part &part : parts) {
        if (part.take == Take::Fresh)
            guides.push_back(std::move(part.guide));
        else if (part.take == Take::Keep)
            guides.push_back(base.guideOf(part.sourceId));
    }
    co_return EpgSnapshot::fromGuides(std::move(guides));
}

} // namespace morvet
