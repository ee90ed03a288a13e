#pragma once

#include <QString>

#include <exception>

namespace morvet {

// Why loading a source (or asking its panel for the account) failed, told
// the way a user understands it. Kept as a kind and the error's own redacted
// message, so the words follow the language chosen when they are shown.
struct SourceFailure {
    enum class Kind {
        Timeout,        // the server stayed silent, or did not finish in time
        Unreachable,    // refused, reset, unknown host, TLS, ...
        Redirects,      // the server's redirects went round in a loop
        AccessRefused,  // HTTP 401 / 403, or a panel that refused the account
        NotFound,       // HTTP 404 / 410
        ServerError,    // any other refused status
        NotAPanel,      // a panel reply that is no data: an error object, an HTML page, a word
        BadReply,       // a reply that cannot be read
        FileMissing,    // a local playlist that does not exist
        FileUnreadable, // a local playlist that cannot be opened or read
        NotText,        // a local playlist that is not UTF-8 text
        NotAPlaylist,   // a playlist file or reply that holds no playlist (a text file, a web page)
        NoAccount,      // a panel reply without the account
        DiskFull,       // the library could not be written: no room left on the disk
        ReadOnly,       // the library could not be written: its folder is read-only
        NotSaved,       // the library could not be written for another reason
        // The guide's kinds, said after the words of the tile's guide line
        // ("Programme guide not updated: ...").
        GuideTooLarge,  // a compressed guide that inflates beyond its bound
        NotAGuide,      // a guide reply that is no XMLTV document (a web page)
        BadGuide,       // a guide that cannot be read (not well-formed, damaged)
        Cancelled,      // the request was cancelled, or the source deleted meanwhile: no news
        Other,
    };

    Kind kind = Kind::Other;
    int status = 0; // the HTTP status, where one came
    QString detail; // the error's own message, redacted; never the database's

    // The failure of the exception (call with std::current_exception()).
    static SourceFailure of(const std::exception_ptr &error);

    // One sentence in the current language ("The server cannot be reached.").
    QString reason() const;
    // The reason followed by the detail in brackets, for a notice.
    QString text() const;

    bool operator==(const SourceFailure &) const = default;
};

} // namespace morvet
