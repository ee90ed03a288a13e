#pragma once

// Guide files as they are published: plain XML, or gzip-compressed
// (".xml.gz", often served without a content encoding, and now and then
// compressed twice). Compressed data is inflated as it is read, a piece at a
// time, so the whole text is never held.

#include <QByteArrayView>
#include <QFile>
#include <QIODevice>
#include <QString>

#include <memory>
#include <vector>

namespace morvet {

// True when the bytes open with gzip's mark (1f 8b).
bool isGzip(QByteArrayView head);

// The inflated bytes of a gzip stream read from another device: its members
// one after another (as joined files give them); bytes after the last member
// that open no new one are left alone. Holds only zlib's window and one
// input buffer. Seeking back inflates again from the first byte, so a reader
// may go over the text twice. Opened for reading on construction.
class GzipReader : public QIODevice {
public:
    // source: open, with the gzip data starting at its current position;
    // it must be able to seek back there.
    explicit GzipReader(QIODevice &source);
    ~GzipReader() override;

    bool isSequential() const override { return false; }
    bool seek(qint64 pos) override;

    // The bytes inflated so far on this pass over the text.
    qint64 inflatedBytes() const;
    // At most this many bytes are inflated (0: no bound): a read that would
    // go beyond fails, with damage() saying so and tooLarge() true.
    void setLimit(qint64 bytes);
    bool tooLarge() const;
    // Why the compressed data could not be read to its end (damaged, cut
    // short, unreadable); empty while nothing is wrong.
    QString damage() const;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    struct State;
    bool restart();
    std::unique_ptr<State> d;
};

// A guide file opened for reading: the file itself, or the text inside it
// when it is gzip-compressed, once or twice, whatever its name says.
class GuideFile {
public:
    // What a compressed guide may inflate to: 40 times its file, and never
    // more than 4 GiB. A guide compresses some 10 to 20 times; data that
    // inflates without end (a gzip bomb, a broken server) stops there.
    static constexpr qint64 kMaxInflateRatio = 40;
    static constexpr qint64 kMaxInflatedBytes = 4LL << 30;
    static qint64 inflateLimit(qint64 fileBytes);

    // Throws XmltvError when the file cannot be opened. Each gzip layer is
    // bounded by inflateLimit() of the file's size.
    explicit GuideFile(const QString &path);
    ~GuideFile();
    GuideFile(const GuideFile &) = delete;
    GuideFile &operator=(const GuideFile &) = delete;

    // The text: the file or its innermost inflated layer.
    QIODevice &device();
    bool compressed() const { return !m_layers.empty(); }
    // The text's bytes inflated so far (0 for a plain file).
    qint64 inflatedBytes() const;
    // What was wrong with the compressed data, empty when nothing was.
    QString damage() const;
    // The compressed data inflated beyond the bound.
    bool tooLarge() const;
    qint64 limit() const { return m_limit; }

private:
    qint64 m_limit = 0;
    QFile m_file;
    std::vector<std::unique_ptr<GzipReader>> m_layers; // outermost first
};

} // namespace morvet
