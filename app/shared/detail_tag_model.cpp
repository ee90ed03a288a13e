/*
 * Lists the tags of one kind and, for cast members, looks up a Latin form of each name to show in
 * place of the original. A finished lookup updates its rows through the changed signal, without
 * another reset. The text shown is also the one that open puts into the location it requests.
 */
#include "shared/detail_tag_model.h"

#include "features/tmdb/tmdb_providers.h"
#include "shared/detail_format.h"

namespace morvet {

DetailTagModel::DetailTagModel(QString kind, QObject *parent) : QAbstractListModel(parent), m_kind(std::move(kind)) {}

void DetailTagModel::setTags(const QStringList &tags) {
    QStringList now;
    now.reserve(m_tags.size());
    for (const Tag &tag : m_tags)
        now.append(tag.value);
    // An unchanged list keeps its running lookups and the names already found.
    if (now == tags)
        return;
    // Compared before the reset, while the old tags are still there.
    const bool countMoves = tags.size() != m_tags.size();
    beginResetModel();
    for (Tag &tag : m_tags) {
        // A lookup can outlive its row if something else holds it, so it is cut off before the row
        // goes.
        if (tag.lookup)
            disconnect(tag.lookup.get(), nullptr, this, nullptr);
    }
    m_tags.clear();
    for (const QString &value : tags)
        m_tags.append(Tag{value, QString(), nullptr});
    if (m_kind == QLatin1String("cast")) {
        for (qsizetype i = 0; i < m_tags.size(); ++i) {
            Tag &tag = m_tags[i];
            tag.lookup = latinizedNameProvider(tag.value);
            AsyncProvider<QString> *lookup = tag.lookup.get();
            // The raw pointer serves to read the lookup and to recognise its rows; the tag holds
            // the owning one.
            const auto take = [this, lookup, value = tag.value] {
                const QString *latin = lookup->peek().hasData() ? lookup->peek().valueOrNull() : nullptr;
                if (!latin)
                    return;
                // Rows are found by their lookup, not by a remembered index, so rows that share
                // one are all updated. A name that is already in place is not announced again.
                for (qsizetype row = 0; row < m_tags.size(); ++row) {
                    if (m_tags[row].lookup.get() == lookup && m_tags[row].latin != *latin) {
                        m_tags[row].latin = *latin;
                        const QModelIndex at = index(int(row));
                        Q_EMIT dataChanged(at, at, {ShownRole});
                    }
                }
            };
            connect(lookup, &ProviderBase::changed, this, take);
            lookup->ensureBuilt();
            // A lookup that already has its value fills the row during the reset, so the view
            // reads the Latin name at once.
            if (const QString *latin = lookup->peek().hasData() ? lookup->peek().valueOrNull() : nullptr)
                tag.latin = *latin;
        }
    }
    endResetModel();
    if (countMoves)
        Q_EMIT countChanged();
}

QString DetailTagModel::shownAt(int row) const {
    if (row < 0 || row >= m_tags.size())
        return {};
    const Tag &tag = m_tags.at(row);
    // A blank Latin name counts as none, and the original is shown.
    return tag.latin.trimmed().isEmpty() ? tag.value : tag.latin;
}

void DetailTagModel::open(int row) {
    if (row < 0 || row >= m_tags.size())
        return;
    Q_EMIT openRequested(tagLocation(m_kind, shownAt(row), m_itemId));
}

int DetailTagModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_tags.size()); }

QVariant DetailTagModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_tags.size())
        return {};
    switch (role) {
    case ValueRole:
        return m_tags.at(index.row()).value;
    case ShownRole:
        return shownAt(index.row());
    default:
        return {};
    }
}

QHash<int, QByteArray> DetailTagModel::roleNames() const { return {{ValueRole, "value"}, {ShownRole, "shown"}}; }

} // namespace morvet
