#pragma once

#include <algorithm>

#include "core/state/provider.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>

#include <QCoroTask>

#include <atomic>
#include <optional>

namespace morvet {

class SecretStore;

// The colour roles of one theme (dark or light) and the shared sizes.
struct ThemeData {
    bool isDark = true;
    QColor background;
    QColor divider;
    QColor card;
    QColor fill;
    QColor text;
    QColor label;
    QColor muted;
    QColor onAccent;
};

// Builds the dark and the light theme; remembers which one is in use.
class AppTheme {
public:
    static inline const QColor kAccent = QColor(0x14, 0xB8, 0xA6);
    static inline const QColor kBackground = QColor(0x0B, 0x0B, 0x0F);
    static inline const QColor kSurface = QColor(0x15, 0x15, 0x1B);
    static inline const QColor kSurfaceHigh = QColor(0x1F, 0x1F, 0x27);
    static inline const QColor kHairline = QColor(0x2A, 0x2A, 0x33);
    static inline const QColor kErrorPanel = QColor(0x2A, 0x0A, 0x0A);
    static inline const QColor kDanger = QColor(0xFF, 0x52, 0x52);
    static inline const QColor kUnselectedChip = QColor(0xB3, 0xB3, 0xB3);
    // Ratings (the amber star), and the grey of secondary text over artwork.
    static inline const QColor kAmber = QColor(0xFF, 0xC1, 0x07);
    static inline const QColor kGrey = QColor(0xB3, 0xB3, 0xB3);
    static inline const QString kFontFamily = QStringLiteral("Inter");
    static inline const QString kIconFamily = QStringLiteral("Material Icons");

    // Stores isDark in the process-wide flag and returns that theme.
    static ThemeData build(bool isDark);
    static ThemeData data(bool isDark);

    // True while the dark theme is in use.
    static bool isDark() { return s_isDark.load(); }
    static void setDark(bool dark) { s_isDark.store(dark); }

    // The label colour of a chip on the accent (selected) or not.
    static QColor chipLabel(bool selected) {
        return selected ? (isDark() ? QColor(Qt::black) : QColor(Qt::white)) : kUnselectedChip;
    }

    // The choice stored under "app.theme": only "light" is light.
    static bool isDarkChoice(const std::optional<QString> &value) {
        return !(value && *value == QStringLiteral("light"));
    }

    // Makes Inter and the icon font available to the program and makes Inter
    // the application font. Returns false when Inter could not be found.
    static bool loadFonts();

private:
    static inline std::atomic<bool> s_isDark{true};
};

// Reads "app.theme" once from the key store. A failing read leaves the state
// in error, and the application stays dark.
class ThemeNotifier : public AsyncProvider<bool> {
public:
    explicit ThemeNotifier(SecretStore &secrets, QObject *parent = nullptr);

    // The value, or dark while there is none (loading or failed). Never
    // starts the build.
    bool isDarkOrDefault() const;

private:
    QCoro::Task<bool> build();

