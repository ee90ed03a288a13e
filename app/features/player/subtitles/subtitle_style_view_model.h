#pragma once

#include "core/state/scheduler.h"
#include "shared/choice_list_model.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

namespace morvet {

// The subtitle style page of "/sources/subtitle-style" without pixels: it
// edits the saved style through the player's live style, so the preview and
// the controls follow every step at once. A swatch or weight is saved when it
// is picked; a slider's value is saved once the slider rests (kRestMs after
// its last step, when it is released, or when the page goes), one write for
// a whole drag instead of one per step.
class SubtitleStyleViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY styleChanged)
    Q_PROPERTY(QString fontSizeText READ fontSizeText NOTIFY styleChanged)
    Q_PROPERTY(double outlineWidth READ outlineWidth NOTIFY styleChanged)
    Q_PROPERTY(QString outlineWidthText READ outlineWidthText NOTIFY styleChanged)
    Q_PROPERTY(morvet::ChoiceListModel *textColors READ textColors CONSTANT)
    Q_PROPERTY(morvet::ChoiceListModel *outlineColors READ outlineColors CONSTANT)
    Q_PROPERTY(morvet::ChoiceListModel *backgroundColors READ backgroundColors CONSTANT)
    Q_PROPERTY(morvet::ChoiceListModel *weights READ weights CONSTANT)
public:
    static constexpr qint64 kRestMs = 400;
    static constexpr double kMinFontSize = 14, kMaxFontSize = 96, kFontSizeStep = 2;
    static constexpr double kMaxOutlineWidth = 6, kOutlineWidthStep = 0.5;

    explicit SubtitleStyleViewModel(QObject *parent = nullptr);
    // Saves a slider value that has not rested yet.
    ~SubtitleStyleViewModel() override;

    bool loading() const;
    QString error() const;
    double fontSize() const;
    QString fontSizeText() const;
    double outlineWidth() const;
    QString outlineWidthText() const;
    ChoiceListModel *textColors() { return &m_textColors; }
    ChoiceListModel *outlineColors() { return &m_outlineColors; }
    ChoiceListModel *backgroundColors() { return &m_backgrounds; }
    ChoiceListModel *weights() { return &m_weights; }

    // One step of a slider: shown at once, saved once the slider rests.
    Q_INVOKABLE void setFontSize(double size);
    Q_INVOKABLE void setOutlineWidth(double width);
    // The slider was let go: what it moved is saved now.
    Q_INVOKABLE void settle();
    // A pick is saved at once.
    Q_INVOKABLE void pickTextColor(int row);
    Q_INVOKABLE void pickOutlineColor(int row);
    Q_INVOKABLE void pickBackground(int row);
    Q_INVOKABLE void pickWeight(int row);

    // "<size> px", the size rounded to a whole number.
    static QString sizeText(double size);
    // The width with one decimal.
    static QString widthText(double width);

Q_SIGNALS:
    void stateChanged();
    void styleChanged();

private:
    void refreshStyle();
    void scheduleWrite();

    ChoiceListModel m_textColors;
    ChoiceListModel m_outlineColors;
    ChoiceListModel m_backgrounds;
    ChoiceListModel m_weights;
    std::optional<double> m_pendingSize;
    std::optional<double> m_pendingWidth;
    TimerHandle m_rest;
};

} // namespace morvet
