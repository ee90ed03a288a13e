/*
 * Turns the add-source form into a stored source and tells the page how that went. save() builds a
 * source from the selected tab and hands it to a detached coroutine, which ends in saved() or in
 * fail(). m_saving and m_saved both bar another save(); only fail() lifts m_saving, so a page that
 * has saved stays closed to new attempts. An error is held either as a translation key or as plain
 * text, and error() looks at the key first, so code that sets one also clears or overwrites the
 * other.
 */
#include "features/sources/add_source_view_model.h"

#include "core/config/app_config.h"
#include "core/l10n/locale_notifier.h"
#include "core/platform/file_dialogs.h"
#include "core/state/app_scope.h"
#include "core/state/clock.h"
#include "core/state/scheduler.h"
#include "core/utils/log.h"
#include "core/utils/redact.h"
#include "features/sources/source_providers.h"
#include "shared/widgets/notices/error_reporter.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace morvet {

namespace {

const Clock &clock() { return appClock(); }

void logFailure(const QString &error) {
    log::raw(QLatin1Char('[') + AppConfig::instance().appName + QStringLiteral("] addSource error: ") + error +
             QLatin1Char('\n'));
}

} // namespace

// The road of one save: stores the source through the notifier, tells the
// page once the source is stored, and reports a failure to store it. It
// outlives the page, which closes before the source's first load ends.
class AddSourceSave {
public:
    // Both parameters are taken by value, so the coroutine's own frame keeps them across the
    // co_await. The QPointer turns null when the page is destroyed, hence the test before each
    // use.
    static QCoro::Task<> run(QPointer<AddSourceViewModel> page, IptvSourcePtr source) {
        SourcesNotifier &sources = sourcesProvider();
        const QString id = source->id();
        // The loads may list the id as being added before addSource() completes. Whichever is seen
        // first emits saved(), and m_saved keeps the other from emitting it again. With the page
        // as context object, its destruction also drops this connection.
        const QMetaObject::Connection stored =
            QObject::connect(&sources.loads(), &SourceLoads::changed, page.data(), [page, id, &sources] {
                if (page && !page->m_saved && sources.loads().isAdding(id)) {
                    page->m_saved = true;
                    Q_EMIT page->saved();
                }
            });
        try {
            auto adding = sources.addSource(source);
            co_await adding;
            if (page && !page->m_saved) { // stored, whatever the list showed meanwhile
                page->m_saved = true;
                Q_EMIT page->saved();
            }
        } catch (...) {
            const QString error = currentExceptionText();
            logFailure(error);
            // A library that cannot be written says so in the user's words,
            // never in the database's.
            const SourceFailure failure = SourceFailure::of(std::current_exception());
            // These three kinds are shown by their reason; any other failure shows the exception's
            // own text, which fail() redacts first.
            const bool notSaved = failure.kind == SourceFailure::Kind::DiskFull ||
                                  failure.kind == SourceFailure::Kind::ReadOnly ||
                                  failure.kind == SourceFailure::Kind::NotSaved;
            if (page)
                page->fail(QString(), notSaved ? failure.reason() : error);
        }
        // Reached after success and failure alike, since the catch above lets nothing through.
        QObject::disconnect(stored);
    }
};

AddSourceViewModel::AddSourceViewModel(QObject *parent) : QObject(parent) {
    connect(&localeProvider(), &LocaleNotifier::changed, this, [this] {
        // Only a key can be translated again; a plain text stays as it came.
        if (!m_errorKey.isEmpty())
            Q_EMIT errorChanged();
    });
}

void AddSourceViewModel::setTab(int tab) {
    // Out-of-range numbers are pulled to the nearest tab before the cast: -1 becomes 0 and 7
    // becomes 2.
    const auto next = static_cast<SourceFormTab>(std::clamp(tab, 0, 2));
    if (next == m_tab)
        return;
    m_tab = next;
    Q_EMIT tabChanged();
    if (!m_saving && (!m_errorKey.isEmpty() || !m_errorText.isEmpty())) {
        // The error line spoke of the other tab's fields.
        m_errorKey.clear();
        m_errorText.clear();
        Q_EMIT errorChanged();
    }
}

QString AddSourceViewModel::error() const { return m_errorKey.isEmpty() ? m_errorText : morvet::tr(m_errorKey); }

SourceForm AddSourceViewModel::form() const {
    return {m_xtreamName, m_xtreamServer, m_xtreamUsername, m_xtreamPassword, m_m3uName,
            m_m3uAddress, m_m3uGuide,     m_directName,     m_directUrl};
}

void AddSourceViewModel::save() {
    if (m_saving || m_saved)
        return;
    // Set before the form is checked, because both kinds of failure go through fail(), which
    // resets it.
    setSaving(true);
    m_errorKey.clear();
    m_errorText.clear();
    Q_EMIT errorChanged();
    const SourceFormResult result = sourceFromForm(form(), m_tab, IptvSource::newId(), clock().nowLocal());
    if (!result.source) {
        logFailure(morvet::tr(result.errorKey));
        fail(result.errorKey, QString());
        return;
    }
    runDetached(AddSourceSave::run(QPointer<AddSourceViewModel>(this), result.source));
}

bool AddSourceViewModel::canOpenFileDialog() {
    QQmlEngine *engine = qmlEngine(this);
    // A check that was set decides alone. Without one, an object that no QML engine made has no
    // engine to ask and counts as unavailable.
    const bool available = m_fileDialogCheck ? m_fileDialogCheck() : engine && fileDialogAvailable(*engine);
    if (!available) {
        m_errorKey = QString::fromLatin1(trKey("sources.fileDialogUnavailable"));
        m_errorText.clear();
        Q_EMIT errorChanged();
    }
    return available;
}

QUrl AddSourceViewModel::fileDialogFolder() const {
    const QFileInfo typed(m_m3uAddress.trimmed());
    // Only the folder has to exist, not the file: "/media/tv/list.m3u" opens "/media/tv" even
    // while the list is missing. A relative path or a web address is not absolute and falls
    // through to the home folder.
    if (!m_m3uAddress.trimmed().isEmpty() && typed.isAbsolute() && typed.dir().exists())
        return QUrl::fromLocalFile(typed.isDir() ? typed.absoluteFilePath() : typed.absolutePath());
    return QUrl::fromLocalFile(QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
}

void AddSourceViewModel::choosePlaylistFile(const QUrl &file) {
    // An empty or remote URL leaves the field as it was.
    if (!file.isLocalFile())
        return;
    m_m3uAddress = file.toLocalFile();
    Q_EMIT formChanged();
}

void AddSourceViewModel::setSaving(bool saving) {
    if (saving == m_saving)
        return;
    m_saving = saving;
    Q_EMIT savingChanged();
}

void AddSourceViewModel::fail(const QString &errorKey, const QString &errorText) {
    m_errorKey = errorKey;
    m_errorText = redact(errorText);
    Q_EMIT errorChanged();
    // Comes last, so the error is already in place when the page hears that saving has ended.
    setSaving(false);
}

} // namespace morvet
