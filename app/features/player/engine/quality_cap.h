#pragma once

#include "core/state/provider.h"

#include <QList>
#include <QString>

#include <optional>

namespace morvet {

class UserPreferences;

// The cap on the bit rate libmpv picks from adaptive (HLS) streams; stored by
// name under "playback_quality" of UserPreferences.
enum class QualityCap { Auto, Low, Medium, High, Max };

struct QualityCapInfo {
    QualityCap value;
    QString name;               // stored form: "auto", "low", "medium", "high", "max"
    const char *labelKey;       // the settings panel's label and second line
    const char *descriptionKey;
    std::optional<qint64> bitRate; // none for auto; -1 for max
};

// Every value in declaration order.
const QList<QualityCapInfo> &qualityCaps();
const QualityCapInfo &qualityCapInfo(QualityCap cap);

// The settings panel's texts of a cap, in the user's language.
QString qualityCapLabel(QualityCap cap);
QString qualityCapDescription(QualityCap cap);

// libmpv's "hls-bitrate" text: none for auto, "max" for max, else the bit
// rate in decimal.
std::optional<QString> qualityCapMpvValue(QualityCap cap);

// The value whose name equals name exactly; none or an unknown name gives auto.
QualityCap qualityCapFromName(const std::optional<QString> &name);

// The saved quality choice, read once per run. set() puts the new value in
// place at once, then saves it (a failed save fails set after the change).
class QualityNotifier : public AsyncProvider<QualityCap> {
public:
    explicit QualityNotifier(UserPreferences &prefs, QObject *parent = nullptr);
    QCoro::Task<> set(QualityCap cap);

private:
    UserPreferences &m_prefs;
};

QualityNotifier &qualityProvider();

} // namespace morvet
