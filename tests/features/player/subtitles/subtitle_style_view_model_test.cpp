// The subtitle style page through its view model: the defaults it shows, the
// live style following every slider step while the file is written once the
// slider rests, and picks that keep a step not yet written.
#include "features/player/subtitles/subtitle_style_view_model.h"

#include "core/config/app_paths.h"
#include "core/prefs/app_prefs_store.h"
#include "core/state/scheduler.h"
#include "features/player/subtitles/subtitle_settings_providers.h"

#include "support/library_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>

using namespace morvet;
using morvet::test::await;
using morvet::test::waitUntil;

namespace {

// Runs the page on a hand-moved scheduler, so the rest time passes only when a test advances it,
// and records the saved styles in order.
class SubtitleStylePage : public morvet::test::LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        // A failed ASSERT in the base SetUp() only leaves that function, so this one has to stop
        // by itself.
        if (HasFatalFailure())
            return;
        // The scheduler is replaced before a page is built. The scope owns it; m_scheduler only
        // points to it.
        m_scheduler = &static_cast<ManualScheduler &>(
            AppScope::current().override<Scheduler>(std::make_unique<ManualScheduler>()));
    }

    std::unique_ptr<SubtitleStyleViewModel> openPage() {
        auto page = std::make_unique<SubtitleStyleViewModel>();
        // Waits for the load to finish before connecting below, so m_saved starts empty and holds
        // only what the page causes. The page is the connection's context, so recording ends with
        // it.
        await(persistedSubtitleSettingsProvider().future());
        // Every saved value the page puts in place, in order.
        QObject::connect(&persistedSubtitleSettingsProvider(), &ProviderBase::changed, page.get(), [this] {
            if (const SubtitleSettings *saved = persistedSubtitleSettingsProvider().peek().valueOrNull())
                m_saved.append(*saved);
        });
        return page;
    }

    // The section "subtitle" as the settings file holds it now.
    static QJsonObject fileSection() {
        // Parses the file anew on each call, so it shows what is on disk and not what the provider
        // holds.
        return QJsonDocument::fromJson(test::readFile(AppPaths::sectionedSettingsFile())).object().value("subtitle").toObject();
    }
    // Waits until the file's section holds value under key.
    static bool fileHolds(const char *key, double value) {
        // Polls, because the file may be written later than the provider takes its new value.
        return waitUntil([&] { return fileSection().value(QLatin1String(key)).toDouble() == value; });
    }

    static const SubtitleSettings &live() { return subtitleSettingsProvider().value(); }

    ManualScheduler *m_scheduler = nullptr;
    QList<SubtitleSettings> m_saved;
};

} // namespace

TEST(SubtitleStyleTexts, SizeAndWidthTexts) {
    // Sizes are rounded to whole pixels, with the half going up: 51.4 reads 51 and 51.5 reads 52.
    const std::pair<double, const char *> sizes[] = {{50, "50 px"}, {51.4, "51 px"}, {51.5, "52 px"}, {14, "14 px"}};
    for (const auto &[size, text] : sizes)
        EXPECT_EQ(SubtitleStyleViewModel::sizeText(size), QString::fromLatin1(text)) << size;
    // Widths keep one decimal even when whole, so 6 reads "6.0".
    const std::pair<double, const char *> widths[] = {{0.5, "0.5"}, {0, "0.0"}, {6, "6.0"}};
    for (const auto &[width, text] : widths)
        EXPECT_EQ(SubtitleStyleViewModel::widthText(width), QString::fromLatin1(text)) << width;
}

TEST_F(SubtitleStylePage, WithNoSavedStyleTheDefaultsAreSelected) {
    auto page = openPage();
    EXPECT_FALSE(page->loading());
    EXPECT_EQ(page->fontSizeText(), QStringLiteral("50 px"));
    EXPECT_EQ(page->outlineWidthText(), QStringLiteral("0.5"));
    EXPECT_EQ(page->textColors()->selectedRow(), 1);       // yellow
    EXPECT_EQ(page->outlineColors()->selectedRow(), 0);    // black
    EXPECT_EQ(page->backgroundColors()->selectedRow(), 0); // transparent
    EXPECT_EQ(page->weights()->selectedRow(), 1);          // 600
    EXPECT_EQ(page->textColors()->count(), 6);
    // The last of these four rows, row 3, is the transparent outline picked in a later test.
    EXPECT_EQ(page->outlineColors()->count(), 4);
}

