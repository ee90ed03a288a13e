/*
 * Fills the panel's lists and keeps their marked rows equal to what the player and the settings
 * notifiers report. A pick goes one way, from a row to the player or a notifier, and leaves the
 * marked row alone; that row moves when a change signal comes back and the matching refresh method
 * reads the state again. Rows are positions in the same tables and track lists that filled the
 * models, so a table and the list built from it have to keep one order. Player commands run
 * detached, and the pointer to the player is tested before use, since the player may be destroyed
 * before this model.
 */
#include "features/player/panels/player_settings_model.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/utils/detached.h"
#include "features/player/engine/i_player.h"
#include "features/player/engine/quality_cap.h"
#include "features/player/picture/video_zoom_mode.h"
#include "features/player/subtitles/subtitle_settings_providers.h"
#include "features/player/subtitles/subtitle_style_choices.h"
#include "features/player/subtitles/track_language.h"
#include "features/player/subtitles/track_prefs.h"
#include "shared/widgets/notices/save_notice.h"


#include <algorithm>
#include <cmath>

namespace morvet {

using namespace subtitle_choices;

namespace {

// Compares ids alone, so the current track is found even when its title or codec differs from the
// copy in the list. Gives -1 when the id is not listed.
int rowOfTrack(const QList<PlayerTrack> &list, const PlayerTrack &current) {
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).id == current.id)
            return i;
    }
    return -1;
}

// An empty list has no real track either, so the answer is false before the first track list
// arrives.
bool hasRealTrack(const QList<PlayerTrack> &list) {
    return std::any_of(list.cbegin(), list.cend(), [](const PlayerTrack &t) { return !t.isPseudo(); });
}

// Keeps the order of the tracks, which lets selectAudio and selectSubtitle use a row as an index
// into the same list.
QList<ChoiceListModel::Choice> trackChoices(const QList<PlayerTrack> &list) {
    QList<ChoiceListModel::Choice> out;
    for (const PlayerTrack &track : list) {
        const TrackLabel label = trackLabel(track);
        out.append({.label = label.text, .labelKey = label.key});
    }
    return out;
}

// Runs one player command without waiting; a failure leaves the player as it
// was, and the lists keep showing what it actually uses.
template <class Command>
QCoro::Task<> onPlayer(QPointer<IPlayer> player, Command command) {
    // The pointer and the command are parameters by value, so they live in the coroutine's frame
    // until the command has ended; references would dangle once the caller had returned.
    if (!player)
        co_return;
    // Covers the call as well as the wait, as a command can throw before it hands back its task.
    try {
        QCoro::Task<> running = command(*player);
        co_await running;
    } catch (...) {
    }
}

// Turns empty text into none, so that trackLabel has one case to test. Text of spaces alone still
// counts as present.
std::optional<QString> presentText(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

// Empty for a count of zero or less, which makes trackLabel leave the part out. Counts without a
// name of their own, such as 3, become a counted text with the number in the locale's format.
QString channelLayoutText(int channels) {
    switch (channels) {
    case 1:
        return morvet::tr(QStringLiteral("player.mono"));
    case 2:
        return morvet::tr(QStringLiteral("player.stereo"));
    case 6:
        return QStringLiteral("5.1"); // verbatim
    case 8:
        return QStringLiteral("7.1"); // verbatim
    default:
        return channels > 0 ? morvet::trCount(QStringLiteral("player.channels"), channels,
                                              {{QStringLiteral("count"), LocaleFormat::current().integer(channels)}})
                            : QString();
    }
}

} // namespace

