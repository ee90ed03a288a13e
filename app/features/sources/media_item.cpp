#include "features/sources/media_item.h"

#include "features/sources/text_trim.h"

#include <QCoreApplication>
#include <QMutex>
#include <QRegularExpression>
#include <QThreadPool>

#include <atomic>
#include <thread>
#include <vector>

namespace morvet {

namespace {

// The UI thread: the one that made the application object.
std::atomic<bool> g_uiKnown{false};
std::thread::id g_uiThread;

void noteUiThread() {
    g_uiThread = std::this_thread::get_id();
    g_uiKnown.store(true, std::memory_order_release);
}
Q_COREAPP_STARTUP_FUNCTION(noteUiThread)

bool onUiThread() {
    return g_uiKnown.load(std::memory_order_acquire) && QCoreApplication::instance() &&
           std::this_thread::get_id() == g_uiThread;
}

// Records dropped on the UI thread, freed by one task on the thread pool
// per batch. Lives for the run (never destroyed, so a task still running at
// exit finds it).
template <class Record>
class Graveyard {
public:
    static Graveyard &instance() {
        static Graveyard *const graveyard = new Graveyard;
        return *graveyard;
    }

    // False when no worker can take it (the pool is gone, at exit): the
    // caller frees it itself.
    bool bury(const Record *record) {
        QMutexLocker locker(&m_mutex);
        m_pending.push_back(record);
        if (m_scheduled)
            return true;
        QThreadPool *pool = QThreadPool::globalInstance();
        if (!pool) {
            m_pending.pop_back();
            return false;
        }
        m_scheduled = true;
        locker.unlock();
        pool->start([this] { freeAll(); });
        return true;
    }

private:
    void freeAll() {
        for (;;) {
            std::vector<const Record *> batch;
            {
                QMutexLocker locker(&m_mutex);
                batch.swap(m_pending);
                if (batch.empty()) {
                    m_scheduled = false;
                    return;
                }
            }
            for (const Record *record : batch)
                delete record;
        }
    }

    QMutex m_mutex;
    std::vector<const Record *> m_pending;
    bool m_scheduled = false;
};

} // namespace

void MediaItem::release(const Data *data) {
    if (onUiThread() && Graveyard<Data>::instance().bury(data))
        return;
    delete data;
}

MediaItem::MediaItem() {
    // Shared by every empty record, and never freed.
    static const Data *const empty = new Data(Fields{});
    d = empty;
    d->ref.ref();
}

MediaItem::MediaItem(Fields fields) {
    if (fields.id.isNull())
        fields.id = makeId(fields.sourceId, fields.streamId, fields.kind);
    d = new Data(std::move(fields));
}

QString MediaItem::makeId(const QString &sourceId, const QString &streamId, MediaKind kind) {
    const QLatin1StringView mark = kind == MediaKind::Series ? kSeriesMark : QLatin1StringView();
    QString id;
    id.reserve(sourceId.size() + 1 + mark.size() + streamId.size());
    id.append(sourceId).append(u'|').append(mark).append(streamId);
    return id;
}

bool MediaItem::isNull() const {
    return d->f.id.isNull() && d->f.sourceId.isNull() && d->f.streamId.isNull();
}

QString MediaItem::displayName() const {
    const QString &name = d->f.name;
    // Cheap test first: the pattern needs 2 to 5 upper-case letters in
    // front, then a colon or white space (any character beyond ASCII is
    // left to the pattern).
    qsizetype letters = 0;
    while (letters < name.size() && letters <= 5 && name[letters] >= u'A' && name[letters] <= u'Z')
        ++letters;
    if (letters < 2 || letters > 5 || letters >= name.size())
        return name;
    const auto asciiBlank = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    const char16_t after = name[letters].unicode();
    if (after < 0x80 && after != u':' && !asciiBlank(after))
        return name;
    // The usual form, "TR: Kanal D" with ASCII blanks, without the pattern:
    // the rest starts with a visible ASCII character and holds no line
    // break or lone surrogate, so the pattern would take all of it.
    qsizetype at = letters;
    while (at < name.size() && asciiBlank(name[at].unicode()))
        ++at;
    if (at < name.size() && name[at] == u':') {
        ++at;
        while (at < name.size() && asciiBlank(name[at].unicode()))
            ++at;
        bool plain = at < name.size() && name[at].unicode() < 0x80;
        for (qsizetype i = at; plain && i < name.size(); ++i) {
            const char16_t c = name[i].unicode();
            plain = c != u'\n' && (c < 0xD800 || c > 0xDFFF);
        }
        if (plain)
            return trimmedView(QStringView(name).sliced(at)).toString();
    }
    static const QRegularExpression pattern(QStringLiteral("^([A-Z]{2,5})\\s*:\\s*(.+)$"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return name;
    const QStringView rest = trimmedView(match.capturedView(2));
    return rest.isEmpty() ? name : rest.toString();
}

MediaItem MediaItem::copyWith(const Changes &changes) const {
    Fields f = d->f;
    if (changes.logoUrl && !changes.logoUrl->isNull())
        f.logoUrl = *changes.logoUrl;
    if (changes.backdropUrl && !changes.backdropUrl->isNull())
        f.backdropUrl = *changes.backdropUrl;
    if (changes.categoryName && !changes.categoryName->isNull())
        f.categoryName = *changes.categoryName;
    return MediaItem(std::move(f));
}

} // namespace morvet