    SecretStore &m_secrets;
};

ThemeNotifier &themeProvider();

// The theme for QML: `Theme.background`, `Theme.accent`, `Theme.fontFamily`...
class ThemeBridge : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(bool isDark READ isDark NOTIFY themeChanged)
    Q_PROPERTY(QColor background READ background NOTIFY themeChanged)
    Q_PROPERTY(QColor divider READ divider NOTIFY themeChanged)
    Q_PROPERTY(QColor card READ card NOTIFY themeChanged)
    Q_PROPERTY(QColor fill READ fill NOTIFY themeChanged)
    Q_PROPERTY(QColor text READ text NOTIFY themeChanged)
    Q_PROPERTY(QColor label READ label NOTIFY themeChanged)
    Q_PROPERTY(QColor muted READ muted NOTIFY themeChanged)
    Q_PROPERTY(QColor onAccent READ onAccent NOTIFY themeChanged)
    Q_PROPERTY(QColor accent READ accent CONSTANT)
    Q_PROPERTY(QColor surface READ surface CONSTANT)
    Q_PROPERTY(QColor surfaceHigh READ surfaceHigh CONSTANT)
    Q_PROPERTY(QColor hairline READ hairline CONSTANT)
    Q_PROPERTY(QColor errorPanel READ errorPanel CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor chrome READ chrome CONSTANT)
    Q_PROPERTY(QColor onChrome READ onChrome CONSTANT)
    Q_PROPERTY(QColor video READ video CONSTANT)
    // The accent at 12 %: the ground of what is on air now.
    Q_PROPERTY(QColor accentFaint READ accentFaint CONSTANT)
    // The red of the current-minute line.
    Q_PROPERTY(QColor nowLine READ nowLine CONSTANT)
    Q_PROPERTY(QColor amber READ amber CONSTANT)
    Q_PROPERTY(QColor grey READ grey CONSTANT)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(QString iconFamily READ iconFamily CONSTANT)
    Q_PROPERTY(int cardRadius READ cardRadius CONSTANT)
    Q_PROPERTY(int fieldRadius READ fieldRadius CONSTANT)
    Q_PROPERTY(int buttonRadius READ buttonRadius CONSTANT)
    // Spacing steps and the page's outer margin.
    Q_PROPERTY(int spacingXs READ spacingXs CONSTANT)
    Q_PROPERTY(int spacingSm READ spacingSm CONSTANT)
    Q_PROPERTY(int spacingMd READ spacingMd CONSTANT)
    Q_PROPERTY(int spacingLg READ spacingLg CONSTANT)
    Q_PROPERTY(int spacingXl READ spacingXl CONSTANT)
    Q_PROPERTY(int pageMargin READ pageMargin CONSTANT)
    // Type sizes, in pixels.
    Q_PROPERTY(int fontCaption READ fontCaption CONSTANT)
    Q_PROPERTY(int fontSmall READ fontSmall CONSTANT)
    Q_PROPERTY(int fontBody READ fontBody CONSTANT)
    Q_PROPERTY(int fontSubtitle READ fontSubtitle CONSTANT)
    Q_PROPERTY(int fontHeading READ fontHeading CONSTANT)
    Q_PROPERTY(int fontTitle READ fontTitle CONSTANT)
    // Over video the player draws the same in both themes.
    Q_PROPERTY(QColor onVideo READ onVideo CONSTANT)
    Q_PROPERTY(QColor onVideoMuted READ onVideoMuted CONSTANT)
    Q_PROPERTY(QColor videoShadeTop READ videoShadeTop CONSTANT)
    Q_PROPERTY(QColor videoShadeBottom READ videoShadeBottom CONSTANT)
    Q_PROPERTY(QColor videoVeil READ videoVeil CONSTANT)
    Q_PROPERTY(QColor sceneTop READ sceneTop CONSTANT)
    Q_PROPERTY(QColor sceneBottom READ sceneBottom CONSTANT)
    Q_PROPERTY(QColor videoScrim READ videoScrim CONSTANT)
    Q_PROPERTY(QColor seekTrack READ seekTrack CONSTANT)
    Q_PROPERTY(QColor seekBuffered READ seekBuffered CONSTANT)
    Q_PROPERTY(QColor bubble READ bubble CONSTANT)
    Q_PROPERTY(QColor hud READ hud CONSTANT)
    Q_PROPERTY(QColor panelGround READ panelGround CONSTANT)
    Q_PROPERTY(QColor frosted READ frosted CONSTANT)
    Q_PROPERTY(QColor frostedHover READ frostedHover CONSTANT)
    Q_PROPERTY(QColor favourite READ favourite CONSTANT)
    // How much of a disabled control shows where no colour of its own is set
    // for that state (outlined and text buttons, switches).
    Q_PROPERTY(qreal disabledOpacity READ disabledOpacity CONSTANT)
public:
    explicit ThemeBridge(ThemeNotifier &notifier, QObject *parent = nullptr);
    static ThemeBridge *create(QQmlEngine *, QJSEngine *);