// Fills the key for the two pseudo ids and the text for other tracks. A title hides codec and
// channels, and its language is written as the track gives it: "Commentary" with "eng" becomes
// "Commentary (eng)".
TrackLabel trackLabel(const PlayerTrack &track) {
    if (track.id == QLatin1String("auto"))
        return {QString(), QString::fromLatin1(trKey("player.auto"))};
    if (track.id == QLatin1String("no"))
        return {QString(), QString::fromLatin1(trKey("player.off"))};
    const std::optional<QString> title = presentText(track.title);
    const std::optional<QString> language = presentText(track.language);
    if (title)
        return {language ? *title + QStringLiteral(" (") + *language + QLatin1Char(')') : *title, QString()};
    QStringList parts;
    // A language that trackLanguageName gives no name for is left out, and the codec and channels
    // stand alone.
    if (language) {
        if (const QString name = trackLanguageName(*language); !name.isEmpty())
            parts.append(name);
    }
    if (const std::optional<QString> codec = presentText(track.codec))
        parts.append(codec->toUpper());
    if (const QString layout = channelLayoutText(track.channels); !layout.isEmpty())
        parts.append(layout);
    // Reached when the track has no title and no part could be made; the id still tells such
    // tracks apart.
    if (parts.isEmpty())
        return {morvet::tr(QStringLiteral("player.track"), {{QStringLiteral("id"), track.id}}), QString()};
    return {parts.join(QStringLiteral(" \u00B7 ")), QString()};
}

// The one table behind the speed rows: refreshTexts fills the list from it, refreshSpeed finds the
// row in it and selectSpeed reads the rate back.
const QList<double> &PlayerSettingsModel::speedChoices() {
    static const QList<double> speeds{0.5, 0.75, 1.0, 1.25, 1.5, 2.0};
    return speeds;
}

QString PlayerSettingsModel::speedLabel(double rate) {
    const bool whole = rate == std::floor(rate);
    return LocaleFormat::current().decimal(rate, whole ? 1 : 2) + QLatin1Char('x');
}

PlayerSettingsModel::PlayerSettingsModel(IPlayer &player, QualityNotifier &quality, VideoZoomNotifier &zoom,
                                         SubtitleSettingsNotifier &subtitles, TrackPrefsNotifier &trackPrefs,
                                         QObject *parent)
    : QObject(parent), m_player(&player), m_quality(quality), m_zoom(zoom), m_subtitleStyle(subtitles),
      m_trackPrefs(trackPrefs) {
    // The lists get their choices before the refresh calls at the end, so that a row is marked in
    // a list that already has it.
    refreshTexts();
    m_textColors.setChoices(swatches(kTextColors));
    m_outlineColors.setChoices(swatches(kOutlineColors));
    m_backgrounds.setChoices(swatches(kBackgroundColors));
    QList<ChoiceListModel::Choice> weights;
    for (const WeightChoice &w : kWeights)
        weights.append({.labelKey = QString::fromLatin1(w.key), .weight = w.weight});
    m_weights.setChoices(weights);

    // Each connection has this model as its context and ends with it. The notifiers are held by
    // reference and have to outlive the model.
    connect(&player, &IPlayer::tracksChanged, this, [this] { refreshTracks(); });
    connect(&player, &IPlayer::selectedTracksChanged, this, [this] { refreshSelectedTracks(); });
    connect(&player, &IPlayer::rateChanged, this, [this] { refreshSpeed(); });
    connect(&quality, &ProviderBase::changed, this, [this] { refreshQuality(); });
    connect(&zoom, &ProviderBase::changed, this, [this] { refreshZoom(); });
    connect(&subtitles, &ProviderBase::changed, this, [this] { refreshStyle(); });
    // The rows are marked again after the lists have been filled anew. styleChanged goes out
    // although no style changed, because the font size and outline width texts are written in the
    // locale's number format.
    connect(&localeProvider(), &ProviderBase::changed, this, [this] {
        refreshTexts();
        // Untitled tracks are named in the interface's language.
        m_audio.setChoices(trackChoices(m_audioList));
        m_subtitles.setChoices(trackChoices(m_subtitleList));
        refreshSelectedTracks();
        refreshQuality();
        refreshZoom();
        refreshSpeed();
        Q_EMIT styleChanged();
    });

    // The signals tell only of later changes, so the state at construction is read once here.
    refreshTracks();
    refreshQuality();
    refreshZoom();
    refreshSpeed();
    refreshStyle();
}

// The rows follow qualityCaps(), videoZoomModes() and speedChoices() in order, and the select
// methods index those same tables.
void PlayerSettingsModel::refreshTexts() {
    QList<ChoiceListModel::Choice> caps;
    for (const QualityCapInfo &cap : qualityCaps())
        caps.append({.label = qualityCapLabel(cap.value), .description = qualityCapDescription(cap.value)});
    m_qualities.setChoices(caps);

    QList<ChoiceListModel::Choice> modes;
    for (const VideoZoomModeInfo &mode : videoZoomModes())
        modes.append({.label = videoZoomModeLabel(mode.value), .description = videoZoomModeDescription(mode.value)});
    m_zooms.setChoices(modes);

    QList<ChoiceListModel::Choice> speeds;
    for (const double rate : speedChoices())
        speeds.append({.label = speedLabel(rate)});
    m_speeds.setChoices(speeds);
    Q_EMIT notesChanged();
}

