/*
 * Runs Progress with varying steps and percentage ranges and compares what StatusLog recorded,
 * including a run that the log stops.
 */
#include "kernel/base/progress.h"

#include <gmock/gmock.h>

#include "support/bitmaps.h"

namespace vexo::test {
namespace {

using testing::ElementsAre;

TEST(Progress, ReportsEachNewPercentageOnce) {
  const auto reports = [](uint32_t steps, uint32_t first, uint32_t last, uint32_t stopAt = StatusLog::kNever) {
    const StatusLog log(stopAt);
    EXPECT_EQ(Progress(steps, first, last).run([](uint32_t) { return SUCCESS; }),
              stopAt == StatusLog::kNever ? SUCCESS : StatusLog::kStopped);
    const StatusPause pause;  // nested work reports nothing
    EXPECT_EQ(Progress(1).start(), SUCCESS);
    return log.percents();
  };
  EXPECT_THAT(reports(3, 0, 100), ElementsAre(0, 33, 66, 100));
  // 200 steps share 4 percentages, so repeated values are dropped.
  EXPECT_THAT(reports(200, 40, 43), ElementsAre(40, 41, 42, 43));
  EXPECT_THAT(reports(0, 0, 100), ElementsAre(0));
  // 25 is below the limit of 30, so the run ends at 50.
  EXPECT_THAT(reports(4, 0, 100, 30), ElementsAre(0, 25, 50));
}

}  // namespace
}  // namespace vexo::test
