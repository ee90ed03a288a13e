#pragma once

#include "features/player/engine/player_types.h"
#include "shared/choice_list_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace morvet {

class IPlayer;
class QualityNotifier;
class SubtitleSettingsNotifier;
class TrackPrefsNotifier;
class VideoZoomNotifier;

// The player's settings panel without pixels: six sections (audio,
// subtitle, quality, zoom, style, speed), each a list the panel picks from.
// The lists follow the player and the settings, so a change made elsewhere
// (the zoom key, a track chosen by the saved preferences) shows at once.
// Track choices are saved as track preferences and the quality cap as a
// setting; zoom, subtitle style and speed apply to the current playback only.
// The section stays as it was between openings of the panel.
class PlayerSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the player screen")
    Q_PROPERTY(int section READ section WRITE setSection NOTIFY sectionChanged)
    Q_PROPERTY(morvet::ChoiceListModel *audioTracks READ audioTracks CONSTANT)
    Q_PROPERTY(morvet::ChoiceListModel *subtitleTracks READ subtitleTracks CONSTANT)
    Q_PROPERTY(bool hasAudio READ hasAudio NOTIFY tracksChanged)
    Q_PROPERTY(bool hasSubtitles READ hasSubtitles NOTIFY tracksChanged)
    Q_PROPERTY(morvet::ChoiceListModel *qualities READ qualities CONSTANT)
    Q_PROPERTY(morvet::ChoiceListModel *zoomModes READ zoomModes CONSTANT)
    Q_PROPERTY(morvet::ChoiceListModel *speeds READ speeds CONSTANT)
    Q_PROPERTY(morvet::ChoiceListModel *textColors READ textColors CONSTANT)
    Q_PROPERTY(morvet::ChoiceListModel *outlineColors READ outlineColors CONSTANT)
    Q_PROPERTY(morvet::ChoiceListModel *backgroundColors READ backgroundColors CONSTANT)
    Q_PROPERTY(morvet::ChoiceListModel *weights READ weights CONSTANT)
    Q_PROPERTY(double fontSize READ fontSize NOTIFY styleChanged)
    Q_PROPERTY(QString fontSizeText READ fontSizeText NOTIFY styleChanged)
    Q_PROPERTY(double outlineWidth READ outlineWidth NOTIFY styleChanged)
    Q_PROPERTY(QString outlineWidthText READ outlineWidthText NOTIFY styleChanged)
    Q_PROPERTY(QString qualityNote READ qualityNote NOTIFY notesChanged)
    Q_PROPERTY(QString zoomNote READ zoomNote NOTIFY notesChanged)
public:
    enum Section { Audio, Subtitle, Quality, Zoom, Style, Speed };
    Q_ENUM(Section)

    // The slider ranges of the style section.
    static constexpr double kMinFontSize = 14, kMaxFontSize = 96, kFontSizeStep = 2;
    static constexpr double kMaxOutlineWidth = 6, kOutlineWidthStep = 0.5;

    PlayerSettingsModel(IPlayer &player, QualityNotifier &quality, VideoZoomNotifier &zoom,
                        SubtitleSettingsNotifier &subtitles, TrackPrefsNotifier &trackPrefs,
                        QObject *parent = nullptr);

    int section() const { return m_section; }
    void setSection(int section);

    ChoiceListModel *audioTracks() { return &m_audio; }
    ChoiceListModel *subtitleTracks() { return &m_subtitles; }
    // The stream has a real audio (subtitle) track, not only "auto" and "no".
    bool hasAudio() const;
    bool hasSubtitles() const;
    ChoiceListModel *qualities() { return &m_qualities; }
    ChoiceListModel *zoomModes() { return &m_zooms; }
    ChoiceListModel *speeds() { return &m_speeds; }
    ChoiceListModel *textColors() { return &m_textColors; }
    ChoiceListModel *outlineColors() { return &m_outlineColors; }
    ChoiceListModel *backgroundColors() { return &m_backgrounds; }
    ChoiceListModel *weights() { return &m_weights; }

    double fontSize() const;
    QString fontSizeText() const;
    double outlineWidth() const;
    QString outlineWidthText() const;
    QString qualityNote() const;
    QString zoomNote() const;

    // A click on a row of a section.
    Q_INVOKABLE void selectAudio(int row);
    Q_INVOKABLE void selectSubtitle(int row);
    Q_INVOKABLE void selectQuality(int row);
    Q_INVOKABLE void selectZoom(int row);
    Q_INVOKABLE void selectSpeed(int row);
    Q_INVOKABLE void setFontSize(double size);
    Q_INVOKABLE void pickTextColor(int row);
    Q_INVOKABLE void pickOutlineColor(int row);
    Q_INVOKABLE void setOutlineWidth(double width);
    Q_INVOKABLE void pickBackground(int row);
    Q_INVOKABLE void pickWeight(int row);

    // The speeds offered, in row order.
    static const QList<double> &speedChoices();
    // "0.50x", "1.0x", "1.25x": one decimal for a whole number, else two.
    static QString speedLabel(double rate);

Q_SIGNALS:
    void sectionChanged();
    void tracksChanged();
    void styleChanged();
    void notesChanged();

private:
    // The lists' texts and the notes, in the user's language.
    void refreshTexts();
    void refreshTracks();
    void refreshSelectedTracks();
    void refreshQuality();
    void refreshZoom();
    void refreshSpeed();
    void refreshStyle();

    QPointer<IPlayer> m_player;
    QualityNotifier &m_quality;
    VideoZoomNotifier &m_zoom;
    SubtitleSettingsNotifier &m_subtitleStyle;
    TrackPrefsNotifier &m_trackPrefs;
    int m_section = Audio;
    QList<PlayerTrack> m_audioList;
    QList<PlayerTrack> m_subtitleList;
    ChoiceListModel m_audio;
    ChoiceListModel m_subtitles;
    ChoiceListModel m_qualities;
    ChoiceListModel m_zooms;
    ChoiceListModel m_speeds;
    ChoiceListModel m_textColors;
    ChoiceListModel m_outlineColors;
    ChoiceListModel m_backgrounds;
    ChoiceListModel m_weights;
};

// How a track is named in the audio and subtitle lists: the translation key
// of "auto" and "no"; a track with a title "<title> (<language>)"; one
// without, what libmpv tells of it: "<language> · <codec> · <channels>"
// ("English · AAC · Stereo"), the language named in the interface's language
// (trackLanguageName); one that tells nothing "Track <id>".
struct TrackLabel {
    QString text;
    QString key;
};
TrackLabel trackLabel(const PlayerTrack &track);

} // namespace morvet
