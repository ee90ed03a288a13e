#include "core/utils/cache_wipe.h"

#include "core/utils/app_error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace morvet;

namespace {

void touch(const QString &path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

class CacheWipeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(cache()));
        ASSERT_TRUE(QDir().mkpath(outside()));
        touch(outside() + QStringLiteral("/keep.txt"));
    }
    QString root() const { return m_dir.filePath(QStringLiteral("data/morvet")); }
    QString cache() const { return root() + QStringLiteral("/mpv_cache"); }
    QString outside() const { return m_dir.filePath(QStringLiteral("elsewhere")); }
    QStringList entries(const QString &dir) const {
        return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(CacheWipeTest, RemovesEverythingInsideAndKeepsTheFolder) {
    ASSERT_TRUE(QDir().mkpath(cache() + QStringLiteral("/a/b")));
    touch(cache() + QStringLiteral("/a/b/chunk"));
    touch(cache() + QStringLiteral("/.hidden"));
    touch(cache() + QStringLiteral("/top"));
    wipeFolderContents(cache(), root());
    EXPECT_TRUE(QDir(cache()).exists());
    EXPECT_TRUE(entries(cache()).isEmpty());
}

TEST_F(CacheWipeTest, FollowsNoLinkInside) {
    ASSERT_TRUE(QFile::link(outside(), cache() + QStringLiteral("/linked-folder")));
    ASSERT_TRUE(QFile::link(outside() + QStringLiteral("/keep.txt"), cache() + QStringLiteral("/linked-file")));
    wipeFolderContents(cache(), root());
    EXPECT_TRUE(entries(cache()).isEmpty()) << "the links themselves go";
    EXPECT_EQ(entries(outside()), QStringList({"keep.txt"})) << "their targets stay";
}

TEST_F(CacheWipeTest, RefusesAFolderThatIsALinkOrLiesOutside) {
    const QString linkedCache = root() + QStringLiteral("/linked_cache");
    ASSERT_TRUE(QFile::link(outside(), linkedCache));
    EXPECT_THROW(wipeFolderContents(linkedCache, root()), AppError);
    EXPECT_THROW(wipeFolderContents(outside(), root()), AppError);
    EXPECT_THROW(wipeFolderContents(root(), root()), AppError) << "the data folder itself is not a cache";
    EXPECT_THROW(wipeFolderContents(cache() + QStringLiteral("/../../../elsewhere"), root()), AppError);
    EXPECT_THROW(wipeFolderContents(root() + QStringLiteral("/missing"), root()), AppError);
    EXPECT_EQ(entries(outside()), QStringList({"keep.txt"}));

    // A link on the way to the data folder is fine when the cache lies inside it.
    const QString viaLink = m_dir.filePath(QStringLiteral("data-link"));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("data")), viaLink));
    touch(cache() + QStringLiteral("/chunk"));
    wipeFolderContents(viaLink + QStringLiteral("/morvet/mpv_cache"), viaLink + QStringLiteral("/morvet"));
    EXPECT_TRUE(entries(cache()).isEmpty());
}
