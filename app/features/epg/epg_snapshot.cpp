#include "features/epg/epg_snapshot.h"

#include "core/utils/app_error.h"

#include <algorithm>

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

EpgProgram EpgSourceGuide::programAt(size_t index) const {
    const Slot &slot = m_slots[index];
    foldedtext::Reader reader(m_folded.data() + slot.text, slot.exceptions == foldedtext::Writer::kNone
                                                               ? nullptr
                                                               : m_exceptions.data() + slot.exceptions);
    auto [title, description] = reader.nextTwo(slot.titleBytes, slot.descBytes);
    return EpgProgram(m_channels[slot.channel].id, std::move(title), std::move(description), m_starts[index],
                      slot.stopMs, m_categoryLists[slot.categories]);
}

EpgProgram EpgSourceGuide::program(qsizetype channel, qsizetype index) const {
    return programAt(m_channels[size_t(channel)].first + size_t(index));
}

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
    if (last == 0 || m_maxStops[c.first + size_t(last) - 1] <= atMs)
        return m_slots[c.first + size_t(last)].stopMs > atMs ? last : -1;
    return firstRunning(c, atMs);
}

qsizetype EpgSourceGuide::nextIndex(qsizetype channel, qint64 atMs) const {
    const Channel &c = m_channels[size_t(channel)];
    const qint64 *begin = m_starts.data() + c.first;
    const qint64 *at = std::upper_bound(begin, begin + c.count, atMs);
    return at == begin + c.count ? -1 : at - begin;
}

std::vector<qsizetype> EpgSourceGuide::rangeIndexes(qsizetype channel, qint64 fromMs, qint64 toMs) const {
    const Channel &c = m_channels[size_t(channel)];
    const qint64 *starts = m_starts.data() + c.first;
    const quint32 last = quint32(std::lower_bound(starts, starts + c.count, toMs) - starts);
    std::vector<qsizetype> indexes;
    for (quint32 i = firstRunning(c, fromMs); i < last; ++i) {
        if (m_slots[c.first + i].stopMs > fromMs)
            indexes.push_back(i);
    }
    return indexes;
}

size_t EpgSourceGuide::byteSize() const {
    size_t bytes = sizeof(*this) + m_slots.byteSize() + m_starts.byteSize() + m_maxStops.byteSize() +
                   m_folded.byteSize() + m_exceptions.byteSize() + m_channels.size() * sizeof(Channel);
    for (const Channel &c : m_channels)
        bytes += size_t(c.id.size()) * 2;
    return bytes;
}

// ---- EpgGuideBuilder ----------------------------------------------------------

EpgGuideBuilder::EpgGuideBuilder(QString sourceId) : m_guide(new EpgSourceGuide) {
    m_guide->m_sourceId = std::move(sourceId);
    m_guide->m_categoryLists.emplace_back();
}

void EpgGuideBuilder::checkSize() const {
    if (m_guide->m_folded.size() > kTextLimit || m_guide->m_exceptions.size() > kTextLimit)
        throw AppError(QStringLiteral("The guide of one source is too large to keep"));
}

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
    m_lastChannelUtf8 = QByteArray();
    m_lastChannelIndex = index;
    m_haveLastChannel = true;
    return index;
}

quint32 EpgGuideBuilder::channelForUtf8(QByteArrayView id) {
    if (m_haveLastChannel && !m_lastChannelUtf8.isNull() && QByteArrayView(m_lastChannelUtf8) == id)
        return m_lastChannelIndex;
    const quint32 index = channelFor(QString::fromUtf8(id));
    m_lastChannelUtf8 = id.toByteArray();
    if (m_lastChannelUtf8.isNull())
        m_lastChannelUtf8 = QByteArray("");
    return index;
}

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
    auto found = m_textIndex.constFind(QByteArray::fromRawData(text.data(), text.size()));
    if (found != m_textIndex.constEnd())
        return *found;
    // Split at every "|", keeping empty parts.
    const quint32 index = categoriesFor(QString::fromUtf8(text).split(QLatin1Char('|')));
    m_textIndex.insert(text.toByteArray(), index);
    return index;
}

void EpgGuideBuilder::add(const EpgProgram &program) {
    EpgSourceGuide &g = *m_guide;
    EpgSourceGuide::Slot slot{};
    g.m_starts.push_back(program.startMs());
    slot.stopMs = program.stopMs();
    slot.channel = channelFor(program.channelId());
    slot.categories = categoriesFor(program.categories());
    slot.text = quint32(g.m_folded.size());
    foldedtext::Writer writer(g.m_folded, g.m_exceptions);
    slot.titleBytes = quint32(writer.add(program.title()));
    slot.descBytes = quint32(writer.add(program.description()));
    slot.exceptions = writer.finish();
    g.m_slots.push_back(slot);
    checkSize();
}

