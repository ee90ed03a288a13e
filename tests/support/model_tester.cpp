#include "support/model_tester.h"

#include <QMutex>

#include <cstdio>

#include <gtest/gtest.h>

namespace morvet::test {

namespace {

// The tester reports its faults as warnings of the category "qt.modeltest";
// while a tester lives they become test failures, anything else goes on to
// the handler that was there before.
QMutex g_mutex;
int g_testers = 0;
QtMessageHandler g_previous = nullptr;

void handle(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    if (type != QtDebugMsg && type != QtInfoMsg && context.category &&
        qstrcmp(context.category, "qt.modeltest") == 0) {
        ADD_FAILURE() << "model tester: " << message.toStdString();
        return;
    }
    if (g_previous)
        g_previous(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

} // namespace

ModelTester::ModelTester(QAbstractItemModel *model) {
    {
        QMutexLocker lock(&g_mutex);
        if (g_testers++ == 0)
            g_previous = qInstallMessageHandler(&handle);
    }
    m_tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
}

ModelTester::~ModelTester() {
    m_tester.reset();
    QMutexLocker lock(&g_mutex);
    if (--g_testers == 0)
        qInstallMessageHandler(g_previous);
}

} // namespace morvet::test
