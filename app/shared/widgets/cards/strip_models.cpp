/*
 * Turns review and video records into rows for QML views, with the text work for reviews in free
 * functions beside the models. Review bodies are cleaned once, when setReviews takes the list, so
 * a view that reads rows repeatedly runs no patterns; dates, avatar letters, ratings and capitals
 * are worked out on each read in data(). The cleaning is a chain of passes, each fed the previous
 * one's output, and its order decides the result. Both models swap their whole list inside a model
 * reset and signal the count afterwards, if it changed.
 */
#include "shared/widgets/cards/strip_models.h"

#include "core/l10n/locale_format.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>

namespace morvet {

QString avatarLetter(const QString &author) {
    if (author.isEmpty())
        return QStringLiteral("?");
    // A character outside the 16-bit range takes two code units, so both are kept; cutting after
    // the first would leave half a surrogate pair. An emoji at the start therefore gives length 2,
    // "anna" gives 1 and the letter "A".
    const qsizetype length = author.at(0).isHighSurrogate() && author.size() > 1 ? 2 : 1;
    return author.left(length).toUpper();
}

// Cuts an ISO time stamp before its "T": "2021-06-23T15:57:47Z" becomes "2021-06-23". Nothing is
// parsed, so text in another form is cut just the same.
QString reviewDate(const QString &createdAt) { return createdAt.left(10); }

namespace {

// The named references that reviews use; others stay as they are written.
const QHash<QString, QString> &namedReferences() {
    struct Reference {
        const char *name;
        // One UTF-16 unit, so a character above U+FFFF can't be added to this table. A new name
        // must also fit the pattern in decodeReferences: 2 to 8 letters, no digits.
        char16_t character;
    };
    static constexpr Reference table[] = {
        {"amp", u'&'}, {"lt", u'<'}, {"gt", u'>'}, {"quot", u'"'}, {"apos", u'\''}, {"nbsp", 0x00A0},
        {"hellip", 0x2026}, {"mdash", 0x2014}, {"ndash", 0x2013}, {"lsquo", 0x2018}, {"rsquo", 0x2019},
        {"ldquo", 0x201C}, {"rdquo", 0x201D}, {"laquo", 0x00AB}, {"raquo", 0x00BB}, {"bull", 0x2022},
        {"middot", 0x00B7}, {"copy", 0x00A9}, {"reg", 0x00AE}, {"trade", 0x2122}, {"deg", 0x00B0}, {"times", 0x00D7},
        {"eacute", 0x00E9}, {"egrave", 0x00E8}, {"aacute", 0x00E1}, {"agrave", 0x00E0}, {"iacute", 0x00ED},
        {"oacute", 0x00F3}, {"uacute", 0x00FA}, {"ntilde", 0x00F1}, {"ccedil", 0x00E7}, {"auml", 0x00E4},
        {"ouml", 0x00F6}, {"uuml", 0x00FC}, {"szlig", 0x00DF},
    };
    // Built on the first call and shared from then on. Keys are case-sensitive, so "&AMP;" is not
    // found and stays as written.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> out;
        for (const Reference &r : table)
            out.insert(QLatin1String(r.name), QString(QChar(r.character)));
        return out;
    }();
    return names;
}

// Replaces every match of pattern by what replace makes of it.
template <class Replace>
QString replaced(const QString &text, const QRegularExpression &pattern, Replace replace) {
    QString out;
    out.reserve(text.size());
    // The end of the last match. The text from here to the next match is copied unchanged, and
    // what replace returns is never scanned again, so one call decodes "&amp;lt;" to "&lt;" and
    // not on to "<".
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).sliced(at, match.capturedStart() - at);
        out += replace(match);
        at = match.capturedEnd();
    }
    out += QStringView(text).sliced(at);
    return out;
}

QString decodeReferences(const QString &text) {
    static const QRegularExpression reference(QStringLiteral("&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[a-zA-Z]{2,8});"));
    return replaced(text, reference, [](const QRegularExpressionMatch &m) -> QString {
        const QString name = m.captured(1);
        if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            // The prefix is skipped before parsing: "#x27" reads "27" in base 16 and "#39" reads
            // "39" in base 10, both giving 39, the apostrophe. The digit limits in the pattern
            // keep either form well within a uint.
            const uint code = hex ? name.sliced(2).toUInt(&ok, 16) : name.sliced(1).toUInt(&ok, 10);
            // No control characters other than the line break and the tab, no
            // surrogate halves, nothing past the last code point.
            if (!ok || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF) ||
                (code < 0x20 && code != u'\n' && code != u'\t') || code == 0x7F)
                return m.captured(0);
            const char32_t point = char32_t(code);
            // Going through UCS-4 lets code points above U+FFFF become a surrogate pair, which a
            // single QChar couldn't hold.
            return QString::fromUcs4(&point, 1);
        }
        const auto found = namedReferences().constFind(name);
        return found != namedReferences().cend() ? *found : m.captured(0);
    });
}

