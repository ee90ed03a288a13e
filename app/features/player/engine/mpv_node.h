#pragma once

// Conversion between libmpv's mpv_node trees and QVariant: texts, flags,
// integers, doubles, lists and maps (and byte arrays from libmpv).

#include <QString>
#include <QVariant>

#include <mpv/client.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace morvet {

// The value of a node libmpv gave: a QString, bool, qlonglong, double,
// QByteArray, QVariantList or QVariantMap (invalid for anything else).
QVariant toVariant(const mpv_node &node);

// Builds an mpv_node tree from a QVariant for a libmpv call: bool as a flag,
// integers as int64, doubles, lists and string lists as arrays, maps as maps,
// anything else as its text. The builder owns everything the nodes point
// to, so it must outlive the call that reads them.
class NodeBuilder {
public:
    mpv_node build(const QVariant &value);

private:
    char *text(const QString &value);
    mpv_node_list *newList(qsizetype size, bool withKeys);

    std::deque<std::string> m_texts;
    std::deque<std::unique_ptr<mpv_node_list>> m_lists;
    std::deque<std::vector<mpv_node>> m_values;
    std::deque<std::vector<char *>> m_keys;
};

} // namespace morvet