TEST_F(SubtitleStylePage, SliderStepsShowAtOnceAndAreWrittenOnceTheSliderRests) {
    auto page = openPage();
    for (const double size : {52.0, 54.0, 56.0})
        page->setFontSize(size);
    page->setOutlineWidth(2.5);
    EXPECT_EQ(live().fontSize, 56.0) << "the preview and the player's style follow every step";
    EXPECT_EQ(page->fontSizeText(), QStringLiteral("56 px"));
    EXPECT_EQ(live().outlineWidth, 2.5);
    EXPECT_TRUE(m_saved.isEmpty());

    // The manual clock stands still during the setters, so the last step and the rest period start
    // at the same moment. One millisecond short of it nothing may be saved; the next one completes
    // it.
    m_scheduler->advance(SubtitleStyleViewModel::kRestMs - 1);
    EXPECT_TRUE(m_saved.isEmpty()) << "nothing is written while the slider moves";
    m_scheduler->advance(1);
    ASSERT_FALSE(m_saved.isEmpty());
    EXPECT_EQ(m_saved.last().fontSize, 56.0);
    EXPECT_EQ(m_saved.last().outlineWidth, 2.5);
    // Size and width may arrive as more than one save, so the count is left open. What matters is
    // that 52 and 54 never appear in a saved style.
    for (const SubtitleSettings &saved : m_saved)
        EXPECT_TRUE(saved.fontSize == 56.0) << "no step between was written: " << saved.fontSize;
    EXPECT_TRUE(fileHolds("outlineWidth", 2.5));
    EXPECT_EQ(fileSection().value("fontSize").toDouble(), 56.0);
    EXPECT_EQ(live(), *persistedSubtitleSettingsProvider().peek().valueOrNull());
}

TEST_F(SubtitleStylePage, ReleasingThePickingOrLeavingWritesAStepNotYetWritten) {
    auto page = openPage();
    page->setFontSize(70);
    // Writes at once: the scheduler has not been advanced, so the save cannot come from the rest
    // timer.
    page->settle();
    ASSERT_EQ(m_saved.size(), 1);
    EXPECT_EQ(m_saved.last().fontSize, 70.0);

    // A pick builds on the saved style: the step before it is kept.
    page->setFontSize(80);
    // The size of 80 is still waiting for its rest. Saving the colour over the stored 70 alone
    // would make the slider jump back.
    page->pickTextColor(0);
    EXPECT_EQ(m_saved.last().fontSize, 80.0);
    EXPECT_EQ(m_saved.last().color, 0xFFFFFFFFu);
    EXPECT_EQ(live().fontSize, 80.0);
    EXPECT_EQ(page->textColors()->selectedRow(), 0);

    page->pickWeight(2);
    EXPECT_EQ(m_saved.last().fontWeight, 800);
    page->pickOutlineColor(3);
    EXPECT_EQ(m_saved.last().outlineColor, 0x00000000u);
    EXPECT_EQ(m_saved.last().outlineWidth, 0.5) << "a transparent outline keeps its width";

    page->setOutlineWidth(4);
    // Destroys the page with the width of 4 still unwritten. The provider must hold it right
    // after.
    page.reset();
    EXPECT_EQ(persistedSubtitleSettingsProvider().peek().valueOrNull()->outlineWidth, 4.0);
    // A timer left behind would fire for a page that no longer exists.
    EXPECT_EQ(m_scheduler->pendingCount(), 0);
    EXPECT_TRUE(fileHolds("outlineWidth", 4.0));
    // The weight picked earlier is still there, so the last write did not undo it.
    EXPECT_EQ(fileSection().value("fontWeight").toInt(), 800);
}