QString withoutTags(const QString &text) {
    // Scripts, styles and comments go whole.
    static const QRegularExpression hidden(QStringLiteral("<!--.*?-->|<(script|style)\\b[^>]*>.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption |
                                               QRegularExpression::DotMatchesEverythingOption);
    // A tag begins with a letter (or "/" and a letter) right after "<", so
    // "a < b" stays.
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-zA-Z][a-zA-Z0-9]*)\\b[^<>]*>"));
    QString out = text;
    // Must run before the tag pass, which removes only the tags themselves and would leave a
    // script's or style's body standing as review text.
    out.remove(hidden);
    // Each tag becomes the line breaks it stands for, and a tag without a case below, such as "b"
    // or "a", vanishes around its text. Surplus breaks are harmless because plainReviewText folds
    // them: "<ul><li>A</li><li>B</li></ul>" gives "\n\n\n• A\n• B\n\n", which ends as two lines.
    return replaced(out, tag, [](const QRegularExpressionMatch &m) -> QString {
        const QString name = m.captured(2).toLower();
        const bool closing = !m.captured(1).isEmpty();
        if (name == u"br")
            return QStringLiteral("\n");
        if (name == u"li")
            return closing ? QString() : QStringLiteral("\n\u2022 ");
        static const QStringList blocks = {QStringLiteral("p"),  QStringLiteral("div"), QStringLiteral("blockquote"),
                                           QStringLiteral("h1"), QStringLiteral("h2"),  QStringLiteral("h3"),
                                           QStringLiteral("h4"), QStringLiteral("h5"),  QStringLiteral("h6"),
                                           QStringLiteral("ul"), QStringLiteral("ol"),  QStringLiteral("pre"),
                                           QStringLiteral("table"), QStringLiteral("hr")};
        if (blocks.contains(name))
            return QStringLiteral("\n\n");
        if (name == u"tr")
            return QStringLiteral("\n");
        return QString();
    });
}

// Applies the rules one after another over the whole text, so each sees what the earlier ones
// left. With the multiline option "^" and "$" match at every line, while "." still stops at a line
// break, so a pair of emphasis marks must share a line.
QString withoutMarkdown(const QString &text) {
    static const QList<std::pair<QRegularExpression, QString>> rules = [] {
        const auto rx = [](const char *pattern) {
            return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::MultilineOption);
        };
        // Order matters. The rule line comes before list marks, or "* * *" would turn into a
        // bullet; quote marks also come before list marks, so "> - x" becomes "• x". Strong comes
        // before emphasis: "***x***" is first cut to "*x*", then to "x". The look-arounds on "*"
        // and "_" leave marks inside words alone, so "snake_case_name" is unchanged.
        return QList<std::pair<QRegularExpression, QString>>{
            // ![alt](address) and [text](address): the text.
            {rx(R"(!?\[([^\]\n]*)\]\([^)\s]*(?:\s+"[^"\n]*")?\))"), QStringLiteral("\\1")},
            // A rule of three or more -, * or _.
            {rx(R"(^[ \t]*([-*_])(?:[ \t]*\1){2,}[ \t]*$)"), QString()},
            // Headings and quote marks at the start of a line.
            {rx(R"(^[ \t]{0,3}#{1,6}[ \t]+)"), QString()},
            {rx(R"(^[ \t]{0,3}(?:>[ \t]?)+)"), QString()},
            // List marks.
            {rx(R"(^([ \t]*)[-*+][ \t]+)"), QStringLiteral("\\1\u2022 ")},
            // Strong, emphasis, struck and code marks around words.
            {rx(R"((?<![\w*])\*\*(?!\s)(.+?)(?<!\s)\*\*(?![\w*]))"), QStringLiteral("\\1")},
            {rx(R"((?<![\w_])__(?!\s)(.+?)(?<!\s)__(?![\w_]))"), QStringLiteral("\\1")},
            {rx(R"((?<![\w*])\*(?![\s*])(.+?)(?<![\s*])\*(?![\w*]))"), QStringLiteral("\\1")},
            {rx(R"((?<![\w_])_(?![\s_])(.+?)(?<![\s_])_(?![\w_]))"), QStringLiteral("\\1")},
            {rx(R"(~~(?!\s)(.+?)(?<!\s)~~)"), QStringLiteral("\\1")},
            {rx(R"(`([^`\n]+)`)"), QStringLiteral("\\1")},
        };
    }();
    QString out = text;
    for (const auto &[pattern, replacement] : rules)
        out.replace(pattern, replacement);
    return out;
}

} // namespace

