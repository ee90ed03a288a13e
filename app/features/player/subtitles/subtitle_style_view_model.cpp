/*
 * Runs the style page over the two notifiers: the values shown are read from the live style, and
 * what is to last goes to the persisted one. A slider step changes the live style and leaves its
 * value pending until settle() saves it. A pick goes to the persisted style, whose change comes
 * back through the live one. Each live change ends in refreshStyle(), which brings the selected
 * rows in line, while loading and error follow the persisted notifier alone.
 */
#include "features/player/subtitles/subtitle_style_view_model.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/utils/detached.h"
#include "core/utils/redact.h"
#include "features/player/subtitles/subtitle_settings_providers.h"
#include "features/player/subtitles/subtitle_style_choices.h"

#include <cmath>
#include <iterator>

namespace morvet {

using namespace subtitle_choices;

namespace {

// QList::at() needs an index inside the list, so the row is checked first: six text colours allow
// rows 0 to 5.
bool validRow(const QList<quint32> &colors, int row) { return row >= 0 && row < colors.size(); }

// The reference points into the notifier's state, so read from it before the next setter call.
const SubtitleSettings &live() { return subtitleSettingsProvider().value(); }

} // namespace

SubtitleStyleViewModel::SubtitleStyleViewModel(QObject *parent) : QObject(parent) {
    m_textColors.setChoices(swatches(kTextColors));
    m_outlineColors.setChoices(swatches(kOutlineColors));
    m_backgrounds.setChoices(swatches(kBackgroundColors));
    QList<ChoiceListModel::Choice> weights;
    for (const WeightChoice &w : kWeights)
        weights.append({.labelKey = QString::fromLatin1(w.key), .weight = w.weight});
    m_weights.setChoices(std::move(weights));

    PersistedSubtitleSettingsNotifier &saved = persistedSubtitleSettingsProvider();
    SubtitleSettingsNotifier &style = subtitleSettingsProvider();
    // Both signals are connected before the load and the reset below, so that a change either of
    // them causes is heard.
    connect(&saved, &ProviderBase::changed, this, &SubtitleStyleViewModel::stateChanged);
    connect(&style, &ProviderBase::changed, this, [this] { refreshStyle(); });
    saved.ensureBuilt();
    // The page edits the saved style: a look tried in the player for one
    // item does not count here.
    style.resetToPersisted();
    // The reset signals nothing when the live style already equals the saved one or no saved value
    // exists, so the rows are selected here in any case.
    refreshStyle();
}

SubtitleStyleViewModel::~SubtitleStyleViewModel() { settle(); }

// A state that holds a value counts neither as loading nor as an error, so the controls stay
// usable when a later load fails.
bool SubtitleStyleViewModel::loading() const {
    const AsyncValue<SubtitleSettings> &state = persistedSubtitleSettingsProvider().peek();
    return !state.hasValue() && !state.hasError();
}

QString SubtitleStyleViewModel::error() const {
    const AsyncValue<SubtitleSettings> &state = persistedSubtitleSettingsProvider().peek();
    if (state.hasValue() || !state.hasError())
        return {};
    return morvet::tr(QStringLiteral("common.error")) + QStringLiteral(": ") + redact(state.errorMessage());
}

double SubtitleStyleViewModel::fontSize() const { return live().fontSize; }

QString SubtitleStyleViewModel::fontSizeText() const { return sizeText(fontSize()); }

double SubtitleStyleViewModel::outlineWidth() const { return live().outlineWidth; }

QString SubtitleStyleViewModel::outlineWidthText() const { return widthText(outlineWidth()); }

// The step is compared with the live style, not the saved one. Steps to 42 and then 44 without a
// rest between them leave just 44 pending.
void SubtitleStyleViewModel::setFontSize(double size) {
    if (size == live().fontSize)
        return;
    subtitleSettingsProvider().setFontSize(size);
    m_pendingSize = size;
    scheduleWrite();
}

void SubtitleStyleViewModel::setOutlineWidth(double width) {
    if (width == live().outlineWidth)
        return;
    subtitleSettingsProvider().setOutlineWidth(width);
    m_pendingWidth = width;
    scheduleWrite();
}

// exchange() empties each pending value as it is taken, so a second call writes nothing. With both
// pending, saving the size first sets the live style back to the saved one with its old width; the
// new width survives in m_pendingWidth and is restored by the second save.
void SubtitleStyleViewModel::settle() {
    m_rest.cancel();
    PersistedSubtitleSettingsNotifier &saved = persistedSubtitleSettingsProvider();
    if (const std::optional<double> size = std::exchange(m_pendingSize, std::nullopt))
        runDetached(saved.setFontSize(*size));
    if (const std::optional<double> width = std::exchange(m_pendingWidth, std::nullopt))
        runDetached(saved.setOutlineWidth(*width));
}

// A pick first saves what a slider moved: the pick builds on the saved style,
// which must not drop that step.
void SubtitleStyleViewModel::pickTextColor(int row) {
    // A row out of range still saves the pending slider values; only the pick itself is dropped.
    settle();
    if (validRow(kTextColors, row))
        runDetached(persistedSubtitleSettingsProvider().setColor(kTextColors.at(row)));
}

void SubtitleStyleViewModel::pickOutlineColor(int row) {
    settle();
    if (validRow(kOutlineColors, row))
        runDetached(persistedSubtitleSettingsProvider().setOutlineColor(kOutlineColors.at(row)));
}

void SubtitleStyleViewModel::pickBackground(int row) {
    settle();
    if (validRow(kBackgroundColors, row))
        runDetached(persistedSubtitleSettingsProvider().setBackgroundColor(kBackgroundColors.at(row)));
}

void SubtitleStyleViewModel::pickWeight(int row) {
    settle();
    if (row >= 0 && row < kWeightCount)
        runDetached(persistedSubtitleSettingsProvider().setFontWeight(kWeights[row].weight));
}

QString SubtitleStyleViewModel::sizeText(double size) {
    // llround() rounds halves away from zero, so 27.5 is shown as 28.
    return LocaleFormat::current().integer(std::llround(size)) + QStringLiteral(" px"); // verbatim
}

QString SubtitleStyleViewModel::widthText(double width) { return LocaleFormat::current().decimal(width, 1); }

void SubtitleStyleViewModel::refreshStyle() {
    // A stored value that is not on offer gives row -1, for example a weight of 700 among 400, 600
    // and 800. The rows are set before the signal, so its listeners find the lists already up to
    // date.
    const SubtitleSettings &style = live();
    m_textColors.setSelectedRow(rowOf(kTextColors, style.color));
    m_outlineColors.setSelectedRow(rowOf(kOutlineColors, style.outlineColor));
    m_backgrounds.setSelectedRow(rowOf(kBackgroundColors, style.backgroundColor));
    m_weights.setSelectedRow(weightRowOf(style.fontWeight));
    Q_EMIT styleChanged();
}

void SubtitleStyleViewModel::scheduleWrite() {
    // The handle is kept so that settle() can cancel the timer when a release, a pick or the
    // destructor saves sooner.
    m_rest = appScheduler().singleShot(kRestMs, [this] { settle(); });
}

} // namespace morvet
