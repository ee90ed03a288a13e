#pragma once

// What the store writer (tests/tools/store_writer.cpp) and the test that kills
// it (tests/app/killed_writes_test.cpp) agree on: the command line, the lines
// it writes to its standard output and the sizes of what it writes.
//
//   store_writer <home> <task> <generation> [<pause>]
//
//   home        the scratch folder: application support is <home>/support,
//               documents <home>/docs
//   task        "catalogue": the fake panel's catalogue of that generation
//               through SourcesNotifier (the first generation adds the
//               source and marks two favourites and a history entry, a later
//               one refreshes it);
//               "guide": the panel's guide of that generation through
//               EpgService;
//               "history": HistoryNotifier::save in a loop, each save with the
//               settings written after it, continuing from the stored entry
//               (the generation is not used)
//   pause       none (the default), or where the database worker stops for
//               good until the process is killed:
//               "change:<table>:<n>"  at the n-th row changed in the table
//               "commit:<table>"      at the commit of a transaction that
//                                     changed the table

#include <QString>

namespace morvet::storewriter {

inline constexpr char kPausedLine[] = "@writer paused";
inline constexpr char kDoneLine[] = "@writer done";
// Followed by the number of the save that has just completed.
inline constexpr char kSavedLine[] = "@writer saved ";

inline constexpr char kSourceId[] = "src1";

struct CatalogueSize {
    int live = 0;
    int movies = 0;
    int series = 0;
    int total() const { return live + movies + series; }
};

// Each generation has a few more items than the one before, and the first
// kDroppedPerGeneration items of each kind of the one before are gone.
inline CatalogueSize catalogueSize(int generation) {
    return {3000 + 100 * generation, 9000 + 300 * generation, 1200 + 40 * generation};
}
inline constexpr int kDroppedPerGeneration = 150;

inline constexpr int kGuideChannels = 300;
inline int guideProgrammesPerChannel(int generation) { return 100 + 10 * generation; }

// The history loop's entry: save n has the position n seconds, and each save
// adds one second of watching and one forward seek.
inline constexpr char kHistoryContentId[] = "src1|ep-9001";
inline constexpr char kHistoryParentId[] = "src1|77";
inline constexpr qint64 kHistoryDurationMs = 2 * 3600 * 1000;

} // namespace morvet::storewriter
