#pragma once

// The subtitle style choices the player's settings panel and the subtitle
// style page both offer: the colour swatches and the font weights, in row
// order, and the rows of a stored style.

#include "core/l10n/locale_notifier.h"
#include "shared/choice_list_model.h"

#include <QColor>
#include <QList>

#include <iterator>

namespace morvet::subtitle_choices {

inline const QList<quint32> kTextColors{0xFFFFFFFF, 0xFFFFEB3B, 0xFF00E5FF, 0xFF7CFF6B, 0xFFFF8A65, 0xFFFF4081};
inline const QList<quint32> kOutlineColors{0xFF000000, 0xFF222222, 0xFF555555, 0x00000000};
inline const QList<quint32> kBackgroundColors{0x00000000, 0x66000000, 0xAA000000, 0xFF000000};

struct WeightChoice {
    int weight;
    const char *key;
};
inline constexpr WeightChoice kWeights[] = {
    {400, trKey("player.weightNormal")},
    {600, trKey("player.weightSemi")},
    {800, trKey("player.weightBold")},
};
inline constexpr int kWeightCount = int(std::size(kWeights));

inline QList<ChoiceListModel::Choice> swatches(const QList<quint32> &colors) {
    QList<ChoiceListModel::Choice> out;
    for (const quint32 argb : colors)
        out.append({.color = QColor::fromRgba(argb)});
    return out;
}

// The row of a stored colour, -1 when it is none of the swatches.
inline int rowOf(const QList<quint32> &colors, quint32 value) { return static_cast<int>(colors.indexOf(value)); }

// The row of a stored weight, -1 when it is none of the choices.
inline int weightRowOf(int weight) {
    for (int i = 0; i < kWeightCount; ++i) {
        if (kWeights[i].weight == weight)
            return i;
    }
    return -1;
}

} // namespace morvet::subtitle_choices
