#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoroTask>

namespace morvet {

// The rate sheet of one item: ten stars over a score of 0 to 10 in half
// steps, a comment of at most kMaxComment characters, saving and (for an
// item rated already) removing through userRatingsProvider(). It starts
// from the stored rating of the item. While a store call runs both buttons
// are off; when it succeeds the sheet closes (closed()); when it fails the
// sheet says why and both buttons are on again, so it can be tried again.
class RateSheetViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString contentId READ contentId WRITE setContentId NOTIFY inputChanged)
    Q_PROPERTY(QString sourceId READ sourceId WRITE setSourceId NOTIFY inputChanged)
    Q_PROPERTY(double score READ score NOTIFY scoreChanged)
    Q_PROPERTY(QList<int> stars READ stars NOTIFY scoreChanged)
    Q_PROPERTY(QString scoreValue READ scoreValue NOTIFY scoreChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY stateChanged)
    Q_PROPERTY(bool canRemove READ canRemove NOTIFY stateChanged)
    Q_PROPERTY(bool hasRating READ hasRating NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(QString failure READ failure NOTIFY stateChanged)
    Q_PROPERTY(QString comment READ comment WRITE setComment NOTIFY commentChanged)
    Q_PROPERTY(int maxComment READ maxComment CONSTANT)
public:
    static constexpr int kMaxComment = 800;

    explicit RateSheetViewModel(QObject *parent = nullptr);
    ~RateSheetViewModel() override;

    QString contentId() const { return m_contentId; }
    void setContentId(const QString &id);
    QString sourceId() const { return m_sourceId; }
    void setSourceId(const QString &id);

    double score() const { return m_score; }
    // StarState of each star, left to right.
    QList<int> stars() const;
    // The score with one decimal ("7.5", "10.0") when it is 1 or more, else
    // empty (no score yet).
    QString scoreValue() const;
    bool canSave() const { return !m_busy && m_score >= 1; }
    bool canRemove() const { return !m_busy && m_hasRating; }
    bool hasRating() const { return m_hasRating; }
    bool busy() const { return m_busy; }
    // Why the last save or removal failed (redacted), empty otherwise.
    QString failure() const { return m_failure; }
    QString comment() const { return m_comment; }
    // Longer text is cut at kMaxComment characters.
    void setComment(const QString &text);
    int maxComment() const { return kMaxComment; }

    Q_INVOKABLE void tapStar(int star);
    Q_INVOKABLE void save();
    Q_INVOKABLE void remove();

Q_SIGNALS:
    void inputChanged();
    void scoreChanged();
    void stateChanged();
    void commentChanged();
    // The store call has succeeded: the sheet goes.
    void closed();

private:
    void takeStoredRating();
    QCoro::Task<> run(QCoro::Task<> work);

    QString m_contentId;
    QString m_sourceId;
    double m_score = 0;
    QString m_comment;
    bool m_hasRating = false;
    bool m_taken = false; // the stored rating has been read into the sheet
    bool m_busy = false;
    QString m_failure;
};

} // namespace morvet
