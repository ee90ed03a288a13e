/*
 * Turns a caught exception into a SourceFailure, and that into the sentence the user reads. of()
 * rethrows the exception to learn its type, picks a kind, copies a message where one may be shown
 * and redacts it at the end; fromHttp does the finer sorting for HTTP errors. No translated words
 * are stored: reason() looks them up from kind and status at each call, and text() adds the
 * detail.
 */
#include "features/sources/source_failure.h"

#include "core/db/save_failure.h"
#include "core/db/sqlite_connection.h"
#include "core/l10n/locale_notifier.h"
#include "core/network/http_client.h"
#include "core/utils/app_error.h"
#include "core/utils/redact.h"
#include "features/sources/m3u_playlist_loader.h"
#include "features/sources/source_repository.h"
#include "features/sources/xtream_api.h"

namespace morvet {

namespace {

// Leaves detail empty for of() to fill, and passes a status on only for BadStatus and BadBody.
SourceFailure fromHttp(const HttpError &e) {
    using K = SourceFailure::Kind;
    switch (e.kind()) {
    case HttpError::Kind::ConnectTimeout:
    case HttpError::Kind::SendTimeout:
    case HttpError::Kind::ReceiveTimeout:
    case HttpError::Kind::Deadline:
        return {K::Timeout, 0, {}};
    case HttpError::Kind::Connection:
        return {K::Unreachable, 0, {}};
    case HttpError::Kind::TooManyRedirects:
        return {K::Redirects, 0, {}};
    case HttpError::Kind::BadStatus: {
        const int status = e.statusCode();
        // The status is kept in each case because equality compares it too: a 401 followed by a
        // 403 is a different failure, though both have the same reason text.
        if (status == 401 || status == 403)
            return {K::AccessRefused, status, {}};
        if (status == 404 || status == 410)
            return {K::NotFound, status, {}};
        return {K::ServerError, status, {}};
    }
    case HttpError::Kind::BadBody:
        return {K::BadReply, e.statusCode(), {}};
    case HttpError::Kind::Cancelled:
        return {K::Cancelled, 0, {}};
    }
    return {K::Other, 0, {}};
}

} // namespace

SourceFailure SourceFailure::of(const std::exception_ptr &error) {
    SourceFailure failure;
    // Handlers are tried from top to bottom, so one for a more specific type belongs above
    // AppError and std::exception, which would take it first if it derives from them.
    try {
        // Rethrowing a null exception_ptr is undefined behaviour; without an exception the result
        // stays Other with an empty detail.
        if (error)
            std::rethrow_exception(error);
    } catch (const HttpError &e) {
        // Replaces the whole value, so detail has to be set after it.
        failure = fromHttp(e);
        failure.detail = e.message();
    } catch (const PanelReplyError &e) {
        // A refused account says all there is to say: the reply it came in
        // (which request, which keys) is no news to the user.
        const bool refused = e.reason() == PanelReplyError::Reason::AccessRefused;
        failure.kind = refused ? Kind::AccessRefused : Kind::NotAPanel;
        if (!refused)
            failure.detail = e.message();
    } catch (const PanelFormatError &e) {
        failure.kind = Kind::BadReply;
        failure.detail = e.message();
    } catch (const PlaylistError &e) {
        switch (e.reason()) {
        case PlaylistError::Reason::Missing:
            failure.kind = Kind::FileMissing;
            break;
        case PlaylistError::Reason::NotText:
            failure.kind = Kind::NotText;
            break;
        case PlaylistError::Reason::Unreadable:
            failure.kind = Kind::FileUnreadable;
            break;
        case PlaylistError::Reason::NotAPlaylist:
            failure.kind = Kind::NotAPlaylist;
            break;
        }
        failure.detail = e.message();
    } catch (const SourceGoneError &) {
        // A write for a source deleted meanwhile (a guide fetch that ended
        // after the delete): as a cancelled request, no news of the source.
        failure.kind = Kind::Cancelled;
    } catch (const DatabaseError &) {
        // The reason in the user's words; SQLite's own text is for the log.
        switch (saveFailureReason(error)) {
        // No branch here sets detail, so text() shows the bare reason for a database error.
        case SaveFailureReason::DiskFull:
            failure.kind = Kind::DiskFull;
            break;
        case SaveFailureReason::ReadOnly:
            failure.kind = Kind::ReadOnly;
            break;
        case SaveFailureReason::Other:
            failure.kind = Kind::NotSaved;
            break;
        }
    } catch (const AppError &e) {
        // The kind stays Other: the user gets the general sentence with this message in brackets.
        failure.detail = e.message();
    } catch (const std::exception &e) {
        failure.detail = QString::fromUtf8(e.what());
    } catch (...) {
    }
    // Stands after all the handlers, so a message goes through redact() whichever of them took it.
    failure.detail = redact(failure.detail);
    return failure;
}

QString SourceFailure::reason() const {
    // The local hides the member of the same name, hence this->status. Just NotFound and
    // ServerError pass it to tr().
    const TrParams status = {{QStringLiteral("status"), QString::number(this->status)}};
    switch (kind) {
    case Kind::Timeout:
        return tr(QStringLiteral("sources.failure.timeout"));
    case Kind::Unreachable:
        return tr(QStringLiteral("sources.failure.unreachable"));
    case Kind::Redirects:
        return tr(QStringLiteral("sources.failure.redirects"));
    case Kind::AccessRefused:
        return tr(QStringLiteral("sources.failure.refused"));
    case Kind::NotFound:
        return tr(QStringLiteral("sources.failure.notFound"), status);
    case Kind::ServerError:
        return tr(QStringLiteral("sources.failure.serverError"), status);
    case Kind::NotAPanel:
        return tr(QStringLiteral("sources.failure.notAPanel"));
    case Kind::BadReply:
        return tr(QStringLiteral("sources.failure.badReply"));
    case Kind::FileMissing:
        return tr(QStringLiteral("sources.failure.fileMissing"));
    case Kind::FileUnreadable:
        return tr(QStringLiteral("sources.failure.fileUnreadable"));
    case Kind::NotText:
        return tr(QStringLiteral("sources.failure.notText"));
    case Kind::NotAPlaylist:
        return tr(QStringLiteral("sources.failure.notAPlaylist"));
    case Kind::NoAccount:
        return tr(QStringLiteral("sources.failure.noAccount"));
    case Kind::DiskFull:
        return tr(QStringLiteral("sources.failure.diskFull"));
    case Kind::ReadOnly:
        return tr(QStringLiteral("sources.failure.readOnly"));
    case Kind::NotSaved:
        return tr(QStringLiteral("sources.failure.notSaved"));
    case Kind::GuideTooLarge:
        return tr(QStringLiteral("sources.failure.guideTooLarge"));
    case Kind::NotAGuide:
        return tr(QStringLiteral("sources.failure.notAGuide"));
    case Kind::BadGuide:
        return tr(QStringLiteral("sources.failure.badGuide"));
    case Kind::Cancelled:
        return tr(QStringLiteral("sources.failure.cancelled"));
    case Kind::Other:
        // Leaves the switch for the general sentence below, which a value outside the enum would
        // get as well.
        break;
    }
    return tr(QStringLiteral("sources.failure.other"));
}

QString SourceFailure::text() const {
    // With the detail "bad header" the result ends in " (bad header)"; an empty detail gives no
    // brackets.
    return detail.isEmpty() ? reason() : reason() + QStringLiteral(" (") + detail + QLatin1Char(')');
}

} // namespace morvet
