// A list split into its entries' texts and decoded entry by entry gives
// what a decoding of the whole body gives; anything that is not plainly a
// list is declined, for a whole decoding to judge.
#include "core/network/json_list.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace morvet;

namespace {

QJsonArray entriesOf(const JsonList &list) {
    QJsonArray out;
    for (qsizetype i = 0; i < list.size(); ++i)
        out.append(list.at(i));
    return out;
}

TEST(JsonList, EntriesDecodeAsTheWholeBodyDoes) {
    const char *bodies[] = {
        "[]",
        " \r\n[ ]\t\n",
        "\xEF\xBB\xBF[1]",
        R"([{"a":1},{"b":[1,2,{"c":"]}"}]},{}])",
        // Strings with brackets, commas, escaped quotes and backslashes.
        R"([{"name":"a \"quoted\" [name], {x}","path":"C:\\dir\\"},"x\\",",]"])",
        R"([ 1 , -2.5e3 , true , false , null , "text" , [ ] , [[["deep"]]] ])",
        // Non-Latin text, escapes and a repeated key (the last one counts).
        R"([{"name":"عودة حكاية \u00e9 日本","k":1,"k":2}])",
    };
    for (const char *body : bodies) {
        SCOPED_TRACE(body);
        const std::optional<JsonList> list = JsonList::split(QByteArray(body));
        ASSERT_TRUE(list.has_value());
        QByteArray whole(body);
        if (whole.startsWith("\xEF\xBB\xBF"))
            whole = whole.mid(3);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(whole, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError);
        EXPECT_EQ(list->size(), doc.array().size());
        EXPECT_EQ(entriesOf(*list), doc.array());
    }
}

TEST(JsonList, WhatIsNotPlainlyAListIsDeclined) {
    const char *bodies[] = {
        "",
        "   ",
        "{}",
        R"({"user_info":{"auth":0}})",
        "\"Blocked\"",
        "42",
        "<html><body>Blocked</body></html>",
        R"([{"a":1},{"b":2})",      // cut short
        R"([{"a":"open string}])",  // cut inside a string
        "[1,]",                     // a comma without an entry
        "[1 2]",                    // no comma
        "[1] x",                    // something after the list
        "[1][2]",
    };
    for (const char *body : bodies)
        EXPECT_FALSE(JsonList::split(QByteArray(body)).has_value()) << body;
}

TEST(JsonList, AnEntryThatIsNoJsonFailsWhenItIsRead) {
    const std::optional<JsonList> list = JsonList::split(R"([{"ok":1},{"bad":01},{"bad":[}],tru,"ok"])");
    ASSERT_TRUE(list.has_value());
    ASSERT_EQ(list->size(), 5);
    EXPECT_EQ(list->at(0).toObject().value("ok").toInt(), 1);
    EXPECT_THROW(list->at(1), JsonListError);
    EXPECT_THROW(list->at(2), JsonListError);
    EXPECT_THROW(list->at(3), JsonListError);
    EXPECT_EQ(list->at(4).toString(), "ok");
    // The whole body is no JSON either.
    EXPECT_TRUE(QJsonDocument::fromJson(R"([{"ok":1},{"bad":01},{"bad":[}],tru,"ok"])").isNull());
}

TEST(JsonList, ADecodedArrayIsReadAsItIs) {
    const QJsonArray decoded = QJsonDocument::fromJson(R"([{"a":1},"b"])").array();
    const JsonList list(decoded);
    EXPECT_EQ(list.size(), 2);
    EXPECT_EQ(entriesOf(list), decoded);
}

} // namespace
