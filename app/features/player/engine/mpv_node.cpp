/*
 * Converts between libmpv's mpv_node trees and QVariant, recursing through lists and maps.
 * toVariant() copies everything out, so its result does not depend on the node's lifetime.
 * NodeBuilder goes the other way: its nodes point into texts and arrays held in its members, so
 * the builder must outlive the use of a node it built.
 */
#include "features/player/engine/mpv_node.h"

#include <QByteArray>
#include <QVariantList>
#include <QVariantMap>

namespace morvet {

QVariant toVariant(const mpv_node &node) {
    switch (node.format) {
    case MPV_FORMAT_STRING:
        return QString::fromUtf8(node.u.string);
    case MPV_FORMAT_FLAG:
        return node.u.flag != 0;
    case MPV_FORMAT_INT64:
        return static_cast<qlonglong>(node.u.int64);
    case MPV_FORMAT_DOUBLE:
        return node.u.double_;
    case MPV_FORMAT_NODE_ARRAY: {
        QVariantList list;
        list.reserve(node.u.list->num);
        for (int i = 0; i < node.u.list->num; ++i)
            list.append(toVariant(node.u.list->values[i]));
        return list;
    }
    case MPV_FORMAT_NODE_MAP: {
        QVariantMap map;
        // Should a key occur twice, the later value replaces the earlier one.
        for (int i = 0; i < node.u.list->num; ++i)
            map.insert(QString::fromUtf8(node.u.list->keys[i]), toVariant(node.u.list->values[i]));
        return map;
    }
    case MPV_FORMAT_BYTE_ARRAY:
        return QByteArray(static_cast<const char *>(node.u.ba->data), static_cast<qsizetype>(node.u.ba->size));
    // A node without a value (MPV_FORMAT_NONE) ends here and becomes an invalid QVariant.
    default:
        return {};
    }
}

mpv_node NodeBuilder::build(const QVariant &value) {
    mpv_node node{};
    switch (value.typeId()) {
    case QMetaType::Bool:
        node.format = MPV_FORMAT_FLAG;
        node.u.flag = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        node.format = MPV_FORMAT_INT64;
        node.u.int64 = value.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        node.format = MPV_FORMAT_DOUBLE;
        node.u.double_ = value.toDouble();
        break;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        // A QStringList becomes a list of QVariants here, so its strings take the string path in
        // the recursive build().
        const QVariantList items = value.toList();
        auto *list = newList(items.size(), false);
        for (qsizetype i = 0; i < items.size(); ++i)
            list->values[i] = build(items[i]);
        node.format = MPV_FORMAT_NODE_ARRAY;
        node.u.list = list;
        break;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap items = value.toMap();
        auto *list = newList(items.size(), true);
        int i = 0;
        // QVariantMap iterates in key order, so libmpv gets the entries sorted by key, not in the
        // order of insertion.
        for (auto it = items.begin(); it != items.end(); ++it, ++i) {
            list->keys[i] = text(it.key());
            list->values[i] = build(it.value());
        }
        node.format = MPV_FORMAT_NODE_MAP;
        node.u.list = list;
        break;
    }
    // Other types go as text: an invalid QVariant is sent as an empty string, not as a node
    // without a value.
    default:
        node.format = MPV_FORMAT_STRING;
        node.u.string = text(value.toString());
        break;
    }
    return node;
}

// The pointer reaches into the stored std::string. A short string keeps its characters inside the
// object, so m_texts must not relocate its elements as it grows.
char *NodeBuilder::text(const QString &value) {
    m_texts.push_back(value.toStdString());
    return m_texts.back().data();
}

// The list lives behind a unique_ptr and its values on a vector's heap block, so both keep their
// addresses while nested build() calls add more lists. The entries start zeroed and are filled in
// by build().
mpv_node_list *NodeBuilder::newList(qsizetype size, bool withKeys) {
    m_lists.push_back(std::make_unique<mpv_node_list>());
    mpv_node_list *list = m_lists.back().get();
    m_values.push_back(std::vector<mpv_node>(static_cast<size_t>(size)));
    list->num = static_cast<int>(size);
    list->values = m_values.back().data();
    list->keys = nullptr;
    if (withKeys) {
        m_keys.push_back(std::vector<char *>(static_cast<size_t>(size)));
        list->keys = m_keys.back().data();
    }
    return list;
}

} // namespace morvet
