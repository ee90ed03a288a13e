#pragma once

// The programme guide in memory: source -> channel -> programmes sorted by
// start, with the queries the screens use. It is built off the UI thread
// (EpgGuideBuilder) and handed over whole; it never changes afterwards, so
// any thread may read it.
//
// A guide can hold a million programmes, so it keeps no record per
// programme: each source's programmes are fixed-size entries in one array
// (grouped by channel, sorted by start); their titles and descriptions are
// lower-cased in one block (see folded_text.h) where each distinct text is
// kept once however many programmes share it (the same show runs day after
// day, with the same description); channel ids and category lists are kept
// once too. The queries hand out EpgProgram records made on the spot; two
// queries that find the same programme give two records with the same
// values.

#include "features/epg/epg_program.h"
#include "features/epg/folded_text.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace morvet {

// One guide search hit.
struct EpgSearchHit {
    QString sourceId;
    QString channelId;
    EpgProgram program;
};

// One source's programmes, immutable once built.
class EpgSourceGuide {
public:
    const QString &sourceId() const { return m_sourceId; }

    qsizetype channelCount() const { return qsizetype(m_channels.size()); }
    // In the order in which the channels first appeared.
    const QString &channelId(qsizetype channel) const { return m_channels[size_t(channel)].id; }
    qsizetype programCount(qsizetype channel) const { return m_channels[size_t(channel)].count; }
    qsizetype programCount() const { return qsizetype(m_slots.size()); }
    // -1 when the source has no programme for the channel.
    qsizetype indexOf(const QString &channelId) const;

    // The channel's index-th programme in start order.
    EpgProgram program(qsizetype channel, qsizetype index) const;
    // Its start and stop alone, without making the record.
    qint64 startMs(qsizetype channel, qsizetype index) const {
        return m_starts[m_channels[size_t(channel)].first + size_t(index)];
    }
    qint64 stopMs(qsizetype channel, qsizetype index) const {
        return m_slots[m_channels[size_t(channel)].first + size_t(index)].stopMs;
    }
    // Whether it has a description (a non-empty one), without reading it.
    bool hasDescription(qsizetype channel, qsizetype index) const {
        return m_slots[m_channels[size_t(channel)].first + size_t(index)].description != 0;
    }

    // Indexes within the channel, in start order:
    // the programme on air at atMs (the earliest-starting one that runs), or -1;
    qsizetype nowPlayingIndex(qsizetype channel, qint64 atMs) const;
    // the first programme that starts after atMs, or -1;
    qsizetype nextIndex(qsizetype channel, qint64 atMs) const;
    // every programme with stop > fromMs and start < toMs.
    std::vector<qsizetype> rangeIndexes(qsizetype channel, qint64 fromMs, qint64 toMs) const;

    // The memory the guide holds, in bytes (for the benchmarks).
    size_t byteSize() const;

private:
    friend class EpgGuideBuilder;
    friend class EpgSnapshot;

    // One programme. Its start and the latest stop up to it are kept in
    // arrays of their own (m_starts, m_maxStops), which the lookups search.
    struct Slot {
        qint64 stopMs;
        quint32 title;       // index into m_texts; 0 is an empty title
        quint32 description; // index into m_texts; 0 is none
        quint32 categories;  // index into m_categoryLists; 0 is the empty list
        quint32 channel;
    };
    // One distinct text, kept once for every programme that has it.
    struct Text {
        quint32 folded;     // offset of its folded bytes in m_folded (a 0 byte follows them)
        quint32 bytes;
        quint32 exceptions; // offset of its case exceptions, or foldedtext::Writer::kNone
    };
    struct Channel {
        QString id;
        quint32 first = 0; // its first slot
        quint32 count = 0;
    };

    EpgSourceGuide() = default;
    EpgProgram programAt(size_t slot) const;
    QString textAt(quint32 index) const;
    // The first slot of the channel whose stop (or an earlier one's) lies
    // after atMs; every slot before it has ended by atMs.
    quint32 firstRunning(const Channel &channel, qint64 atMs) const;