void EpgGuideBuilder::addStored(QByteArrayView channelId, qint64 startMs, qint64 stopMs, QByteArrayView title,
                                QByteArrayView description, QByteArrayView categoriesText) {
    EpgSourceGuide &g = *m_guide;
    EpgSourceGuide::Slot slot{};
    g.m_starts.push_back(startMs);
    slot.stopMs = stopMs;
    slot.channel = channelForUtf8(channelId);
    slot.categories = categoriesForText(categoriesText);
    slot.text = quint32(g.m_folded.size());
    foldedtext::Writer writer(g.m_folded, g.m_exceptions);
    slot.titleBytes = quint32(writer.addUtf8(title));
    slot.descBytes = quint32(writer.addUtf8(description));
    slot.exceptions = writer.finish();
    g.m_slots.push_back(slot);
    checkSize();
}

EpgSourceGuidePtr EpgGuideBuilder::finish() {
    std::shared_ptr<EpgSourceGuide> guide = std::move(m_guide);
    m_listIndex.clear();
    m_textIndex.clear();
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
        std::stable_sort(order.begin(), order.end(), before);
        PodBuffer<Slot> sortedSlots;
        PodBuffer<qint64> sortedStarts;
        PodBuffer<char> folded; // the search scans each channel's texts as one run
        sortedSlots.reserve(count);
        sortedStarts.reserve(count);
        folded.reserve(guide->m_folded.size());
        for (const quint32 i : order) {
            Slot slot = slots[i];
            const quint32 length = guide->textEnd(slot) - slot.text;
            const quint32 at = quint32(folded.size());
            folded.append(guide->m_folded.data() + slot.text, length);
            slot.text = at;
            sortedSlots.push_back(slot);
            sortedStarts.push_back(starts[i]);
        }
        slots = std::move(sortedSlots);
        starts = std::move(sortedStarts);
        guide->m_folded = std::move(folded);
    }

    PodBuffer<qint64> &maxStops = guide->m_maxStops;
    maxStops.resize(count);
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
    guide->m_folded.shrinkToFit();
    guide->m_exceptions.shrinkToFit();
    guide->m_channels.shrink_to_fit();
    guide->m_categoryLists.shrink_to_fit();
    return guide;
}

// ---- EpgSnapshot ------------------------------------------------------------------

EpgSnapshot::EpgSnapshot() = default;

EpgSnapshot EpgSnapshot::fromGuides(std::vector<EpgSourceGuidePtr> guides) {
    auto data = std::make_shared<Data>();
    for (EpgSourceGuidePtr &guide : guides) {
        if (!guide || data->bySource.contains(guide->sourceId()))
            continue;
        data->bySource.insert(guide->sourceId(), qsizetype(data->guides.size()));
        data->guides.push_back(std::move(guide));
    }
    EpgSnapshot snapshot;
    if (!data->guides.empty())
        snapshot.d = std::move(data);
    return snapshot;
}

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
    for (const EpgSourceGuidePtr &guidePtr : d->guides) {
        const EpgSourceGuide &guide = *guidePtr;
        const char *text = guide.m_folded.data();
        const EpgSourceGuide::Slot *slots = guide.m_slots.data();
        for (const EpgSourceGuide::Channel &channel : guide.m_channels) {
            const size_t end = channel.first + channel.count;
            size_t slot = channel.first + guide.firstRunning(channel, nowMs);
            if (slot == end)
                continue;
            // The channel's texts are one run, in start order.
            const quint32 runEnd = guide.textEnd(slots[end - 1]);
            quint32 pos = slots[slot].text;
            while (pos < runEnd) {
                const qsizetype found = foldedtext::find(text + pos, runEnd - pos, needle.constData(), needle.size());
                if (found < 0)
                    break;
                const quint32 at = pos + quint32(found);
                slot = size_t(std::partition_point(slots + slot, slots + end,
                                                   [at](const EpgSourceGuide::Slot &s) { return s.text <= at; }) -
                              slots) -
                       1;
                if (slots[slot].stopMs > nowMs) {
                    hits.push_back({&guide, slot, guide.m_starts[slot]});
                    if (hits.size() >= size_t(kSearchCutoff))
                        break;
                }
                pos = guide.textEnd(slots[slot]);
                if (++slot == end)
                    break;
            }
        }
    }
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
