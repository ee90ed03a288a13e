#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointF>

#include <optional>

namespace morvet {

// One shadow of the subtitle outline.
struct SubtitleShadow {
    QPointF offset;
    double blurRadius = 0.0;
    quint32 color = 0; // 32-bit ARGB

    bool operator==(const SubtitleShadow &) const = default;
};

// What the subtitle text is drawn with (the subtitle layer and the previews).
struct SubtitleTextStyle {
    quint32 color = 0;
    quint32 backgroundColor = 0; // painted behind the glyphs of each line
    double fontSize = 0.0;
    int fontWeight = 400;
    double letterSpacing = 0.2;
    double lineHeight = 1.3;
    QList<SubtitleShadow> shadows;

    bool operator==(const SubtitleTextStyle &) const = default;
};

// How subtitles look. Immutable; change through copyWith. Values are never
// clamped: only the editors limit what can be picked.
struct SubtitleSettings {
    double fontSize = 50.0;              // logical pixels
    quint32 color = 0xFFFFEB3B;          // opaque yellow, ARGB
    quint32 outlineColor = 0xFF000000;   // opaque black
    double outlineWidth = 0.5;           // logical pixels
    quint32 backgroundColor = 0x00000000; // fully transparent
    int fontWeight = 600;                // one of 100, 200, ... 900

    static const SubtitleSettings &defaults();

    // The fields to replace; an absent field keeps its value.
    struct Changes {
        std::optional<double> fontSize;
        std::optional<quint32> color;
        std::optional<quint32> outlineColor;
        std::optional<double> outlineWidth;
        std::optional<quint32> backgroundColor;
        std::optional<int> fontWeight;
    };
    SubtitleSettings copyWith(const Changes &changes) const;

    // All six keys: colours as their ARGB integer, the weight as its number.
    QJsonObject toJson() const;
    // Absent or null keys give the defaults; a key of another JSON type
    // (a text, a list, a fractional colour or weight) fails the whole reading
    // with AppError. A weight other than 100, 200, ... 900 reads as 600.
    static SubtitleSettings fromJson(const QJsonObject &json);

    SubtitleTextStyle toTextStyle() const;

    bool operator==(const SubtitleSettings &) const = default;
};

} // namespace morvet
