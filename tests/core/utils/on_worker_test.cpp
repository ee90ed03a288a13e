#include "core/utils/on_worker.h"

#include "core/utils/app_error.h"

#include "support/async.h"

#include <QThread>

#include <gtest/gtest.h>

#include <memory>

using namespace morvet;
using morvet::test::await;

namespace {

class ReadError : public AppError {
public:
    using AppError::AppError;
};

// Notes the thread its last copy goes on.
struct Capture {
    std::shared_ptr<QThread *> releasedOn;
    ~Capture() {
        if (releasedOn)
            *releasedOn = QThread::currentThread();
    }
    explicit Capture(std::shared_ptr<QThread *> to) : releasedOn(std::move(to)) {}
    Capture(const Capture &) = delete;
    Capture(Capture &&other) noexcept = default;
};

} // namespace

TEST(OnWorker, RunsOffTheCallerAndReleasesTheCapturesThereBeforeTheResultArrives) {
    auto releasedOn = std::make_shared<QThread *>(nullptr);
    QThread *ranOn = nullptr;
    const QThread *caller = QThread::currentThread();
    QCoro::Task<QString> running = onWorker([capture = Capture(releasedOn), &ranOn] {
        ranOn = QThread::currentThread();
        return QStringLiteral("done");
    });
    EXPECT_EQ(await(std::move(running)), "done");
    ASSERT_NE(ranOn, nullptr);
    EXPECT_NE(ranOn, caller);
    EXPECT_EQ(*releasedOn, ranOn) << "the captures go on the worker, before the caller resumes";
}

TEST(OnWorker, TheCallerGetsTheWorkersOwnException) {
    auto releasedOn = std::make_shared<QThread *>(nullptr);
    QCoro::Task<int> failing = onWorker([capture = Capture(releasedOn)]() -> int {
        throw ReadError(QStringLiteral("truncated guide"));
    });
    try {
        await(std::move(failing));
        FAIL() << "no exception";
    } catch (const ReadError &e) {
        EXPECT_EQ(e.message(), "truncated guide");
    }
    EXPECT_NE(*releasedOn, nullptr);
    EXPECT_NE(*releasedOn, QThread::currentThread());
}
