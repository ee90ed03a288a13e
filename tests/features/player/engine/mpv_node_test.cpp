/*
 * Checks the conversion between QVariant and libmpv's node type in both directions. The first test
 * builds a node from a value, compares the chosen format and reads the node back; the second fills
 * nodes by hand for formats its table does not produce.
 */
#include "features/player/engine/mpv_node.h"

#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

using namespace morvet;

// What a libmpv call receives is what libmpv would give back for it.
TEST(MpvNode, ValuesSurviveTheTripThroughANodeTree) {
    const struct {
        QVariant in;
        mpv_format format;
        QVariant out;
    } cases[] = {
        {true, MPV_FORMAT_FLAG, true},
        {42, MPV_FORMAT_INT64, qlonglong(42)},
        {qlonglong(-5'000'000'000), MPV_FORMAT_INT64, qlonglong(-5'000'000'000)},
        {2.5, MPV_FORMAT_DOUBLE, 2.5},
        {QStringLiteral("Çay TV — sub.srt"), MPV_FORMAT_STRING, QStringLiteral("Çay TV — sub.srt")},
        {QStringList{"loadfile", "/tmp/a b.mp4"}, MPV_FORMAT_NODE_ARRAY, QVariantList{"loadfile", "/tmp/a b.mp4"}},
        {QVariantList{}, MPV_FORMAT_NODE_ARRAY, QVariantList{}},
        {QVariantMap{{"name", "seek"}, {"args", QVariantList{10, "absolute"}}, {"flag", false}},
         MPV_FORMAT_NODE_MAP,
         QVariantMap{{"name", "seek"}, {"args", QVariantList{qlonglong(10), "absolute"}}, {"flag", false}}},
        {QVariant(), MPV_FORMAT_STRING, QString()}, // anything else goes as its text
    };
    for (const auto &c : cases) {
        // A node refers to strings and lists by plain pointers, so the builder stays in scope
        // until toVariant() has read them.
        NodeBuilder builder;
        const mpv_node node = builder.build(c.in);
        EXPECT_EQ(node.format, c.format) << c.in.toString().toStdString();
        EXPECT_EQ(toVariant(node), c.out) << c.in.toString().toStdString();
    }
}

TEST(MpvNode, LibmpvOnlyFormatsAreRead) {
    // The zero byte inside shows that the given size counts, not a string end: six bytes go in and
    // six come out.
    char bytes[] = {'\x89', 'P', 'N', 'G', '\0', 'x'};
    mpv_byte_array array{bytes, sizeof bytes};
    mpv_node blob{};
    blob.format = MPV_FORMAT_BYTE_ARRAY;
    blob.u.ba = &array;
    EXPECT_EQ(toVariant(blob), QByteArray(bytes, sizeof bytes));

    mpv_node none{};
    none.format = MPV_FORMAT_NONE;
    EXPECT_FALSE(toVariant(none).isValid());
}
