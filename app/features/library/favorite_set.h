#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace morvet {

// The favourite content identifiers, in the order in which they were read or
// added, with a set beside the list for the lookups of the star buttons.
// Both containers share their texts, so a copy is cheap.
class FavoriteSet {
public:
    FavoriteSet() = default;

    bool contains(const QString &contentId) const { return m_index.contains(contentId); }
    const QStringList &ids() const { return m_ids; }
    qsizetype size() const { return m_ids.size(); }
    bool isEmpty() const { return m_ids.isEmpty(); }

    // Adds at the end; an identifier already held keeps its place.
    void add(const QString &contentId) {
        if (m_index.contains(contentId))
            return;
        m_index.insert(contentId);
        m_ids.append(contentId);
    }
    void remove(const QString &contentId) {
        if (m_index.remove(contentId))
            m_ids.removeOne(contentId);
    }

    bool operator==(const FavoriteSet &other) const { return m_ids == other.m_ids; }

private:
    QStringList m_ids;
    QSet<QString> m_index;
};

} // namespace morvet
