#include "features/player/subtitles/subtitle_settings.h"

#include "core/utils/app_error.h"

#include <QJsonValue>

#include <cmath>

namespace morvet {

namespace {

bool isIntegral(const QJsonValue &value) {
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    return std::isfinite(d) && std::floor(d) == d;
}

[[noreturn]] void wrongType(const char *key) {
    throw AppError(QStringLiteral("subtitle settings: \"%1\" has the wrong type").arg(QLatin1String(key)));
}

double readDouble(const QJsonObject &json, const char *key, double fallback) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return fallback;
    if (!value.isDouble())
        wrongType(key);
    return value.toDouble();
}

std::optional<qint64> readInteger(const QJsonObject &json, const char *key) {
    const QJsonValue value = json.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!isIntegral(value))
        wrongType(key);
    return static_cast<qint64>(value.toDouble());
}

quint32 readColor(const QJsonObject &json, const char *key, quint32 fallback) {
    const std::optional<qint64> value = readInteger(json, key);
    return value ? static_cast<quint32>(*value & 0xFFFFFFFF) : fallback;
}

int weightFromValue(qint64 value) {
    for (int weight = 100; weight <= 900; weight += 100) {
        if (value == weight)
            return weight;
    }
    return 600;
}

} // namespace

const SubtitleSettings &SubtitleSettings::defaults() {
    static const SubtitleSettings value;
    return value;
}

SubtitleSettings SubtitleSettings::copyWith(const Changes &changes) const {
    SubtitleSettings next = *this;
    next.fontSize = changes.fontSize.value_or(fontSize);
    next.color = changes.color.value_or(color);
    next.outlineColor = changes.outlineColor.value_or(outlineColor);
    next.outlineWidth = changes.outlineWidth.value_or(outlineWidth);
    next.backgroundColor = changes.backgroundColor.value_or(backgroundColor);
    next.fontWeight = changes.fontWeight.value_or(fontWeight);
    return next;
}

QJsonObject SubtitleSettings::toJson() const {
    return QJsonObject{
        {QStringLiteral("fontSize"), fontSize},
        {QStringLiteral("color"), static_cast<qint64>(color)},
        {QStringLiteral("outlineColor"), static_cast<qint64>(outlineColor)},
        {QStringLiteral("outlineWidth"), outlineWidth},
        {QStringLiteral("backgroundColor"), static_cast<qint64>(backgroundColor)},
        {QStringLiteral("fontWeight"), fontWeight},
    };
}

SubtitleSettings SubtitleSettings::fromJson(const QJsonObject &json) {
    const SubtitleSettings &d = defaults();
    SubtitleSettings s;
    s.fontSize = readDouble(json, "fontSize", d.fontSize);
    s.color = readColor(json, "color", d.color);
    s.outlineColor = readColor(json, "outlineColor", d.outlineColor);
    s.outlineWidth = readDouble(json, "outlineWidth", d.outlineWidth);
    s.backgroundColor = readColor(json, "backgroundColor", d.backgroundColor);
    const std::optional<qint64> weight = readInteger(json, "fontWeight");
    s.fontWeight = weight ? weightFromValue(*weight) : 600;
    return s;
}

SubtitleTextStyle SubtitleSettings::toTextStyle() const {
    SubtitleTextStyle style;
    style.color = color;
    style.backgroundColor = backgroundColor;
    style.fontSize = fontSize;
    style.fontWeight = fontWeight;
    if (outlineWidth > 0) { // false for 0 and for NaN
        const double blur = outlineWidth * 1.5;
        for (const QPointF offset : {QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)})
            style.shadows.append(SubtitleShadow{offset, blur, outlineColor});
    }
    return style;
}

} // namespace morvet
