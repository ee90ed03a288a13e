// The live page's states over the live channel list: loading, a failed
// read, no channel, and the channels handed to the guide timeline.
#include "features/live_tv/live_tv_view_model.h"

#include "support/async.h"

#include <gtest/gtest.h>

using namespace morvet;

namespace {

MediaItem channel(const QString &stream) {
    MediaItem::Fields f;
    f.sourceId = QStringLiteral("s");
    f.streamId = stream;
    f.name = QStringLiteral("Channel ") + stream;
    return MediaItem(std::move(f));
}

} // namespace

TEST(LiveTvViewModel, LoadingFailedEmptyAndTheChannels) {
    morvet::test::Gate gate;
    auto live = std::make_shared<AsyncProvider<MediaItemList>>([&gate]() -> QCoro::Task<MediaItemList> {
        auto waiting = gate.wait();
        co_await waiting;
        co_return MediaItemList{};
    });
    LiveTvViewModel vm(live);
    EXPECT_TRUE(vm.loading());
    EXPECT_FALSE(vm.empty());
    EXPECT_EQ(vm.error(), "");

    live->setError(QStringLiteral("database is locked"));
    EXPECT_FALSE(vm.loading());
    EXPECT_EQ(vm.error(), "database is locked");

    live->setData({});
    EXPECT_TRUE(vm.empty());
    EXPECT_EQ(vm.error(), "");

    const MediaItemList channels{channel("1"), channel("2")};
    live->setData(channels);
    EXPECT_FALSE(vm.empty());
    EXPECT_EQ(vm.channels()->count(), 2);
    EXPECT_EQ(vm.channels()->items().constData(), channels.constData()); // the list itself, not a copy

    // A failed reload keeps the channels shown.
    live->setError(QStringLiteral("gone"));
    EXPECT_EQ(vm.error(), "");
    EXPECT_EQ(vm.channels()->count(), 2);
    gate.release();
    morvet::test::drainEvents();
}