    bool isDark() const { return m_data.isDark; }
    QColor background() const { return m_data.background; }
    QColor divider() const { return m_data.divider; }
    QColor card() const { return m_data.card; }
    QColor fill() const { return m_data.fill; }
    QColor text() const { return m_data.text; }
    QColor label() const { return m_data.label; }
    QColor muted() const { return m_data.muted; }
    QColor onAccent() const { return m_data.onAccent; }
    QColor accent() const { return AppTheme::kAccent; }
    QColor surface() const { return AppTheme::kSurface; }
    QColor surfaceHigh() const { return AppTheme::kSurfaceHigh; }
    QColor hairline() const { return AppTheme::kHairline; }
    QColor errorPanel() const { return AppTheme::kErrorPanel; }
    QColor danger() const { return AppTheme::kDanger; }
    // The always-dark frame parts (side rail, sheets, dialogs) and their text.
    QColor chrome() const { return AppTheme::kBackground; }
    QColor onChrome() const { return Qt::white; }
    // Behind the video.
    QColor video() const { return Qt::black; }
    QColor accentFaint() const { return QColor(0x14, 0xB8, 0xA6, 31); } // the accent at 12 %
    QColor nowLine() const { return QColor(0xE5, 0x39, 0x35); }
    QColor amber() const { return AppTheme::kAmber; }
    QColor grey() const { return AppTheme::kGrey; }
    QString fontFamily() const { return AppTheme::kFontFamily; }
    QString iconFamily() const { return AppTheme::kIconFamily; }
    int cardRadius() const { return 12; }
    int fieldRadius() const { return 10; }
    int buttonRadius() const { return 8; }
    int spacingXs() const { return 4; }
    int spacingSm() const { return 8; }
    int spacingMd() const { return 12; }
    int spacingLg() const { return 16; }
    int spacingXl() const { return 24; }
    int pageMargin() const { return 40; }
    int fontCaption() const { return 12; }
    int fontSmall() const { return 13; }
    int fontBody() const { return 15; }
    int fontSubtitle() const { return 17; }
    int fontHeading() const { return 20; }
    int fontTitle() const { return 32; }
    QColor onVideo() const { return QColor(0xFF, 0xFF, 0xFF); }
    QColor onVideoMuted() const { return QColor(0xB3, 0xB3, 0xB3); }
    QColor videoShadeTop() const { return QColor(0, 0, 0, 166); }    // black at 65 %
    QColor videoShadeBottom() const { return QColor(0, 0, 0, 217); } // black at 85 %
    QColor videoVeil() const { return QColor(0, 0, 0, 64); }
    // The stand-in picture under a subtitle preview, from its top to its
    // bottom: light enough that a translucent box and the outline show.
    QColor sceneTop() const { return QColor(0x6B, 0x78, 0x8A); }
    QColor sceneBottom() const { return QColor(0x2E, 0x33, 0x3D); }
    QColor videoScrim() const { return QColor(0, 0, 0, 153); }
    QColor seekTrack() const { return QColor(0x3A, 0x3A, 0x45); }
    QColor seekBuffered() const { return QColor(0x6A, 0x6A, 0x77); }
    QColor bubble() const { return QColor(0, 0, 0, 217); }           // black at 85 %
    QColor hud() const { return QColor(0, 0, 0, 140); }              // black at 55 %
    // Dark enough that the panel's texts stay readable over a white picture.
    QColor panelGround() const { return QColor(0x0B, 0x0B, 0x0F, 204); }
    QColor frosted() const { return QColor(0xFF, 0xFF, 0xFF, 38); }
    QColor frostedHover() const { return QColor(0xFF, 0xFF, 0xFF, 64); }
    QColor favourite() const { return QColor(0xFF, 0x3B, 0x5C); }

    qreal disabledOpacity() const { return 0.45; }

    Q_INVOKABLE QColor chipLabel(bool selected) const { return AppTheme::chipLabel(selected); }
    // The ground and the label of a primary (accent) button in each state. A
    // disabled one is a flat wash of the text colour with a faint label, so
    // it never reads as a button that can be pressed.
    Q_INVOKABLE QColor accentButton(bool enabled, bool down, bool hovered) const;
    Q_INVOKABLE QColor onAccentButton(bool enabled) const;
    // A theme colour with the given opacity (0..1): hover tints, washes.
    Q_INVOKABLE QColor alpha(const QColor &color, qreal opacity) const {
        QColor c = color;
        c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
        return c;
    }

Q_SIGNALS:
    void themeChanged();

private:
    void refresh();

    ThemeNotifier &m_notifier;
    ThemeData m_data;
};

} // namespace morvet