    QString m_sourceId;
    PodBuffer<Slot> m_slots;
    PodBuffer<qint64> m_starts;   // by slot
    PodBuffer<qint64> m_maxStops; // by slot: the latest stop of it and the channel's earlier programmes
    PodBuffer<Text> m_texts;      // [0] is no text
    PodBuffer<char> m_folded;
    PodBuffer<char> m_exceptions;
    std::vector<Channel> m_channels;
    QHash<QString, quint32> m_channelIndex;
    std::vector<QStringList> m_categoryLists;
};

using EpgSourceGuidePtr = std::shared_ptr<const EpgSourceGuide>;

// Collects one source's programmes in any order and makes its guide. Not
// thread-safe; one builder per thread.
class EpgGuideBuilder {
public:
    explicit EpgGuideBuilder(QString sourceId);

    void add(const EpgProgram &program);
    // A stored row: texts as UTF-8; a null description is none; the
    // categories as stored, split at every "|" (a null or empty text is no
    // category). Times in milliseconds.
    void addStored(QByteArrayView channelId, qint64 startMs, qint64 stopMs, QByteArrayView title,
                   QByteArrayView description, QByteArrayView categoriesText);

    qsizetype size() const { return qsizetype(m_guide->m_slots.size()); }

    // Groups the programmes by channel (in order of first appearance), sorts
    // each channel's by start (equal starts keep their order) and gives the
    // guide; null when nothing was added. The builder is spent afterwards.
    EpgSourceGuidePtr finish();

private:
    quint32 channelFor(const QString &id);
    quint32 channelForUtf8(QByteArrayView id);
    quint32 categoriesFor(const QStringList &categories);
    quint32 categoriesForText(QByteArrayView text);
    // Where a text is looked for before it is added: among the recent texts
    // of the programme's channel only (titles: a show's title comes back on
    // its channel, and a guide may have a million different ones), or among
    // all the guide's texts as well (descriptions, which channels share).
    enum class Sharing { Channel, Guide };
    // The index of a text in the guide's texts (0 for an empty one), added
    // when it is not found; as UTF-16 or UTF-8. `channel` is the programme's.
    quint32 textFor(QStringView text, quint32 channel, Sharing sharing);
    quint32 textForUtf8(QByteArrayView text, quint32 channel, Sharing sharing);
    // The same for the text that write(writer) folds into the scratch
    // buffers, and for the text whose folded bytes and exceptions are there.
    template <class Write>
    quint32 textWritten(const Write &write, quint32 channel, Sharing sharing);
    quint32 textFromScratch(size_t bytes, quint32 exceptions, quint32 channel, Sharing sharing);
    quint32 addScratch(size_t bytes, size_t exceptionCount);
    void checkSize() const;

    // A text the guide holds, with what comparing it needs.
    struct Known {
        quint64 hash = 0;
        quint32 index = 0; // 0: a free place in the table
        quint32 folded = 0;
        quint32 bytes = 0;
        quint32 exceptions = 0;
        quint32 exceptionBytes = 0;
    };
    template <class Same>
    const Known &knownOrAdded(quint64 hash, size_t bytes, size_t exceptionCount, const Same &same);

    std::shared_ptr<EpgSourceGuide> m_guide;
    QString m_lastChannel;
    QByteArray m_lastChannelUtf8;
    quint32 m_lastChannelIndex = 0;
    bool m_haveLastChannel = false;
    QHash<QStringList, quint32> m_listIndex;
    QHash<QByteArray, quint32> m_textIndex;
    // The texts shared over the guide by a hash of their folded bytes and
    // exceptions: an open table that holds what comparing them needs, so a
    // lookup reads the table and the texts only.
    std::vector<Known> m_known;
    size_t m_knownMask = 0;
    size_t m_knownCount = 0;
    // The texts of the channel at hand (a show comes back day after day): a
    // small table looked at first, whose entries of another channel
    // (another generation) count as free.
    struct Recent {
        Known known;
        quint32 generation = 0;
    };
    std::vector<Recent> m_recent;
    quint32 m_recentChannel = 0xffffffffu;
    quint32 m_generation = 0;
    PodBuffer<char> m_scratchFolded;
    PodBuffer<char> m_scratchExceptions;
};