void PlayerSettingsModel::setSection(int section) {
    // The test relies on Audio being the first and Speed the last value of the enum; a section
    // added after Speed would be refused here.
    if (section < Audio || section > Speed || section == m_section)
        return;
    m_section = section;
    Q_EMIT sectionChanged();
}

void PlayerSettingsModel::refreshTracks() {
    if (!m_player)
        return;
    const PlayerTracks &tracks = m_player->state().tracks;
    // "Auto" and "Off" are rows whether or not the stream has a real track;
    // without one the list says so above them.
    const QList<PlayerTrack> &audio = tracks.audio;
    const QList<PlayerTrack> &subtitles = tracks.subtitle;
    // Taken before the lists are replaced, so that tracksChanged is sent only when the first real
    // track appears or the last one goes. A second real track joining the first does not send it.
    const bool hadAudio = hasRealTrack(m_audioList), hadSubtitles = hasRealTrack(m_subtitleList);
    if (audio != m_audioList) {
        m_audioList = audio;
        m_audio.setChoices(trackChoices(audio));
    }
    if (subtitles != m_subtitleList) {
        m_subtitleList = subtitles;
        m_subtitles.setChoices(trackChoices(subtitles));
    }
    if (hadAudio != hasRealTrack(m_audioList) || hadSubtitles != hasRealTrack(m_subtitleList))
        Q_EMIT tracksChanged();
    // A new list can put the current track on another row, so the marks are looked up after both
    // lists are in place.
    refreshSelectedTracks();
}

bool PlayerSettingsModel::hasAudio() const { return hasRealTrack(m_audioList); }
bool PlayerSettingsModel::hasSubtitles() const { return hasRealTrack(m_subtitleList); }

void PlayerSettingsModel::refreshSelectedTracks() {
    if (!m_player)
        return;
    m_audio.setSelectedRow(rowOfTrack(m_audioList, m_player->state().audioTrack));
    m_subtitles.setSelectedRow(rowOfTrack(m_subtitleList, m_player->state().subtitleTrack));
}

// Marks the row by the enum's number, while selectQuality reads qualityCaps() by position, so that
// table has to list its values in enum order from zero. While the setting has no value, the row of
// Auto is marked.
void PlayerSettingsModel::refreshQuality() {
    const QualityCap *cap = m_quality.state().valueOrNull();
    m_qualities.setSelectedRow(static_cast<int>(cap ? *cap : QualityCap::Auto));
}

// The same rule holds for videoZoomModes(): its order has to be that of the enum's numbers.
void PlayerSettingsModel::refreshZoom() { m_zooms.setSelectedRow(static_cast<int>(m_zoom.value())); }

void PlayerSettingsModel::refreshSpeed() {
    const double rate = m_player ? m_player->state().rate : 1.0;
    // Stays -1 for a rate that is not offered, such as 1.1. The tolerance takes up rounding in the
    // reported rate, and as the choices lie at least 0.25 apart, no more than one can match.
    int row = -1;
    for (int i = 0; i < speedChoices().size(); ++i) {
        if (std::abs(speedChoices().at(i) - rate) < 0.01)
            row = i;
    }
    m_speeds.setSelectedRow(row);
}

void PlayerSettingsModel::refreshStyle() {
    const SubtitleSettings &style = m_subtitleStyle.value();
    m_textColors.setSelectedRow(rowOf(kTextColors, style.color));
    m_outlineColors.setSelectedRow(rowOf(kOutlineColors, style.outlineColor));
    m_backgrounds.setSelectedRow(rowOf(kBackgroundColors, style.backgroundColor));
    m_weights.setSelectedRow(weightRowOf(style.fontWeight));
    // Font size and outline width have no row to mark; the panel reads them again on this signal.
    Q_EMIT styleChanged();
}

