#pragma once

#include <QtGlobal>

#include <string>
#include <vector>

namespace morvet {

// What an XML reader reports, in document order. Texts are UTF-8 with
// references resolved and line ends normalised; names and attribute values
// are terminated with a NUL.
class XmlEvents {
public:
    virtual ~XmlEvents() = default;
    // attributes: name, value, name, value, ..., nullptr.
    virtual void startElement(const char *name, const char *const *attributes) = 0;
    virtual void endElement() = 0;
    // Whether text is wanted at this point (when not, it is only checked).
    virtual bool wantsText() const = 0;
    virtual void characters(const char *text, qsizetype size) = 0;
};

// A fast reader for the plain UTF-8 XML that guides are written in: an
// optional XML declaration (version 1.0, UTF-8), a DOCTYPE without an
// internal subset, elements and attributes with ASCII names, text, CDATA
// sections, comments, processing instructions, character references and
// the five predefined entities. It checks everything it reads for
// well-formedness. Anything else, and any error, makes it decline: the
// caller then reads the document with a complete XML parser, which gives
// the result or the error. So a document that the scanner reads to its end
// is well-formed, and its events are the ones a complete parser reports.
class XmlScanner {
public:
    enum class Status {
        Done,     // the whole document was read
        NeedMore, // give the unconsumed rest again with more bytes behind it
        Declined,
    };

    explicit XmlScanner(XmlEvents &events) : m_events(events) {}

    // Reads the complete constructs at the start of [data, data + size);
    // consumed tells how many bytes were read. The first call starts at the
    // beginning of the document; last says that the document ends with
    // these bytes.
    Status scan(const char *data, qsizetype size, bool last, qsizetype &consumed);

private:
    enum class Step { Ok, Incomplete, Bad };
    enum class Where { Start, Prolog, Content, Epilog };

    Step declaration(const char *&p);
    Step misc(const char *&p);
    Step doctype(const char *&p);
    Step comment(const char *&p);
    Step processingInstruction(const char *&p);
    Step cdata(const char *&p);
    Step text(const char *&p);
    Step startTag(const char *&p);
    Step endTag(const char *&p);
    Step name(const char *&p, std::string *out);
    Step reference(const char *&p, std::string *out);
    Step attributeValue(const char *&p, std::string &out);
    Step quoted(const char *&p, std::string *out);
    Step skipSpace(const char *&p, bool *skipped = nullptr);
    Step literal(const char *p, const char *text) const;
    Step checkChar(const char *&p) const;

    // The bytes still to read from p on, at least n of them: Ok, or
    // Incomplete when more may follow, or Bad when the document ends.
    Step need(const char *p, qsizetype n) const {
        if (m_end - p >= n)
            return Step::Ok;
        return m_last ? Step::Bad : Step::Incomplete;
    }

    XmlEvents &m_events;
    const char *m_end = nullptr;
    bool m_last = false;
    Where m_where = Where::Start;
    bool m_doctypeSeen = false;
    std::string m_open;                 // names of the open elements, each ended by a NUL
    std::vector<size_t> m_openStarts;   // where each one starts in m_open
    std::string m_tag;                  // the start tag being read: name, attributes
    std::vector<size_t> m_tagOffsets;   // offsets of the NUL-terminated parts of m_tag
    std::vector<const char *> m_tagParts;
    std::string m_text;
};

} // namespace morvet