class EpgSnapshot {
public:
    // At most this many search hits are returned...
    static constexpr int kSearchResults = 20;
    // ...out of the first hits found, where after this many every further
    // channel adds at most its first match.
    static constexpr int kSearchCutoff = 80;

    // The empty snapshot.
    EpgSnapshot();
    static EpgSnapshot empty() { return EpgSnapshot(); }
    // The guides in this order (one per source; a null guide is left out).
    static EpgSnapshot fromGuides(std::vector<EpgSourceGuidePtr> guides);

    // No source has programmes.
    bool isEmpty() const { return !d || d->guides.empty(); }
    const std::vector<EpgSourceGuidePtr> &guides() const;
    EpgSourceGuidePtr guideOf(const QString &sourceId) const;
    QStringList sourceIds() const;
    QStringList channelIds(const QString &sourceId) const;
    qsizetype programCount() const;

    bool hasPrograms(const QString &sourceId, const QString &channelId) const;
    // The channel's programmes in start order.
    QList<EpgProgram> programs(const QString &sourceId, const QString &channelId) const;

    // The programme on air at `at` (start <= at < stop; of overlapping ones
    // the earliest-starting), or none.
    std::optional<EpgProgram> nowPlaying(const QString &sourceId, const QString &channelId, qint64 atMs) const;
    std::optional<EpgProgram> nowPlaying(const QString &sourceId, const QString &channelId, const QDateTime &at) const {
        return nowPlaying(sourceId, channelId, at.toMSecsSinceEpoch());
    }
    // The first programme in start order that starts strictly after `at`.
    std::optional<EpgProgram> nextProgram(const QString &sourceId, const QString &channelId, qint64 atMs) const;
    std::optional<EpgProgram> nextProgram(const QString &sourceId, const QString &channelId, const QDateTime &at) const {
        return nextProgram(sourceId, channelId, at.toMSecsSinceEpoch());
    }
    // Every programme with stop after `from` and start before `to` (both
    // strictly), in start order.
    QList<EpgProgram> rangeFor(const QString &sourceId, const QString &channelId, qint64 fromMs, qint64 toMs) const;
    QList<EpgProgram> rangeFor(const QString &sourceId, const QString &channelId, const QDateTime &from,
                               const QDateTime &to) const {
        return rangeFor(sourceId, channelId, from.toMSecsSinceEpoch(), to.toMSecsSinceEpoch());
    }

    // Programmes that have not ended at `now` whose lower-cased title or
    // description contains the trimmed, lower-cased query (at least two
    // characters), walked source by source, channel by channel, in start
    // order; the first kSearchResults by start.
    QList<EpgSearchHit> search(const QString &query, qint64 nowMs) const;
    QList<EpgSearchHit> search(const QString &query, const QDateTime &now) const {
        return search(query, now.toMSecsSinceEpoch());
    }

    // The same snapshot object (snapshots have no value equality).
    bool isSameAs(const EpgSnapshot &other) const { return d == other.d; }

private:
    struct Data {
        std::vector<EpgSourceGuidePtr> guides;
        QHash<QString, qsizetype> bySource;
    };
    // The guide and channel of a pair, or {nullptr, -1}.
    std::pair<const EpgSourceGuide *, qsizetype> find(const QString &sourceId, const QString &channelId) const;

    std::shared_ptr<const Data> d;
};

} // namespace morvet

Q_DECLARE_METATYPE(morvet::EpgSnapshot)