QString plainReviewText(const QString &content) {
    QString text = content;
    // Line ends are unified first because the patterns and the split below know only "\n". The
    // pair goes before the lone "\r"; the other way round, each "\r\n" would count as two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text = withoutTags(text);
    text = withoutMarkdown(text);
    // Decoded last so that a reference yields a literal character: "&lt;b&gt;" shows as "<b>"
    // instead of being removed as a tag, and "&#42;" is not taken for an emphasis mark.
    text = decodeReferences(text);
    // Each line without the blanks at its ends; paragraphs one empty line
    // apart.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        qsizetype end = line.size();
        while (end > 0 && line.at(end - 1).isSpace())
            --end;
        line.truncate(end);
    }
    // Keeps a blank line only after a line with text, so leading blanks are dropped and runs
    // shrink to one: "", "One", "", "", "Two" becomes "One", "", "Two". Indentation at the start
    // of a line survives, except on the first, which the final trim strips.
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty() && (kept.isEmpty() || kept.last().isEmpty()))
            continue;
        kept.append(line.trimmed().isEmpty() ? QString() : line);
    }
    while (!kept.isEmpty() && kept.last().isEmpty())
        kept.removeLast();
    return kept.join(QLatin1Char('\n')).trimmed();
}

void ReviewListModel::setReviews(QList<TmdbReview> reviews) {
    const int before = count();
    // The list was taken by value, so the rewriting touches this copy, and it is finished before
    // the reset begins.
    for (TmdbReview &review : reviews)
        review.content = plainReviewText(review.content);
    beginResetModel();
    m_reviews = std::move(reviews);
    endResetModel();
    // Signalled after the reset, so a handler that reads count gets the new value. A new list of
    // equal length resets the rows without this signal.
    if (before != count())
        Q_EMIT countChanged();
}

// The list is flat: a valid parent is itself a row and has no children.
int ReviewListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant ReviewListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const TmdbReview &r = m_reviews.at(index.row());
    switch (role) {
    case AuthorRole:
        return r.author;
    case ContentRole:
        return r.content;
    case RatingRole:
        // Without a rating the text is empty; HasRatingRole tells the two cases apart without
        // looking at the text. The number is formatted on each read, with the format current at
        // that moment.
        return r.rating ? LocaleFormat::current().decimal(*r.rating, 1) : QString();
    case HasRatingRole:
        return r.rating.has_value();
    case DateRole:
        return reviewDate(r.createdAt);
    case AvatarRole:
        return r.avatarUrl.isNull() ? QString(QLatin1String("")) : r.avatarUrl;
    case LetterRole:
        return avatarLetter(r.author);
    default:
        return {};
    }
}

// Delegates reach the roles by these names, so renaming one breaks the QML that uses it, and a new
// role needs an entry here as well as a case in data().
QHash<int, QByteArray> ReviewListModel::roleNames() const {
    return {{AuthorRole, "author"}, {ContentRole, "content"}, {RatingRole, "rating"}, {HasRatingRole, "hasRating"},
            {DateRole, "date"},     {AvatarRole, "avatar"},   {LetterRole, "letter"}};
}

// Stores the records unchanged; the capitals of the type and the thumbnail address are made in
// data().
void VideoListModel::setVideos(QList<TmdbVideo> videos) {
    const int before = count();
    beginResetModel();
    m_videos = std::move(videos);
    endResetModel();
    if (before != count())
        Q_EMIT countChanged();
}

int VideoListModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : count(); }

QVariant VideoListModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= count())
        return {};
    const TmdbVideo &v = m_videos.at(index.row());
    switch (role) {
    case KeyRole:
        return v.key;
    case NameRole:
        return v.name;
    case TypeRole:
        return v.type.toUpper();
    case ThumbnailRole:
        return v.thumbnailUrl();
    default:
        return {};
    }
}

QHash<int, QByteArray> VideoListModel::roleNames() const {
    return {{KeyRole, "key"}, {NameRole, "name"}, {TypeRole, "type"}, {ThumbnailRole, "thumbnail"}};
}

} // namespace morvet