double PlayerSettingsModel::fontSize() const { return m_subtitleStyle.value().fontSize; }

QString PlayerSettingsModel::fontSizeText() const {
    return LocaleFormat::current().integer(std::llround(fontSize())) + QStringLiteral(" px"); // verbatim
}

double PlayerSettingsModel::outlineWidth() const { return m_subtitleStyle.value().outlineWidth; }

QString PlayerSettingsModel::outlineWidthText() const { return LocaleFormat::current().decimal(outlineWidth(), 1); }

QString PlayerSettingsModel::qualityNote() const { return morvet::tr(QStringLiteral("player.qualityCap.note")); }

QString PlayerSettingsModel::zoomNote() const { return morvet::tr(QStringLiteral("player.zoomMode.note")); }

void PlayerSettingsModel::selectAudio(int row) {
    if (!m_player || row < 0 || row >= m_audioList.size())
        return;
    // A copy, because the detached command may still run when refreshTracks has replaced the list.
    const PlayerTrack track = m_audioList.at(row);
    runDetached(onPlayer(m_player, [track](IPlayer &player) { return player.setAudioTrack(track); }));
    // The preference is saved whether or not the player takes the track, as neither task waits for
    // the other.
    runDetached(m_trackPrefs.setAudio(track));
}

void PlayerSettingsModel::selectSubtitle(int row) {
    if (!m_player || row < 0 || row >= m_subtitleList.size())
        return;
    const PlayerTrack track = m_subtitleList.at(row);
    runDetached(onPlayer(m_player, [track](IPlayer &player) { return player.setSubtitleTrack(track); }));
    runDetached(m_trackPrefs.setSubtitle(track));
}

void PlayerSettingsModel::selectQuality(int row) {
    if (row < 0 || row >= qualityCaps().size())
        return;
    // Needs no player: the cap is a setting and is changed even when the player is gone.
    runSaving(QStringLiteral("quality"), m_quality.set(qualityCaps().at(row).value));
}

void PlayerSettingsModel::selectZoom(int row) {
    if (row < 0 || row >= videoZoomModes().size())
        return;
    m_zoom.set(videoZoomModes().at(row).value);
}

// The marked row follows through rateChanged, once the player reports the new rate.
void PlayerSettingsModel::selectSpeed(int row) {
    if (!m_player || row < 0 || row >= speedChoices().size())
        return;
    const double rate = speedChoices().at(row);
    runDetached(onPlayer(m_player, [rate](IPlayer &player) { return player.setRate(rate); }));
}

void PlayerSettingsModel::setFontSize(double size) {
    // Rounds to the step first and clamps after: 25 gives 26, and 99 gives 100, then 96. Both
    // limits are multiples of the step, so the clamped size is still on a step.
    const double stepped = std::round(size / kFontSizeStep) * kFontSizeStep;
    m_subtitleStyle.setFontSize(std::clamp(stepped, kMinFontSize, kMaxFontSize));
}

void PlayerSettingsModel::pickTextColor(int row) {
    if (row >= 0 && row < kTextColors.size())
        m_subtitleStyle.setColor(kTextColors.at(row));
}

void PlayerSettingsModel::pickOutlineColor(int row) {
    if (row >= 0 && row < kOutlineColors.size())
        m_subtitleStyle.setOutlineColor(kOutlineColors.at(row));
}

void PlayerSettingsModel::setOutlineWidth(double width) {
    // With a step of 0.5, a width of 1.3 gives 1.5, and 6.4 gives 6.5, then 6 after the clamp.
    const double stepped = std::round(width / kOutlineWidthStep) * kOutlineWidthStep;
    m_subtitleStyle.setOutlineWidth(std::clamp(stepped, 0.0, kMaxOutlineWidth));
}

void PlayerSettingsModel::pickBackground(int row) {
    if (row >= 0 && row < kBackgroundColors.size())
        m_subtitleStyle.setBackgroundColor(kBackgroundColors.at(row));
}

void PlayerSettingsModel::pickWeight(int row) {
    // The row indexes a table without a bounds check of its own, so this test is what keeps a bad
    // row from reading past its end.
    if (row >= 0 && row < kWeightCount)
        m_subtitleStyle.setFontWeight(kWeights[row].weight);
}

} // namespace morvet
