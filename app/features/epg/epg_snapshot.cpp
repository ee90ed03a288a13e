/*
 * Builds one source's programmes into a compact guide and answers lookups, time queries and
 * searches over a set of such guides. The builder turns each programme into a fixed-size slot that
 * refers by number to a channel, a category list and pooled texts, and stores its start time in a
 * parallel array. Finishing groups the slots by channel, sorts them by start and computes running
 * latest stops, on which the time queries depend. A snapshot finds a guide by source, then a
 * channel in it, and works with indexes; texts are turned back into strings only for the
 * programmes it returns.
 */
#include "features/epg/epg_snapshot.h"

#include "core/utils/app_error.h"

#include <algorithm>
#include <cstring>

namespace morvet {

namespace {

// Offsets into a guide's texts are 32-bit.
constexpr size_t kTextLimit = 0xf0000000u;

} // namespace

// ---- EpgSourceGuide ---------------------------------------------------------

qsizetype EpgSourceGuide::indexOf(const QString &channelId) const {
    const auto found = m_channelIndex.constFind(channelId);
    return found == m_channelIndex.constEnd() ? -1 : qsizetype(*found);
}

// Rebuilds the original text from its folded bytes and, where it has any, the exceptions that
// folding alone would lose. The offsets are relative to the two shared buffers, so they stay right
// when a buffer grows and moves.
QString EpgSourceGuide::textAt(quint32 index) const {
    const Text &t = m_texts[index];
    return foldedtext::Reader(m_folded.data() + t.folded,
                              t.exceptions == foldedtext::Writer::kNone ? nullptr : m_exceptions.data() + t.exceptions)
        .next(t.bytes);
}

// Text 0 stands for "no text": it gives an empty but non-null title, and a null description. The
// start comes from the parallel array, so m_starts and m_slots must keep the same order.
EpgProgram EpgSourceGuide::programAt(size_t index) const {
    const Slot &slot = m_slots[index];
    return EpgProgram(m_channels[slot.channel].id, slot.title ? textAt(slot.title) : QStringLiteral(""),
                      slot.description ? textAt(slot.description) : QString(), m_starts[index], slot.stopMs,
                      m_categoryLists[slot.categories]);
}

// The index counts within the channel, whose slots lie together from its first one. Neither number
// is checked here: both must come from the guide's own counts or queries.
EpgProgram EpgSourceGuide::program(qsizetype channel, qsizetype index) const {
    return programAt(m_channels[size_t(channel)].first + size_t(index));
}

// m_maxStops never falls within a channel, so it can be searched by halves where the stops
// themselves could not. The first place where it exceeds atMs is a programme that itself stops
// after atMs, since everything before it has ended. With stops 100, 25, 35 the maxima are 100,
// 100, 100, so at 40 the result is 0. When all have ended the result is the channel's count.
quint32 EpgSourceGuide::firstRunning(const Channel &channel, qint64 atMs) const {
    const qint64 *begin = m_maxStops.data() + channel.first;
    return quint32(std::upper_bound(begin, begin + channel.count, atMs) - begin);
}

qsizetype EpgSourceGuide::nowPlayingIndex(qsizetype channel, qint64 atMs) const {
    const Channel &c = m_channels[size_t(channel)];
    const qint64 *starts = m_starts.data() + c.first;
    // The last programme that has started...
    const qsizetype started = std::upper_bound(starts, starts + c.count, atMs) - starts;
    if (started == 0)
        return -1;
    // ...is the one on air unless it has ended, or an earlier one still runs
    // (then the earliest-starting one that runs is).
    const qsizetype last = started - 1;
    // The maximum just before the last started programme tells whether an earlier one still runs.
    // With programmes 10-100, 20-25 and 30-35, at 32 the last started is 2, but the maximum before
    // it is 100, so programme 0 is returned. A programme counts as ended at its exact stop time.
    if (last == 0 || m_maxStops[c.first + size_t(last) - 1] <= atMs)
        return m_slots[c.first + size_t(last)].stopMs > atMs ? last : -1;
    // This result lies before the last started programme, because the maximum there already
    // exceeds atMs; so it has started as well.
    return firstRunning(c, atMs);
}

// Finds the first start strictly after atMs. A programme that starts exactly at atMs counts as
// started and is passed over, which agrees with nowPlayingIndex.
qsizetype EpgSourceGuide::nextIndex(qsizetype channel, qint64 atMs) const {
    const Channel &c = m_channels[size_t(channel)];
    const qint64 *begin = m_starts.data() + c.first;
    const qint64 *at = std::upper_bound(begin, begin + c.count, atMs);
    return at == begin + c.count ? -1 : at - begin;
}

std::vector<qsizetype> EpgSourceGuide::rangeIndexes(qsizetype channel, qint64 fromMs, qint64 toMs) const {
    const Channel &c = m_channels[size_t(channel)];
    const qint64 *starts = m_starts.data() + c.first;
    // The range is half-open: a programme that starts exactly at toMs is left out, as is one that
    // stops exactly at fromMs.
    const quint32 last = quint32(std::lower_bound(starts, starts + c.count, toMs) - starts);
    std::vector<qsizetype> indexes;
    for (quint32 i = firstRunning(c, fromMs); i < last; ++i) {
        // Starting at the first running programme skips only the leading ones that have ended. A
        // short programme after a long one may have ended too, so each stop is still tested.
        if (m_slots[c.first + i].stopMs > fromMs)
            indexes.push_back(i);
    }
    return indexes;
}

// An estimate: the channel ids count two bytes per UTF-16 unit, while the channel index and the
// category lists are not counted.
size_t EpgSourceGuide::byteSize() const {
    size_t bytes = sizeof(*this) + m_slots.byteSize() + m_starts.byteSize() + m_maxStops.byteSize() +
                   m_texts.byteSize() + m_folded.byteSize() + m_exceptions.byteSize() +
                   m_channels.size() * sizeof(Channel);
    for (const Channel &c : m_channels)
        bytes += size_t(c.id.size()) * 2;
    return bytes;
}

// ---- EpgGuideBuilder ----------------------------------------------------------

EpgGuideBuilder::EpgGuideBuilder(QString sourceId) : m_guide(new EpgSourceGuide) {
    m_guide->m_sourceId = std::move(sourceId);
    // Category list 0 is the empty list and text 0 is no text. Both must exist before the first
    // programme is added, because slots use 0 for "none" and the table of known texts uses index 0
    // to mark a free place.
    m_guide->m_categoryLists.emplace_back();
    m_guide->m_texts.push_back({0, 0, foldedtext::Writer::kNone}); // no text
}

// Called after each programme, so a buffer may pass the limit by that programme's texts before
// this throws. The limit lies 0x10000000 bytes (256 MiB) below the end of the 32-bit range, which
// leaves room for that.
void EpgGuideBuilder::checkSize() const {
    const EpgSourceGuide &g = *m_guide;
    if (g.m_folded.size() > kTextLimit || g.m_exceptions.size() > kTextLimit)
        throw AppError(QStringLiteral("The guide of one source is too large to keep"));
}

// Folds the text into scratch buffers first, so that it can be compared with the stored ones
// before anything is added to the guide. The scratch buffers are emptied and reused for each text.
template <class Write>
quint32 EpgGuideBuilder::textWritten(const Write &write, quint32 channel, Sharing sharing) {
    m_scratchFolded.resize(0);
    m_scratchExceptions.resize(0);
    foldedtext::Writer writer(m_scratchFolded, m_scratchExceptions);
    const size_t bytes = write(writer);
    return textFromScratch(bytes, writer.finish(), channel, sharing);
}

quint32 EpgGuideBuilder::textFor(QStringView text, quint32 channel, Sharing sharing) {
    return text.isEmpty() ? 0 : textWritten([&](foldedtext::Writer &w) { return w.add(text); }, channel, sharing);
}

quint32 EpgGuideBuilder::textForUtf8(QByteArrayView text, quint32 channel, Sharing sharing) {
    return text.isEmpty() ? 0 : textWritten([&](foldedtext::Writer &w) { return w.addUtf8(text); }, channel, sharing);
}

// Returns the number of a stored text equal to the scratch one, or stores it. A small cache of
// recent texts is asked first; only texts with Sharing::Guide go on to the table for the whole
// guide. A title is therefore shared only while its channel is being added and its cache place is
// not overwritten; the same title on two channels may be stored twice, which costs room but
// changes no result.
quint32 EpgGuideBuilder::textFromScratch(size_t bytes, quint32 exceptions, quint32 channel, Sharing sharing) {
    EpgSourceGuide &g = *m_guide;
    const char *folded = m_scratchFolded.data();
    const char *exceptionBytes = exceptions == foldedtext::Writer::kNone ? nullptr : m_scratchExceptions.data();
    const size_t exceptionCount = exceptionBytes ? m_scratchExceptions.size() : 0;
    const quint64 hash =
        quint64(qHash(QByteArrayView(folded, qsizetype(bytes)), exceptionCount)) * 0x9E3779B97F4A7C15ull ^
        (exceptionBytes ? quint64(qHash(QByteArrayView(exceptionBytes, qsizetype(exceptionCount)))) : 0);
    // Equal folded bytes and equal exceptions: the same text.
    const auto same = [&](const Known &known) {
        // The hash only rules out candidates quickly; the bytes decide. The lengths are compared
        // before memcmp, so it reads no further than the stored text.
        return known.hash == hash && known.bytes == bytes && known.exceptionBytes == exceptionCount &&
               (known.exceptions != foldedtext::Writer::kNone) == (exceptionBytes != nullptr) &&
               std::memcmp(g.m_folded.data() + known.folded, folded, bytes) == 0 &&
               (!exceptionBytes ||
                std::memcmp(g.m_exceptions.data() + known.exceptions, exceptionBytes, exceptionCount) == 0);
    };
    constexpr size_t kRecent = 512;
    if (m_recent.empty())
        m_recent.resize(kRecent);
    // A new generation makes all 512 cached entries stale at once, without clearing them.
    // Returning to an earlier channel also starts a new generation.
    if (channel != m_recentChannel) {
        m_recentChannel = channel;
        ++m_generation;
    }
    // The cache place comes from bits 40 to 48 of the hash, while the table of known texts uses
    // the low bits. A text that lands on an occupied place simply replaces the entry there.
    Recent &recent = m_recent[size_t(hash >> 40) & (kRecent - 1)];
    if (recent.generation == m_generation && same(recent.known))
        return recent.known.index;
    if (sharing == Sharing::Guide) {
        // The returned reference must be copied at once, as it is here: the next call may grow the
        // table and move its entries.
        recent.known = knownOrAdded(hash, bytes, exceptionCount, same);
    } else {
        const quint32 index = addScratch(bytes, exceptionCount);
        const EpgSourceGuide::Text &text = g.m_texts[index];
        recent.known = Known{hash, index, text.folded, text.bytes, text.exceptions, quint32(exceptionCount)};
    }
    recent.generation = m_generation;
    return recent.known.index;
}

// Appends the scratch text to the guide. The offsets are taken before the append, so they point at
// the first new byte. Texts are only ever appended, each followed by its 0 byte, so m_texts is
// ordered by offset; the search relies on this to turn a position back into a text.
quint32 EpgGuideBuilder::addScratch(size_t bytes, size_t exceptionCount) {
    EpgSourceGuide &g = *m_guide;
    const quint32 index = quint32(g.m_texts.size());
    EpgSourceGuide::Text text{quint32(g.m_folded.size()), quint32(bytes), foldedtext::Writer::kNone};
    g.m_folded.append(m_scratchFolded.data(), bytes + 1); // with its 0 byte
    if (exceptionCount) {
        text.exceptions = quint32(g.m_exceptions.size());
        g.m_exceptions.append(m_scratchExceptions.data(), exceptionCount);
    }
    g.m_texts.push_back(text);
    return index;
}

// Looks a text up in an open-addressed hash table and adds it when it is new. The size stays a
// power of two so that the mask can wrap the place, and at least half of the places stay free, so
// each probe ends at a match or a free place.
template <class Same>
const EpgGuideBuilder::Known &EpgGuideBuilder::knownOrAdded(quint64 hash, size_t bytes, size_t exceptionCount,
                                                            const Same &same) {
    EpgSourceGuide &g = *m_guide;
    if (m_known.empty()) {
        m_known.assign(1024, Known{});
        m_knownMask = 1023;
    }
    size_t place = size_t(hash) & m_knownMask;
    for (;; place = (place + 1) & m_knownMask) {
        const Known &known = m_known[place];
        if (known.index == 0)
            break;
        if (same(known))
            return known;
    }
    const quint32 index = addScratch(bytes, exceptionCount);
    const EpgSourceGuide::Text &text = g.m_texts[index];
    m_known[place] = Known{hash, index, text.folded, text.bytes, text.exceptions, quint32(exceptionCount)};
    // With 1024 places, the 513th text triggers the growth (2 * 513 = 1026) and the table gets
    // 2048.
    ++m_knownCount;
    // At most half full: grown to twice the size, every entry placed again.
    if (2 * m_knownCount > m_known.size()) {
        std::vector<Known> old = std::move(m_known);
        m_known.assign(old.size() * 2, Known{});
        m_knownMask = m_known.size() - 1;
        for (const Known &known : old) {
            if (known.index == 0)
                continue;
            size_t at = size_t(known.hash) & m_knownMask;
            while (m_known[at].index != 0)
                at = (at + 1) & m_knownMask;
            m_known[at] = known;
        }
        // The new entry has moved with the others, so it is found again by its unique index before
        // a reference to it is returned.
        for (place = size_t(hash) & m_knownMask; m_known[place].index != index; place = (place + 1) & m_knownMask) {
        }
    }
    return m_known[place];
}

// Numbers channels in the order they first appear. Programmes of one channel tend to follow each
// other, so the last id is remembered to save a hash lookup. The first slot and the count stay 0
// until finish fills them in.
quint32 EpgGuideBuilder::channelFor(const QString &id) {
    if (m_haveLastChannel && m_lastChannel == id)
        return m_lastChannelIndex;
    auto found = m_guide->m_channelIndex.constFind(id);
    quint32 index;
    if (found == m_guide->m_channelIndex.constEnd()) {
        index = quint32(m_guide->m_channels.size());
        m_guide->m_channels.push_back({id, 0, 0});
        m_guide->m_channelIndex.insert(id, index);
    } else {
        index = *found;
    }
    m_lastChannel = id;
    // The remembered UTF-8 form may belong to the previous id; null marks it as unset, so
    // channelForUtf8 cannot match it against the wrong channel.
    m_lastChannelUtf8 = QByteArray();
    m_lastChannelIndex = index;
    m_haveLastChannel = true;
    return index;
}

quint32 EpgGuideBuilder::channelForUtf8(QByteArrayView id) {
    if (m_haveLastChannel && !m_lastChannelUtf8.isNull() && QByteArrayView(m_lastChannelUtf8) == id)
        return m_lastChannelIndex;
    const quint32 index = channelFor(QString::fromUtf8(id));
    // Must come after channelFor, which resets this field when the channel changes. An empty id is
    // kept as a non-null empty array, so that it too can be recognised next time.
    m_lastChannelUtf8 = id.toByteArray();
    if (m_lastChannelUtf8.isNull())
        m_lastChannelUtf8 = QByteArray("");
    return index;
}

// Equal lists are stored once, and slots share their number.
quint32 EpgGuideBuilder::categoriesFor(const QStringList &categories) {
    if (categories.isEmpty())
        return 0;
    auto found = m_listIndex.constFind(categories);
    if (found != m_listIndex.constEnd())
        return *found;
    const quint32 index = quint32(m_guide->m_categoryLists.size());
    m_guide->m_categoryLists.push_back(categories);
    m_listIndex.insert(categories, index);
    return index;
}

quint32 EpgGuideBuilder::categoriesForText(QByteArrayView text) {
    if (text.isEmpty())
        return 0;
    // The key only borrows the caller's bytes for the lookup, which saves a copy for each
    // programme whose categories are already known. The insert below stores a copy of its own,
    // because the borrowed bytes need not outlive the call.
    auto found = m_textIndex.constFind(QByteArray::fromRawData(text.data(), text.size()));
    if (found != m_textIndex.constEnd())
        return *found;
    // Split at every "|", keeping empty parts.
    const quint32 index = categoriesFor(QString::fromUtf8(text).split(QLatin1Char('|')));
    m_textIndex.insert(text.toByteArray(), index);
    return index;
}

// The channel is settled before the texts, because their sharing depends on its number. One start
// and one slot are pushed per programme, which keeps the two arrays parallel.
void EpgGuideBuilder::add(const EpgProgram &program) {
    EpgSourceGuide &g = *m_guide;
    EpgSourceGuide::Slot slot{};
    g.m_starts.push_back(program.startMs());
    slot.stopMs = program.stopMs();
    slot.channel = channelFor(program.channelId());
    slot.categories = categoriesFor(program.categories());
    slot.title = textFor(program.title(), slot.channel, Sharing::Channel);
    slot.description = textFor(program.description(), slot.channel, Sharing::Guide);
    g.m_slots.push_back(slot);
    checkSize();
}

// Does the same as add, but from UTF-8 fields, so that a known channel, text or category list
// needs no QString.
void EpgGuideBuilder::addStored(QByteArrayView channelId, qint64 startMs, qint64 stopMs, QByteArrayView title,
                                QByteArrayView description, QByteArrayView categoriesText) {
    EpgSourceGuide &g = *m_guide;
    EpgSourceGuide::Slot slot{};
    g.m_starts.push_back(startMs);
    slot.stopMs = stopMs;
    slot.channel = channelForUtf8(channelId);
    slot.categories = categoriesForText(categoriesText);
    slot.title = textForUtf8(title, slot.channel, Sharing::Channel);
    slot.description = textForUtf8(description, slot.channel, Sharing::Guide);
    g.m_slots.push_back(slot);
    checkSize();
}

// Hands the guide over and leaves the builder without one: nothing may be added afterwards, and a
// second call returns null. A guide without programmes is also returned as null, so a finished
// guide holds at least one.
EpgSourceGuidePtr EpgGuideBuilder::finish() {
    std::shared_ptr<EpgSourceGuide> guide = std::move(m_guide);
    m_listIndex.clear();
    m_textIndex.clear();
    m_known = {};
    m_recent = {};
    if (!guide || guide->m_slots.empty())
        return nullptr;
    using Slot = EpgSourceGuide::Slot;
    PodBuffer<Slot> &slots = guide->m_slots;
    PodBuffer<qint64> &starts = guide->m_starts;
    const size_t count = slots.size();

    auto before = [&](size_t a, size_t b) {
        return slots[a].channel != slots[b].channel ? slots[a].channel < slots[b].channel : starts[a] < starts[b];
    };
    // A guide usually arrives grouped by channel and sorted: then the
    // order, and the texts' order with it, are kept as they are.
    bool sorted = true;
    for (size_t i = 1; i < count && sorted; ++i)
        sorted = !before(i, i - 1);
    if (!sorted) {
        std::vector<quint32> order(count);
        for (size_t i = 0; i < count; ++i)
            order[i] = quint32(i);
        // Sorting numbers instead of slots lets the slots and the starts be rearranged alike. The
        // sort is stable, so programmes with the same channel and start keep the order they were
        // added in. Texts stay where they are, since slots refer to them by number.
        std::stable_sort(order.begin(), order.end(), before);
        PodBuffer<Slot> sortedSlots;
        PodBuffer<qint64> sortedStarts;
        sortedSlots.reserve(count);
        sortedStarts.reserve(count);
        for (const quint32 i : order) {
            sortedSlots.push_back(slots[i]);
            sortedStarts.push_back(starts[i]);
        }
        slots = std::move(sortedSlots);
        starts = std::move(sortedStarts);
    }

    PodBuffer<qint64> &maxStops = guide->m_maxStops;
    maxStops.resize(count);
    // Each pass handles one channel's run of slots, records where it begins and how long it is,
    // and restarts the maximum. Stops 50, 40, 70 give maxima 50, 50, 70.
    for (size_t i = 0; i < count;) {
        EpgSourceGuide::Channel &channel = guide->m_channels[slots[i].channel];
        channel.first = quint32(i);
        qint64 maxStop = slots[i].stopMs;
        size_t j = i;
        for (; j < count && slots[j].channel == slots[i].channel; ++j) {
            maxStop = std::max(maxStop, slots[j].stopMs);
            maxStops[j] = maxStop;
        }
        channel.count = quint32(j - i);
        i = j;
    }
    slots.shrinkToFit();
    starts.shrinkToFit();
    guide->m_texts.shrinkToFit();
    guide->m_folded.shrinkToFit();
    guide->m_exceptions.shrinkToFit();
    guide->m_channels.shrink_to_fit();
    guide->m_categoryLists.shrink_to_fit();
    return guide;
}

// ---- EpgSnapshot ------------------------------------------------------------------

EpgSnapshot::EpgSnapshot() = default;

// Takes the guides in the given order, skips null ones and keeps the first of two guides with the
// same source. The data pointer is set only when at least one guide remains, so a null one means
// an empty snapshot.
EpgSnapshot EpgSnapshot::fromGuides(std::vector<EpgSourceGuidePtr> guides) {
    auto data = std::make_shared<Data>();
    for (EpgSourceGuidePtr &guide : guides) {
        if (!guide || data->bySource.contains(guide->sourceId()))
            continue;
        // The position is recorded before the guide is moved away, as the source id is read
        // through the pointer.
        data->bySource.insert(guide->sourceId(), qsizetype(data->guides.size()));
        data->guides.push_back(std::move(guide));
    }
    EpgSnapshot snapshot;
    if (!data->guides.empty())
        snapshot.d = std::move(data);
    return snapshot;
}

// The shared empty list lets an empty snapshot return a reference too.
const std::vector<EpgSourceGuidePtr> &EpgSnapshot::guides() const {
    static const std::vector<EpgSourceGuidePtr> none;
    return d ? d->guides : none;
}

EpgSourceGuidePtr EpgSnapshot::guideOf(const QString &sourceId) const {
    if (!d)
        return nullptr;
    const auto found = d->bySource.constFind(sourceId);
    return found == d->bySource.constEnd() ? nullptr : d->guides[size_t(*found)];
}

QStringList EpgSnapshot::sourceIds() const {
    QStringList ids;
    for (const EpgSourceGuidePtr &guide : guides())
        ids.append(guide->sourceId());
    return ids;
}

QStringList EpgSnapshot::channelIds(const QString &sourceId) const {
    QStringList ids;
    if (const EpgSourceGuidePtr guide = guideOf(sourceId)) {
        for (qsizetype c = 0; c < guide->channelCount(); ++c)
            ids.append(guide->channelId(c));
    }
    return ids;
}

qsizetype EpgSnapshot::programCount() const {
    qsizetype count = 0;
    for (const EpgSourceGuidePtr &guide : guides())
        count += guide->programCount();
    return count;
}

// Gives either a guide with a valid channel number or null with -1, so callers need to test only
// the guide. The plain pointer does not keep the guide alive; it is good while the snapshot's data
// is.
std::pair<const EpgSourceGuide *, qsizetype> EpgSnapshot::find(const QString &sourceId,
                                                                const QString &channelId) const {
    if (!d)
        return {nullptr, -1};
    const auto found = d->bySource.constFind(sourceId);
    if (found == d->bySource.constEnd())
        return {nullptr, -1};
    const EpgSourceGuide *guide = d->guides[size_t(*found)].get();
    const qsizetype channel = guide->indexOf(channelId);
    return channel < 0 ? std::pair<const EpgSourceGuide *, qsizetype>{nullptr, -1} : std::pair{guide, channel};
}

bool EpgSnapshot::hasPrograms(const QString &sourceId, const QString &channelId) const {
    // A known channel is enough: channels are created only while a programme is being added, so
    // each has at least one.
    return find(sourceId, channelId).first != nullptr;
}

QList<EpgProgram> EpgSnapshot::programs(const QString &sourceId, const QString &channelId) const {
    const auto [guide, channel] = find(sourceId, channelId);
    QList<EpgProgram> list;
    if (!guide)
        return list;
    const qsizetype count = guide->programCount(channel);
    list.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        list.append(guide->program(channel, i));
    return list;
}

std::optional<EpgProgram> EpgSnapshot::nowPlaying(const QString &sourceId, const QString &channelId,
                                                  qint64 atMs) const {
    const auto [guide, channel] = find(sourceId, channelId);
    if (!guide)
        return std::nullopt;
    const qsizetype index = guide->nowPlayingIndex(channel, atMs);
    if (index < 0)
        return std::nullopt;
    return guide->program(channel, index);
}

std::optional<EpgProgram> EpgSnapshot::nextProgram(const QString &sourceId, const QString &channelId,
                                                   qint64 atMs) const {
    const auto [guide, channel] = find(sourceId, channelId);
    if (!guide)
        return std::nullopt;
    const qsizetype index = guide->nextIndex(channel, atMs);
    if (index < 0)
        return std::nullopt;
    return guide->program(channel, index);
}

QList<EpgProgram> EpgSnapshot::rangeFor(const QString &sourceId, const QString &channelId, qint64 fromMs,
                                        qint64 toMs) const {
    const auto [guide, channel] = find(sourceId, channelId);
    QList<EpgProgram> list;
    if (!guide)
        return list;
    for (qsizetype index : guide->rangeIndexes(channel, fromMs, toMs))
        list.append(guide->program(channel, index));
    return list;
}

// Finds programmes that have not ended and whose title or description contains the query, compared
// in folded form. Hits are collected as slot numbers, sorted by start, cut to kSearchResults and
// only then made into programmes. Queries shorter than two UTF-16 units after trimming give
// nothing.
QList<EpgSearchHit> EpgSnapshot::search(const QString &query, qint64 nowMs) const {
    const QString trimmed = query.trimmed();
    if (trimmed.size() < 2 || !d)
        return {};
    const QByteArray needle = foldedtext::fold(trimmed);
    // A 0 byte separates the texts; no title or description holds one.
    if (needle.contains('\0'))
        return {};

    struct Hit {
        const EpgSourceGuide *guide;
        size_t slot;
        qint64 startMs;
    };
    std::vector<Hit> hits;
    std::vector<signed char> holding; // by text: holds the needle (1), not (0), not looked at (-1)
    constexpr size_t kOneByOne = 4096;
    for (const EpgSourceGuidePtr &guidePtr : d->guides) {
        const EpgSourceGuide &guide = *guidePtr;
        const EpgSourceGuide::Slot *slots = guide.m_slots.data();
        // Each distinct text is looked at once: when a programme that has it
        // is first reached, or, once many have been looked at one by one
        // and few held the needle (a rare one), all in one pass over the
        // texts.
        const EpgSourceGuide::Text *texts = guide.m_texts.data();
        const size_t textCount = guide.m_texts.size();
        holding.assign(textCount, -1);
        // Text 0 never matches, so a slot without a title or description needs no test of its own.
        holding[0] = 0;
        size_t lookedAt = 0;
        size_t held = 0;
        const auto holdsAll = [&] {
            // Marks every text as looked at, so this pass runs at most once per guide. It must not
            // resize the list, because holds keeps a reference into it across the call.
            std::fill(holding.begin() + 1, holding.end(), 0);
            const char *all = guide.m_folded.data();
            const qsizetype size = qsizetype(guide.m_folded.size());
            for (qsizetype pos = 0; pos < size;) {
                const qsizetype found = foldedtext::find(all + pos, size - pos, needle.constData(), needle.size());
                if (found < 0)
                    break;
                const quint32 at = quint32(pos + found);
                // Texts are laid out in the order they were added.
                const size_t index = size_t(std::partition_point(texts + 1, texts + textCount,
                                                                 [at](const EpgSourceGuide::Text &t) {
                                                                     return t.folded <= at;
                                                                 }) -
                                            texts) -
                                     1;
                holding[index] = 1;
                // One hit settles a text, so the pass goes on after its 0 byte, at the start of
                // the next one.
                pos = qsizetype(texts[index].folded + texts[index].bytes + 1);
            }
        };
        const auto holds = [&](quint32 index) {
            signed char &known = holding[index];
            if (known < 0) {
                // At the 4096th text, the full pass is chosen if fewer than 512 held the needle.
                // Otherwise texts are still looked at singly, and the share is tested again at
                // each new one.
                if (++lookedAt >= kOneByOne && held * 8 < lookedAt) {
                    holdsAll();
                } else {
                    const EpgSourceGuide::Text &t = texts[index];
                    known = foldedtext::find(guide.m_folded.data() + t.folded, qsizetype(t.bytes), needle.constData(),
                                             needle.size()) >= 0;
                    held += size_t(known);
                }
            }
            return known == 1;
        };
        for (const EpgSourceGuide::Channel &channel : guide.m_channels) {
            const size_t end = channel.first + channel.count;
            // Programmes before the first running one have all ended and are skipped without
            // looking at their texts. Later ones may have ended as well, so the stop is tested
            // again below.
            for (size_t slot = channel.first + guide.firstRunning(channel, nowMs); slot < end; ++slot) {
                const EpgSourceGuide::Slot &s = slots[slot];
                if (!holds(s.title) && !holds(s.description))
                    continue;
                if (s.stopMs > nowMs) {
                    hits.push_back({&guide, slot, guide.m_starts[slot]});
                    if (hits.size() >= size_t(kSearchCutoff))
                        break;
                }
            }
        }
    }
    // Merges the hits of all sources by start time; those with equal starts keep the order of the
    // guides and their channels.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit &a, const Hit &b) { return a.startMs < b.startMs; });
    QList<EpgSearchHit> result;
    const size_t count = std::min(hits.size(), size_t(kSearchResults));
    result.reserve(qsizetype(count));
    for (size_t i = 0; i < count; ++i) {
        const Hit &hit = hits[i];
        result.append({hit.guide->sourceId(), hit.guide->m_channels[hit.guide->m_slots[hit.slot].channel].id,
                       hit.guide->programAt(hit.slot)});
    }
    return result;
}

} // namespace morvet
