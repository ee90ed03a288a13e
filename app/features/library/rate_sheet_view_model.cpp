/*
 * Holds what the user enters in the rate sheet and writes it to the ratings store. The stored
 * rating is copied in once per content identifier, as soon as both the identifier and the ratings
 * are there, in whichever order they come. Saving and removing share one coroutine, run(), which
 * keeps the busy flag and the failure text and closes the sheet only on success.
 */
#include "features/library/rate_sheet_view_model.h"

#include "core/l10n/locale_format.h"
#include "core/l10n/locale_notifier.h"
#include "core/utils/detached.h"
#include "core/utils/log.h"
#include "features/library/library_providers.h"
#include "features/library/star_row.h"
#include "shared/widgets/notices/save_notice.h"

#include <QPointer>

namespace morvet {

RateSheetViewModel::RateSheetViewModel(QObject *parent) : QObject(parent) {
    // Serves the case where the identifier is set before the ratings have been read.
    connect(&userRatingsProvider(), &ProviderBase::changed, this, &RateSheetViewModel::takeStoredRating);
}

RateSheetViewModel::~RateSheetViewModel() = default;

void RateSheetViewModel::setContentId(const QString &id) {
    if (id == m_contentId)
        return;
    m_contentId = id;
    // Another item: its stored rating may be taken again, at once if the ratings are read.
    m_taken = false;
    Q_EMIT inputChanged();
    takeStoredRating();
}

// Only save() and remove() use the source; the stored rating is found by content alone.
void RateSheetViewModel::setSourceId(const QString &id) {
    if (id == m_sourceId)
        return;
    m_sourceId = id;
    Q_EMIT inputChanged();
}

// The sheet starts from the stored rating once the ratings are read; later
// changes of the store leave what the user is editing alone.
void RateSheetViewModel::takeStoredRating() {
    if (m_taken || m_contentId.isEmpty())
        return;
    const QHash<QString, RatingEntry> *ratings = userRatingsProvider().state().valueOrNull();
    if (!ratings)
        return;
    // Set only after the ratings were there, so an early call is tried again, and before the
    // signals, so a handler that leads back here changes nothing.
    m_taken = true;
    const auto found = ratings->constFind(m_contentId);
    m_hasRating = found != ratings->cend();
    m_score = m_hasRating ? found->score : 0;
    setComment(m_hasRating ? found->comment.value_or(QString()) : QString());
    Q_EMIT scoreChanged();
    Q_EMIT stateChanged();
}

QList<int> RateSheetViewModel::stars() const {
    QList<int> states;
    for (int star = 1; star <= 10; ++star)
        states.append(int(starStateOf(m_score, star)));
    return states;
}

QString RateSheetViewModel::scoreValue() const {
    // A score of 0 stands for no rating, and gives no text.
    return m_score >= 1 ? LocaleFormat::current().decimal(m_score, 1) : QString();
}

void RateSheetViewModel::setComment(const QString &text) {
    // Cut before comparing, so the comment held never exceeds the limit, whether typed or taken
    // from the store.
    const QString cut = text.left(kMaxComment);
    if (cut == m_comment)
        return;
    m_comment = cut;
    Q_EMIT commentChanged();
}

void RateSheetViewModel::tapStar(int star) {
    if (star < 1 || star > 10)
        return;
    // The new score depends on the present one as well as on the star tapped.
    m_score = scoreAfterTap(m_score, star);
    Q_EMIT scoreChanged();
    Q_EMIT stateChanged();
}

void RateSheetViewModel::save() {
    if (!canSave())
        return;
    runDetached(run(userRatingsProvider().rate(
        {.comment = m_comment, .contentId = m_contentId, .sourceId = m_sourceId, .score = m_score})));
}

void RateSheetViewModel::remove() {
    if (!canRemove())
        return;
    runDetached(run(userRatingsProvider().remove(m_contentId, m_sourceId)));
}

QCoro::Task<> RateSheetViewModel::run(QCoro::Task<> work) {
    // The sheet may be destroyed while the write is awaited, so its members must not be touched
    // after the wait until this pointer is checked.
    QPointer<RateSheetViewModel> self(this);
    m_busy = true;
    m_failure.clear();
    Q_EMIT stateChanged();
    QString failure;
    try {
        co_await work;
    } catch (...) {
        // The reason in the user's words; the store's own text is logged.
        log::app(QStringLiteral("rating save failed: ") + currentExceptionText());
        // Has to be called inside the handler, where there is a current exception. The text goes
        // to a local because the sheet may be gone.
        failure = saveFailureReasonText(std::current_exception());
    }
    if (!self)
        co_return;
    m_busy = false;
    // A null text means that nothing was thrown.
    if (failure.isNull()) {
        Q_EMIT stateChanged();
        Q_EMIT closed();
        co_return;
    }
    // Qualified because inside a QObject class a plain tr would find QObject::tr. The sheet stays
    // open with the score and comment as entered.
    m_failure = morvet::tr(QStringLiteral("rating.saveFailed"), {{QStringLiteral("error"), failure}});
    Q_EMIT stateChanged();
}

} // namespace morvet
