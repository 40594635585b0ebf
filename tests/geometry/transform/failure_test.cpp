// Every operation that builds a new bitmap either does all of its work or none. The sanitizers look for the leaks.
#include <gtest/gtest.h>

#include "geometry/transform/crop.h"
#include "geometry/transform/mirror.h"
#include "geometry/transform/perspective_change.h"
#include "geometry/transform/rotate.h"
#include "geometry/transform/shear.h"
#include "geometry/transform/turn.h"
#include "support/band_codec.h"
#include "support/faults.h"
#include "support/scene.h"

namespace vexo::test {
namespace {

struct Operation {
  const char* name;
  int32_t (*apply)(BitmapDesc*);
  Store store = Store::mapped;
  StatusLog::Of reportsTo = StatusLog::Of::status;
  bool reports = true;
};

const Operation kOperations[] = {
    {"turn", [](BitmapDesc* b) { return geoTurnBitmap90(b, TRUE, 0, 100); }},
    {"rotate", [](BitmapDesc* b) { return geoRotateBitmap(b, 3000, ROTATE_FIT_IMAGE, 0); }, Store::runs},
    {"rotate by nothing", [](BitmapDesc* b) { return geoRotateBitmap(b, 0, 0, 0); }},
    {"shear", [](BitmapDesc* b) { return geoShearBitmap(b, -3000, TRUE, 0); }},
    {"mirror bands", [](BitmapDesc* b) { return geoMirrorBitmap(b); }, Store::bands},
    {"crop", [](BitmapDesc* b) { return geoCropBitmap(b, 1, 1, 5, 18); }, Store::mapped, StatusLog::Of::copies},
    {"convert", [](BitmapDesc* b) { return geoConvertPerspective(nullptr, b, 0, PERSP_TOP_LEFT); }, Store::mapped,
     StatusLog::Of::status, false},
};

TestBitmap sceneIn(Store store) { return makeScene(9, 20, 1, PERSP_LEFT_TOP, store); }

TEST(Failures, AStopHalfWayLeavesTheSceneAsItWas) {
  for (const Operation& operation : kOperations) {
    if (!operation.reports) continue;
    TestBitmap scene = sceneIn(operation.store);
    const View before = viewOf(*scene);
    // Without an overlay to copy first, the stop comes in the pixels.
    const bool withOverlay = operation.reportsTo != StatusLog::Of::copies;
    if (!withOverlay) geoFreeOverlays(std::exchange(scene->overlays, nullptr));
    const StatusLog stop(50, operation.reportsTo);
    EXPECT_EQ(operation.apply(scene.get()), StatusLog::kStopped) << operation.name;
    EXPECT_EQ(shownPixels(*scene), before.pixels) << operation.name;
    EXPECT_EQ(shownRegion(*scene), before.region) << operation.name;
    ASSERT_EQ(scene->overlays != nullptr, withOverlay) << operation.name;
    if (withOverlay) {
      EXPECT_EQ(shownOverlay(*scene), before.overlay) << operation.name;
    }
  }
}

TEST(Failures, AnyFailedAllocationLeavesTheSceneAsItWasOrDoesNoHarm) {
  for (const Operation& operation : kOperations) {
    SCOPED_TRACE(operation.name);
    TestBitmap scene = sceneIn(operation.store);
    const View before = viewOf(*scene);
    ASSERT_EQ(operation.apply(scene.get()), SUCCESS);
    const View after = viewOf(*scene);
    scene = sceneIn(operation.store);
    const auto check = [&](int32_t code) {
      EXPECT_TRUE(code == SUCCESS || code == ERR_NO_MEMORY) << code;
      EXPECT_EQ(viewOf(*scene), code == SUCCESS ? after : before);
      if (code == SUCCESS) scene = sceneIn(operation.store);
    };
    EXPECT_GT(failEachInTurn(
                  Fault::allocation, [&] { return operation.apply(scene.get()); }, check),
              0);
  }
}

TEST(Failures, RowsThatCannotBeReadAreReported) {
  for (const Operation& operation : kOperations) {
    TestBitmap scene = sceneIn(Store::bands);
    const View before = viewOf(*scene);
    bandCodec.failsLoads = true;
    EXPECT_EQ(operation.apply(scene.get()), ERR_NO_MEMORY) << operation.name;
    bandCodec = {};
    EXPECT_EQ(viewOf(*scene), before) << operation.name;
  }
}

TEST(Failures, RowsThatCannotBeWrittenAreReported) {
  for (const Operation& operation : kOperations) {
    TestBitmap scene = sceneIn(Store::disk);
    const InjectedFault fault(Fault::fullDisk, 0);
    EXPECT_LT(operation.apply(scene.get()), 0) << operation.name;
  }
}

}  // namespace
}  // namespace vexo::test
