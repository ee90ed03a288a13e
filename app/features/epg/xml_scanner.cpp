/*
 * Reads a strict subset of XML 1.0 in UTF-8, chunk by chunk, and reports elements and character
 * data to m_events. scan() takes one token at a time, and m_where decides which tokens may come
 * next. A token method works on a copy of the position and moves the caller's only once the whole
 * token is accepted, so a token cut off by the chunk's end is scanned again from its first byte.
 * Whatever lies outside the subset makes the scan decline; events sent for earlier tokens are not
 * taken back.
 */
#include "features/epg/xml_scanner.h"

#include <QByteArrayAlgorithms>

#include <array>
#include <cstring>

namespace morvet {

namespace {

// What a byte means inside text, attribute values, comments, processing
// instructions and CDATA sections. Plain bytes are taken as they are.
enum Class : unsigned char { Plain, Lt, Amp, Cr, Space, Quote, Bracket, Dash, Question, High, Bad };

// The same byte differs in meaning by place: "]" may open the end of a CDATA section, but is plain
// in a comment.
enum class Context { Text, Attribute, Comment, Instruction, Cdata };

// Bytes of 0x80 and up need a UTF-8 check and control characters are refused; the context then
// marks its own special bytes on top. A line feed, for example, is Plain in text but Space in an
// attribute value. A carriage return stays Plain in comments and instructions, whose content is
// not reported.
constexpr std::array<unsigned char, 256> classes(Context context) {
    std::array<unsigned char, 256> table{};
    for (int c = 0; c < 256; ++c) {
        unsigned char k = Plain;
        if (c >= 0x80)
            k = High;
        else if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            k = Bad;
        table[size_t(c)] = k;
    }
    switch (context) {
    case Context::Text:
        table['<'] = Lt;
        table['&'] = Amp;
        table['\r'] = Cr;
        table[']'] = Bracket;
        break;
    case Context::Attribute:
        table['<'] = Lt;
        table['&'] = Amp;
        table['\r'] = Cr;
        table['\t'] = table['\n'] = Space;
        table['"'] = table['\''] = Quote;
        break;
    case Context::Comment:
        table['-'] = Dash;
        break;
    case Context::Instruction:
        table['?'] = Question;
        break;
    case Context::Cdata:
        table['\r'] = Cr;
        table[']'] = Bracket;
        break;
    }
    return table;
}

// Built at compile time, so the scanning loops pass over plain runs with one lookup a byte.
constexpr auto kText = classes(Context::Text);
constexpr auto kAttribute = classes(Context::Attribute);
constexpr auto kComment = classes(Context::Comment);
constexpr auto kInstruction = classes(Context::Instruction);
constexpr auto kCdata = classes(Context::Cdata);

// char may be signed: without the cast a byte such as 0xC3 would be a negative table index.
unsigned char byte(const char *p) { return static_cast<unsigned char>(*p); }

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Setting bit 0x20 folds "A" (0x41) to "a" (0x61) and brings no other byte into the letter range;
// "_" and ":" are compared unfolded. Bytes of 0x80 and up fail.
bool isNameStart(unsigned char c) {
    const unsigned char lower = c | 0x20;
    return (lower >= 'a' && lower <= 'z') || c == '_' || c == ':';
}

bool isNameChar(unsigned char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The characters XML 1.0 allows. This matters for numeric references, which could otherwise name a
// zero, a surrogate or U+FFFE.
bool isXmlChar(char32_t v) {
    return v == 0x9 || v == 0xA || v == 0xD || (v >= 0x20 && v <= 0xD7FF) || (v >= 0xE000 && v <= 0xFFFD) ||
           (v >= 0x10000 && v <= 0x10FFFF);
}

// The length of the UTF-8 sequence of one XML character at p (a byte of
// 0x80 or more), 0 when the bytes are not one, -1 when they are cut short.
int utf8Char(const char *p, qsizetype available) {
    const unsigned c = byte(p);
    int n = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF;
    if (c < 0xC2) {
        return 0; // a continuation byte or an overlong form
    } else if (c < 0xE0) {
        n = 2;
    } else if (c < 0xF0) {
        n = 3;
        if (c == 0xE0)
            low = 0xA0; // overlong
        else if (c == 0xED)
            high = 0x9F; // surrogates
    } else if (c < 0xF5) {
        n = 4;
        if (c == 0xF0)
            low = 0x90; // overlong
        else if (c == 0xF4)
            high = 0x8F; // beyond U+10FFFF
    } else {
        return 0;
    }
    // The narrowed range holds for the second byte alone. E0 9F BF would be U+07FF in three bytes:
    // 9F is below A0, so it is refused. Bytes are judged before the missing ones are noticed, so a
    // wrong sequence is not mistaken for a short one.
    for (int i = 1; i < n; ++i) {
        if (i >= available)
            return -1;
        const unsigned b = byte(p + i);
        if (b < (i == 1 ? low : 0x80) || b > (i == 1 ? high : 0xBF))
            return 0;
    }
    if (n == 3 && c == 0xEF && byte(p + 1) == 0xBF && byte(p + 2) >= 0xBE)
        return 0; // U+FFFE and U+FFFF are not characters
    return n;
}

// U+20AC takes the three-byte branch: 2 gives E2, the middle six bits give 82 and the last six AC.
// The value must already be a valid character, as nothing is checked here.
void appendUtf8(std::string &out, char32_t v) {
    if (v < 0x80) {
        out.push_back(char(v));
    } else if (v < 0x800) {
        out.push_back(char(0xC0 | (v >> 6)));
        out.push_back(char(0x80 | (v & 0x3F)));
    } else if (v < 0x10000) {
        out.push_back(char(0xE0 | (v >> 12)));
        out.push_back(char(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(char(0x80 | (v & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (v >> 18)));
        out.push_back(char(0x80 | ((v >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((v >> 6) & 0x3F)));
        out.push_back(char(0x80 | (v & 0x3F)));
    }
}

// The text between begin and end with line ends normalised (CR LF and a
// lone CR become LF) and, with References, references resolved.
template <bool References, class Resolve>
void decodeInto(std::string &out, const char *begin, const char *end, Resolve &&resolve) {
    // The buffer is reused from one text to the next; clearing it usually keeps its memory.
    out.clear();
    const char *p = begin;
    while (p < end) {
        const char *run = p;
        // Ordinary bytes are copied a run at a time, up to the next one that needs a change.
        while (p < end && *p != '\r' && (!References || *p != '&'))
            ++p;
        out.append(run, size_t(p - run));
        if (p == end)
            break;
        if (*p == '\r') {
            out.push_back('\n');
            ++p;
            // A CR LF pair leaves one line feed: a CR LF b CR c becomes a LF b LF c.
            if (p < end && *p == '\n')
                ++p;
        } else {
            // resolve has to move p past the reference, or the loop would stand still.
            resolve(p);
        }
    }
}

} // namespace

// consumed tells how many bytes are done with. After NeedMore the rest must come again, at the
// head of the next call and with more behind it; last says that nothing follows.
XmlScanner::Status XmlScanner::scan(const char *data, qsizetype size, bool last, qsizetype &consumed) {
    m_end = data + size;
    m_last = last;
    const char *p = data;
    for (;;) {
        // The start of the token, where consumed goes back to when the token is not completed.
        const char *token = p;
        Step step = Step::Bad;
        switch (m_where) {
        case Where::Start:
            step = declaration(p);
            break;
        case Where::Prolog:
        case Where::Epilog:
            // Input may end cleanly between tokens here. On the last call that is a finished
            // document after the root element, but a declined one before it, so an empty document
            // is declined.
            if (p == m_end) {
                consumed = p - data;
                if (!last)
                    return Status::NeedMore;
                return m_where == Where::Epilog ? Status::Done : Status::Declined;
            }
            step = misc(p);
            break;
        case Where::Content:
            if (p == m_end) {
                // Input that ends inside the root element is not a finished document, so this does
                // not lead to Done.
                step = need(p, 1);
            } else if (*p != '<') {
                step = text(p);
            } else if ((step = need(p, 3)) == Step::Ok) {
                // Three bytes are enough to tell the kinds apart, and no markup is shorter: "<a>"
                // has three.
                switch (p[1]) {
                case '/':
                    step = endTag(p);
                    break;
                case '?':
                    step = processingInstruction(p);
                    break;
                case '!':
                    // "<!-" can only start a comment and "<![" a CDATA section; each method checks
                    // the rest of its opening. Anything else, such as a DOCTYPE inside the root,
                    // is refused.
                    step = p[2] == '-' ? comment(p) : p[2] == '[' ? cdata(p) : Step::Bad;
                    break;
                default:
                    step = startTag(p);
                    break;
                }
            }
            break;
        }
        if (step != Step::Ok) {
            consumed = token - data;
            return step == Step::Incomplete ? Status::NeedMore : Status::Declined;
        }
    }
}

// A byte-order mark and the XML declaration, when there are.
XmlScanner::Step XmlScanner::declaration(const char *&p) {
    // A mark and the opening of a declaration take nine bytes together, so with sixteen both tests
    // below are settled. A shorter document is judged on the last call.
    if (m_end - p < 16 && !m_last)
        return Step::Incomplete;
    // If the declaration turns out to be cut short, scan() goes back to before the mark, and it is
    // recognised again.
    if (m_end - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0)
        p += 3;
    // The sixth byte matters: "<?xml-stylesheet" also starts with "<?xml" but is an ordinary
    // instruction, left to misc().
    if (m_end - p < 6 || std::memcmp(p, "<?xml", 5) != 0 || !isSpace(p[5])) {
        m_where = Where::Prolog;
        return Step::Ok;
    }
    const char *q = p + 5;
    int next = 0; // version, then encoding, then standalone
    for (;;) {
        bool spaced = false;
        Step step = skipSpace(q, &spaced);
        if (step == Step::Ok)
            step = need(q, 2);
        if (step != Step::Ok)
            return step;
        if (q[0] == '?' && q[1] == '>') {
            // A declaration without a version is not accepted.
            if (next == 0)
                return Step::Bad;
            p = q + 2;
            m_where = Where::Prolog;
            return Step::Ok;
        }
        if (!spaced)
            return Step::Bad;
        std::string key;
        std::string value;
        if ((step = name(q, &key)) != Step::Ok || (step = skipSpace(q)) != Step::Ok)
            return step;
        if (*q != '=')
            return Step::Bad;
        ++q;
        if ((step = skipSpace(q)) != Step::Ok || (step = quoted(q, &value)) != Step::Ok)
            return step;
        // next enforces the order. After version (1), standalone may follow directly and sets 3,
        // after which encoding no longer matches. The length is checked before qstrnicmp, so
        // "utf-8" passes while a longer name starting the same way does not.
        if (next == 0 && key == "version" && value == "1.0")
            next = 1;
        else if (next == 1 && key == "encoding" && value.size() == 5 && qstrnicmp(value.data(), "UTF-8", 5) == 0)
            next = 2;
        else if (next >= 1 && next <= 2 && key == "standalone" && (value == "yes" || value == "no"))
            next = 3;
        else
            return Step::Bad; // another version or encoding, or not a declaration
    }
}

// White space, a comment, a processing instruction, the DOCTYPE or the
// root element, outside the root element.
XmlScanner::Step XmlScanner::misc(const char *&p) {
    // A run of blanks is a token of its own, so it is consumed even when the chunk ends within it.
    if (isSpace(*p)) {
        while (p < m_end && isSpace(*p))
            ++p;
        return Step::Ok;
    }
    if (*p != '<')
        return Step::Bad;
    if (const Step step = need(p, 3); step != Step::Ok)
        return step;
    if (p[1] == '?')
        return processingInstruction(p);
    if (p[1] == '!') {
        if (p[2] == '-')
            return comment(p);
        // One DOCTYPE at most, and only before the root element.
        if (m_where == Where::Prolog && !m_doctypeSeen)
            return doctype(p);
        return Step::Bad;
    }
    if (m_where == Where::Prolog)
        return startTag(p);
    return Step::Bad; // a second root
}

// Accepts a name with an optional SYSTEM or PUBLIC identifier. The identifiers are checked for
// form and then dropped: no external file is read and no event is sent.
XmlScanner::Step XmlScanner::doctype(const char *&p) {
    Step step = literal(p, "<!DOCTYPE");
    if (step != Step::Ok)
        return step;
    const char *q = p + 9;
    bool spaced = false;
    if ((step = skipSpace(q, &spaced)) != Step::Ok)
        return step;
    if (!spaced)
        return Step::Bad;
    if ((step = name(q, nullptr)) != Step::Ok || (step = skipSpace(q, &spaced)) != Step::Ok)
        return step;
    // The keyword needs a blank before it. In "<!DOCTYPE tv>" nothing follows the name, and the
    // check for ">" below takes over.
    if (spaced && (*q == 'S' || *q == 'P')) {
        const bool isPublic = *q == 'P';
        if ((step = literal(q, isPublic ? "PUBLIC" : "SYSTEM")) != Step::Ok)
            return step;
        q += 6;
        if ((step = skipSpace(q, &spaced)) != Step::Ok)
            return step;
        if (!spaced)
            return Step::Bad;
        if (isPublic) {
            const char quote = *q;
            if (quote != '"' && quote != '\'')
                return Step::Bad;
            for (++q;; ++q) {
                if ((step = need(q, 1)) != Step::Ok)
                    return step;
                const char c = *q;
                if (c == quote)
                    break;
                // The characters a public identifier may hold. The closing quote was tested first,
                // so an apostrophe counts as content only between double quotes. The test for 0 is
                // needed because strchr would find the string's own terminator.
                const bool pubid = c == ' ' || c == '\r' || c == '\n' || (c >= 'a' && c <= 'z') ||
                                   (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                   (c != 0 && std::strchr("-'()+,./:=?;!*#@$_%", c));
                if (!pubid)
                    return Step::Bad;
            }
            ++q;
            if ((step = skipSpace(q, &spaced)) != Step::Ok)
                return step;
            if (!spaced)
                return Step::Bad;
        }
        if ((step = quoted(q, nullptr)) != Step::Ok || (step = skipSpace(q)) != Step::Ok)
            return step;
    }
    if (*q != '>')
        return Step::Bad; // an internal subset ("[") is left to the complete parser
    p = q + 1;
    m_doctypeSeen = true;
    return Step::Ok;
}

// The content is checked but not reported. Text before and after a comment therefore arrives as
// separate characters() calls.
XmlScanner::Step XmlScanner::comment(const char *&p) {
    Step step = literal(p, "<!--");
    if (step != Step::Ok)
        return step;
    const char *q = p + 4;
    for (;;) {
        while (q < m_end && kComment[byte(q)] == Plain)
            ++q;
        if ((step = need(q, 1)) != Step::Ok)
            return step;
        switch (kComment[byte(q)]) {
        case Dash:
            // A single dash is content, so the byte after it has to be there before deciding.
            if ((step = need(q, 2)) != Step::Ok)
                return step;
            if (q[1] == '-') { // "--" only ends a comment
                if ((step = need(q, 3)) != Step::Ok)
                    return step;
                if (q[2] != '>')
                    return Step::Bad;
                p = q + 3;
                return Step::Ok;
            }
            ++q;
            break;
        case High:
            if ((step = checkChar(q)) != Step::Ok)
                return step;
            break;
        default:
            return Step::Bad;
        }
    }
}

// Called with "<?" already seen. Like a comment, the instruction is checked and passed without an
// event.
XmlScanner::Step XmlScanner::processingInstruction(const char *&p) {
    const char *q = p + 2;
    const char *target = q;
    Step step = name(q, nullptr);
    if (step != Step::Ok)
        return step;
    if (q - target == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' && (target[2] | 0x20) == 'l')
        return Step::Bad; // reserved (a declaration that is not at the start)
    // Two bytes settle whether the target is followed by "?>" at once, as in "<?a?>", or by a
    // blank and data.
    if ((step = need(q, 2)) != Step::Ok)
        return step;
    if (!(q[0] == '?' && q[1] == '>') && !isSpace(*q))
        return Step::Bad;
    for (;;) {
        while (q < m_end && kInstruction[byte(q)] == Plain)
            ++q;
        if ((step = need(q, 1)) != Step::Ok)
            return step;
        switch (kInstruction[byte(q)]) {
        case Question:
            if ((step = need(q, 2)) != Step::Ok)
                return step;
            if (q[1] == '>') {
                p = q + 2;
                return Step::Ok;
            }
            ++q;
            break;
        case High:
            if ((step = checkChar(q)) != Step::Ok)
                return step;
            break;
        default:
            return Step::Bad;
        }
    }
}

XmlScanner::Step XmlScanner::cdata(const char *&p) {
    Step step = literal(p, "<![CDATA[");
    if (step != Step::Ok)
        return step;
    const char *begin = p + 9;
    const char *q = begin;
    // Stays true while no carriage return is met; the bytes can then be reported straight from the
    // input, without a copy.
    bool plain = true;
    for (;;) {
        while (q < m_end && kCdata[byte(q)] == Plain)
            ++q;
        if ((step = need(q, 1)) != Step::Ok)
            return step;
        const unsigned char k = kCdata[byte(q)];
        if (k == Bracket) {
            // The end mark is tried at each bracket and a miss passes just one, so "]]]>" gives
            // one "]" as content and then ends the section.
            if ((step = need(q, 3)) != Step::Ok)
                return step;
            if (q[1] == ']' && q[2] == '>')
                break;
            ++q;
        } else if (k == Cr) {
            plain = false;
            ++q;
        } else if (k == High) {
            if ((step = checkChar(q)) != Step::Ok)
                return step;
        } else {
            return Step::Bad;
        }
    }
    // An empty section sends no event. References are not resolved in CDATA: "&amp;" stays five
    // characters, and the empty function is not called.
    if (m_events.wantsText() && q > begin) {
        if (plain) {
            m_events.characters(begin, q - begin);
        } else {
            decodeInto<false>(m_text, begin, q, [](const char *&) {});
            m_events.characters(m_text.data(), qsizetype(m_text.size()));
        }
    }
    p = q + 3;
    return Step::Ok;
}

// Character data up to the next "<".
XmlScanner::Step XmlScanner::text(const char *&p) {
    // The first pass checks the text and finds its end; a second one decodes it, if it is wanted
    // and holds a carriage return or a reference. Nothing is reported until the "<" is seen, so a
    // text cut by the chunk's end is not sent in halves, but the caller must be able to hold all
    // of it at once.
    const char *begin = p;
    const char *q = p;
    bool plain = true;
    Step step = Step::Ok;
    for (;;) {
        while (q < m_end && kText[byte(q)] == Plain)
            ++q;
        if ((step = need(q, 1)) != Step::Ok)
            return step; // text runs on to the end of the document
        const unsigned char k = kText[byte(q)];
        if (k == Lt)
            break;
        switch (k) {
        case Amp:
            plain = false;
            // Without an output string the reference is merely checked and passed.
            step = reference(q, nullptr);
            break;
        case Cr:
            plain = false;
            ++q;
            break;
        case Bracket:
            // Waits for two more bytes, as "]]>" may be split between chunks.
            if ((step = need(q, 3)) == Step::Ok) {
                if (q[1] == ']' && q[2] == '>')
                    return Step::Bad; // "]]>" may not stand in text
                ++q;
            }
            break;
        case High:
            step = checkChar(q);
            break;
        default:
            return Step::Bad;
        }
        if (step != Step::Ok)
            return step;
    }
    // The checks above run even when nobody wants the text, so what is accepted does not depend on
    // the listener.
    if (m_events.wantsText()) {
        if (plain) {
            m_events.characters(begin, q - begin);
        } else {
            // The result can be ignored: the first pass accepted every reference in this range.
            // The decoded bytes lie in m_text, which the next decoded text overwrites.
            decodeInto<true>(m_text, begin, q, [this](const char *&at) { reference(at, &m_text); });
            m_events.characters(m_text.data(), qsizetype(m_text.size()));
        }
    }
    p = q;
    return Step::Ok;
}

XmlScanner::Step XmlScanner::startTag(const char *&p) {
    const char *q = p + 1;
    m_tag.clear();
    // m_tag holds the name, attribute names and values as zero-terminated strings, and the offsets
    // say where each starts. For <a b="c"> the strings are a, b and c at 0, 2 and 4. Offsets are
    // kept rather than pointers because m_tag may move as it grows.
    m_tagOffsets.assign(1, 0);
    Step step = name(q, &m_tag);
    if (step != Step::Ok)
        return step;
    m_tag.push_back('\0');
    bool empty = false;
    for (;;) {
        bool spaced = false;
        if ((step = skipSpace(q, &spaced)) != Step::Ok)
            return step;
        if (*q == '>') {
            ++q;
            break;
        }
        if (*q == '/') {
            if ((step = need(q, 2)) != Step::Ok)
                return step;
            if (q[1] != '>')
                return Step::Bad;
            q += 2;
            empty = true;
            break;
        }
        // Attributes must be separated by white space: a="1"b="2" is refused.
        if (!spaced)
            return Step::Bad;
        const size_t nameAt = m_tag.size();
        if ((step = name(q, &m_tag)) != Step::Ok)
            return step;
        m_tag.push_back('\0');
        // Offset 0 is the element's name, followed by name and value in turn, so the odd entries
        // are attribute names. The new name is not in the list yet and is not compared with
        // itself.
        for (size_t i = 1; i < m_tagOffsets.size(); i += 2)
            if (std::strcmp(m_tag.c_str() + m_tagOffsets[i], m_tag.c_str() + nameAt) == 0)
                return Step::Bad; // an attribute given twice
        if ((step = skipSpace(q)) != Step::Ok)
            return step;
        if (*q != '=')
            return Step::Bad;
        ++q;
        if ((step = skipSpace(q)) != Step::Ok)
            return step;
        // A value cannot contain a zero byte, raw or as a reference, so the terminator marks its
        // true end.
        const size_t valueAt = m_tag.size();
        if ((step = attributeValue(q, m_tag)) != Step::Ok)
            return step;
        m_tag.push_back('\0');
        m_tagOffsets.push_back(nameAt);
        m_tagOffsets.push_back(valueAt);
    }
    // m_tag is complete and no longer moves, so pointers into it can be made now. They hold until
    // the next start tag; the null at the end closes the attribute list.
    m_tagParts.clear();
    for (const size_t offset : m_tagOffsets)
        m_tagParts.push_back(m_tag.c_str() + offset);
    m_tagParts.push_back(nullptr);
    m_events.startElement(m_tagParts[0], m_tagParts.data() + 1);
    // An empty element gets both events and does not go on the stack. As the root it finishes the
    // content; inside another element m_where stays as it is.
    if (empty) {
        m_events.endElement();
        if (m_where == Where::Prolog)
            m_where = Where::Epilog;
    } else {
        // Open elements form a stack in one string, with their start positions beside it: "tv" and
        // then "title" are stored at 0 and 3, each with its terminator.
        m_openStarts.push_back(m_open.size());
        m_open.append(m_tag.c_str(), std::strlen(m_tag.c_str()) + 1);
        m_where = Where::Content;
    }
    p = q;
    return Step::Ok;
}

// Reached from Content alone, where at least one element is open, so back() has an entry.
XmlScanner::Step XmlScanner::endTag(const char *&p) {
    const char *q = p + 2;
    const char *begin = q;
    Step step = name(q, nullptr);
    if (step != Step::Ok)
        return step;
    const char *open = m_open.c_str() + m_openStarts.back();
    const size_t length = size_t(q - begin);
    // Equal lengths are required first, so "</title>" does not match an open "titles", and memcmp
    // stays within both names.
    if (std::strlen(open) != length || std::memcmp(open, begin, length) != 0)
        return Step::Bad;
    while (q < m_end && isSpace(*q))
        ++q;
    if ((step = need(q, 1)) != Step::Ok)
        return step;
    if (*q != '>')
        return Step::Bad;
    p = q + 1;
    // The stack changes only after the ">" was seen; an end tag cut short leaves it intact for the
    // next try. Cutting at the start position removes the name with its terminator.
    m_open.resize(m_openStarts.back());
    m_openStarts.pop_back();
    m_events.endElement();
    if (m_openStarts.empty())
        m_where = Where::Epilog;
    return Step::Ok;
}

// An ASCII name. One with other characters is left to the complete parser.
XmlScanner::Step XmlScanner::name(const char *&p, std::string *out) {
    // The name is appended to out, not assigned, which lets startTag() collect its strings in one
    // buffer.
    if (const Step step = need(p, 1); step != Step::Ok)
        return step;
    if (!isNameStart(byte(p)))
        return Step::Bad;
    const char *begin = p;
    const char *q = p + 1;
    while (q < m_end && isNameChar(byte(q)))
        ++q;
    // "<tit" at the end of a chunk may go on as "title", so the name counts as complete only with
    // the byte after it in view.
    if (const Step step = need(q, 1); step != Step::Ok)
        return step; // whatever follows a name is still to come
    if (byte(q) >= 0x80)
        return Step::Bad;
    if (out)
        out->append(begin, size_t(q - begin));
    p = q;
    return Step::Ok;
}

// A character reference or one of the five predefined entities; out, when
// given, gets the character in UTF-8. Other entities are left to the
// complete parser.
XmlScanner::Step XmlScanner::reference(const char *&p, std::string *out) {
    // p stands at the "&" and ends up past the ";". Output is written after the whole reference
    // has been accepted.
    const char *q = p + 1;
    Step step = need(q, 1);
    if (step != Step::Ok)
        return step;
    if (*q == '#') {
        ++q;
        if ((step = need(q, 1)) != Step::Ok)
            return step;
        // Only a small x marks hexadecimal; with "X" no digit is found and the reference is
        // refused.
        const bool hex = *q == 'x';
        if (hex)
            ++q;
        char32_t value = 0;
        int digits = 0;
        for (;; ++q, ++digits) {
            if ((step = need(q, 1)) != Step::Ok)
                return step;
            const char c = *q;
            unsigned digit = 0;
            if (c >= '0' && c <= '9')
                digit = unsigned(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = unsigned(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = unsigned(c - 'A' + 10);
            else
                break;
            // Checking the bound after each digit keeps the value far from overflowing 32 bits,
            // however many digits come. "&#x41;" goes from 4 to 65, the letter A.
            value = value * (hex ? 16 : 10) + digit;
            if (value > 0x10FFFF)
                return Step::Bad;
        }
        // Refuses "&#;", a missing semicolon and numbers that are not XML characters, such as 0 or
        // a surrogate.
        if (digits == 0 || *q != ';' || !isXmlChar(value))
            return Step::Bad;
        if (out)
            appendUtf8(*out, value);
    } else {
        const char *begin = q;
        if ((step = name(q, nullptr)) != Step::Ok)
            return step;
        if (*q != ';')
            return Step::Bad;
        const std::string_view entity(begin, size_t(q - begin));
        char c = 0;
        if (entity == "lt")
            c = '<';
        else if (entity == "gt")
            c = '>';
        else if (entity == "amp")
            c = '&';
        else if (entity == "apos")
            c = '\'';
        else if (entity == "quot")
            c = '"';
        else
            return Step::Bad;
        if (out)
            out->push_back(c);
    }
    p = q + 1;
    return Step::Ok;
}

// A quoted attribute value, normalised: references resolved, each white
// space character (a CR LF pair as one) a blank.
XmlScanner::Step XmlScanner::attributeValue(const char *&p, std::string &out) {
    // out grows while the value is still being checked. An unfinished value may leave a part
    // behind, which startTag() clears when it scans the tag again.
    Step step = need(p, 1);
    if (step != Step::Ok)
        return step;
    const char quote = *p;
    if (quote != '"' && quote != '\'')
        return Step::Bad;
    const char *q = p + 1;
    for (;;) {
        const char *run = q;
        while (q < m_end && kAttribute[byte(q)] == Plain)
            ++q;
        out.append(run, size_t(q - run));
        if ((step = need(q, 1)) != Step::Ok)
            return step;
        switch (kAttribute[byte(q)]) {
        case Quote:
            // The other kind of quote is content, as the apostrophe in "it's" is.
            if (*q == quote) {
                p = q + 1;
                return Step::Ok;
            }
            out.push_back(*q++);
            break;
        // A referenced character goes in as it is: "&#10;" stays a line feed, whereas a raw line
        // feed becomes a blank.
        case Amp:
            step = reference(q, &out);
            break;
        case Space:
            out.push_back(' ');
            ++q;
            break;
        case Cr:
            // Whether a line feed follows decides if one or two bytes make up this blank, so the
            // next byte must be there.
            if ((step = need(q, 2)) == Step::Ok) {
                out.push_back(' ');
                q += q[1] == '\n' ? 2 : 1;
            }
            break;
        case High: {
            const char *from = q;
            if ((step = checkChar(q)) == Step::Ok)
                out.append(from, size_t(q - from));
            break;
        }
        default: // "<" or a control character
            return Step::Bad;
        }
        if (step != Step::Ok)
            return step;
    }
}

// A quoted literal of the declaration or the DOCTYPE, taken as it stands.
XmlScanner::Step XmlScanner::quoted(const char *&p, std::string *out) {
    // "<" and "&" have no special meaning here, and out is replaced, not appended to.
    Step step = need(p, 1);
    if (step != Step::Ok)
        return step;
    const char quote = *p;
    if (quote != '"' && quote != '\'')
        return Step::Bad;
    const char *begin = p + 1;
    const char *q = begin;
    for (;;) {
        if ((step = need(q, 1)) != Step::Ok)
            return step;
        if (*q == quote)
            break;
        if ((step = checkChar(q)) != Step::Ok)
            return step;
    }
    if (out)
        out->assign(begin, size_t(q - begin));
    p = q + 1;
    return Step::Ok;
}

// White space, and the byte after it (it must be there).
XmlScanner::Step XmlScanner::skipSpace(const char *&p, bool *skipped) {
    // p moves even when the byte after the blanks is missing. Callers pass their own working
    // position, so the token's start is not lost.
    const char *begin = p;
    while (p < m_end && isSpace(*p))
        ++p;
    if (skipped)
        *skipped = p > begin;
    return need(p, 1);
}

XmlScanner::Step XmlScanner::literal(const char *p, const char *text) const {
    const qsizetype n = qsizetype(std::strlen(text));
    // Compares what is there before asking for the rest: "<!DOC" may still become a DOCTYPE and
    // waits, while "<!ELE" is refused at once. p is not moved.
    const qsizetype available = std::min<qsizetype>(n, m_end - p);
    if (std::memcmp(p, text, size_t(available)) != 0)
        return Step::Bad;
    return need(p, n);
}

// One character of the document at p, which is passed.
XmlScanner::Step XmlScanner::checkChar(const char *&p) const {
    const unsigned char c = byte(p);
    if (c < 0x80) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return Step::Bad;
        ++p;
        return Step::Ok;
    }
    const int n = utf8Char(p, m_end - p);
    if (n == 0)
        return Step::Bad;
    // A character cut by the chunk's end can be completed by the next one, but at the end of the
    // document it is an error.
    if (n < 0)
        return m_last ? Step::Bad : Step::Incomplete;
    p += n;
    return Step::Ok;
}

} // namespace morvet
