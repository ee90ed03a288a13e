#pragma once

#include <QQuickItem>
#include <QStringList>
#include <QVariant>

namespace morvet::test {

// The texts of the visible items under item, in tree order.
inline QStringList visibleTexts(QQuickItem *item) {
    QStringList texts;
    if (!item->isVisible() || item->opacity() <= 0)
        return texts;
    const QVariant text = item->property("text");
    if (text.typeId() == QMetaType::QString && !text.toString().isEmpty())
        texts.append(text.toString());
    for (QQuickItem *child : item->childItems())
        texts += visibleTexts(child);
    return texts;
}

} // namespace morvet::test
