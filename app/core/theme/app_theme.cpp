/*
 * Loads the stored dark or light choice, turns it into a set of colours and hands these to QML.
 * ThemeNotifier reads the key store asynchronously; ThemeBridge listens to it and copies the
 * matching ThemeData into its own member. A process-wide flag in AppTheme is kept in step, because
 * static helpers such as chipLabel() read it without a bridge.
 */
#include "core/theme/app_theme.h"

#include "core/platform/secret_store.h"
#include "core/state/app_scope.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJSEngine>

namespace morvet {

namespace {

const QString kInterDir = QStringLiteral("/usr/share/fonts/opentype/inter");
const QString kIconFont =
    QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");

} // namespace

ThemeData AppTheme::data(bool isDark) {
    if (isDark) {
        return ThemeData{true,
                         kBackground,
                         kHairline,
                         kSurface,
                         kSurfaceHigh,
                         QColor(Qt::white),
                         QColor(0xB3, 0xB3, 0xB3),
                         QColor(0x77, 0x77, 0x77),
                         QColor(Qt::black)};
    }
    return ThemeData{false,
                     QColor(0xF6, 0xF7, 0xFA),
                     QColor(0xDA, 0xDB, 0xE3),
                     QColor(Qt::white),
                     QColor(0xE9, 0xEB, 0xF2),
                     QColor(0x1B, 0x1B, 0x20),
                     QColor(0x55, 0x55, 0x5F),
                     QColor(0x8B, 0x8B, 0x95),
                     QColor(Qt::white)};
}

ThemeData AppTheme::build(bool isDark) {
    setDark(isDark);
    return data(isDark);
}

QColor ThemeBridge::accentButton(bool enabled, bool down, bool hovered) const {
    if (!enabled)
        return alpha(m_data.text, 0.12);
    // Pressed is tested before hovered, since a button under the mouse is usually both. The factor
    // 115 divides the HSV value by 1.15, taking the accent's strongest channel from 184 to 160.
    if (down)
        return AppTheme::kAccent.darker(115);
    if (hovered)
        return AppTheme::kAccent.lighter(108);
    return AppTheme::kAccent;
}

QColor ThemeBridge::onAccentButton(bool enabled) const {
    return enabled ? m_data.onAccent : alpha(m_data.text, 0.38);
}

bool AppTheme::loadFonts() {
    const QStringList families = QFontDatabase::families();
    if (!families.contains(kFontFamily)) {
        const QStringList files = QDir(kInterDir).entryList({QStringLiteral("Inter-*.otf")}, QDir::Files);
        for (const QString &file : files)
            QFontDatabase::addApplicationFont(QDir(kInterDir).filePath(file));
    }
    if (!families.contains(kIconFamily))
        QFontDatabase::addApplicationFont(kIconFont);
    // Asks the database again, because the list taken above predates the fonts just added.
    const bool haveInter = QFontDatabase::families().contains(kFontFamily);
    if (haveInter) {
        QFont font(kFontFamily);
        font.setPixelSize(14);
        QGuiApplication::setFont(font);
    }
    return haveInter;
}

ThemeNotifier::ThemeNotifier(SecretStore &secrets, QObject *parent)
    : AsyncProvider([this] { return build(); }, parent), m_secrets(secrets) {}

QCoro::Task<bool> ThemeNotifier::build() {
    const QString key = QStringLiteral("app.theme"); // read() holds a reference to it
    auto reading = m_secrets.read(key);
    const std::optional<QString> value = co_await reading;
    const bool dark = AppTheme::isDarkChoice(value);
    // Reached only when the read succeeds; if it throws, the flag keeps its earlier value until a
    // refresh sets it.
    AppTheme::setDark(dark);
    co_return dark;
}

bool ThemeNotifier::isDarkOrDefault() const {
    const AsyncValue<bool> &current = peek();
    return current.hasData() ? *current.valueOrNull() : true;
}

ThemeNotifier &themeProvider() {
    return AppScope::current().service<ThemeNotifier>(
        [] { return std::make_unique<ThemeNotifier>(secretStore()); });
}

ThemeBridge::ThemeBridge(ThemeNotifier &notifier, QObject *parent)
    : QObject(parent), m_notifier(notifier), m_data(AppTheme::data(true)) {
    // Connected before the build is started, so no change falls in between. The direct refresh()
    // afterwards picks up a value that was already there.
    connect(&m_notifier, &ThemeNotifier::changed, this, &ThemeBridge::refresh);
    m_notifier.ensureBuilt();
    refresh();
}

ThemeBridge *ThemeBridge::create(QQmlEngine *, QJSEngine *engine) {
    auto *bridge = new ThemeBridge(themeProvider());
    // The engine must not delete the bridge as a script-owned object; as a child of the engine it
    // is destroyed with it.
    QJSEngine::setObjectOwnership(bridge, QJSEngine::CppOwnership);
    bridge->setParent(engine);
    return bridge;
}

void ThemeBridge::refresh() {
    // Dark until the key store has answered, and when it failed.
    const ThemeData next = AppTheme::build(m_notifier.isDarkOrDefault());
    // Comparing the flag is enough, because data() derives every colour from it alone. A repeated
    // result thus causes no rebinding in QML.
    const bool changed = next.isDark != m_data.isDark;
    m_data = next;
    if (changed)
        Q_EMIT themeChanged();
}

} // namespace morvet
