// core/ is the ground the features stand on: nothing in it includes a
// feature or a shared view.
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

TEST(CoreLayering, CoreIncludesNoFeatureAndNoSharedView) {
    static const QRegularExpression include(QStringLiteral(R"re(#\s*include\s*"((?:features|shared)/[^"]+)")re"));
    QDirIterator it(QStringLiteral(MORVET_SOURCE_DIR "/app/core"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    int files = 0;
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        const QString text = QString::fromUtf8(file.readAll());
        for (auto match = include.globalMatch(text); match.hasNext();)
            ADD_FAILURE() << path.toStdString() << " includes " << match.next().captured(1).toStdString();
        ++files;
    }
    EXPECT_GT(files, 20);
}
