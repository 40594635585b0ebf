// Every operation either does all of its work or none. The sanitizers look for the leaks.
#include <gtest/gtest.h>

#include <utility>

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

// One way of changing a scene, with the storage it is tried in and the kind of report through
// which it can be stopped.
struct Operation {
  const char* name;
  int32_t (*apply)(BitmapDesc*);
  Store store = Store::mapped;
  StatusLog::Of reportsTo = StatusLog::Of::status;
  // False takes the operation out of the stop test only; the tests for failed allocations, reads
  // and writes still run it.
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

// A one-bit scene of 9 x 20. Equal arguments have to give equal scenes, because tests rebuild one
// and compare it with a view of an earlier one.
TestBitmap sceneIn(Store store) { return makeScene(9, 20, 1, PERSP_LEFT_TOP, store); }

TEST(Failures, AStopHalfWayLeavesTheSceneAsItWas) {
  for (const Operation& operation : kOperations) {
    if (!operation.reports) continue;
    TestBitmap scene = sceneIn(operation.store);
    const View before = viewOf(*scene);
    // Without an overlay to copy first, the stop comes in the pixels.
    const bool withOverlay = operation.reportsTo != StatusLog::Of::copies;
    // The exchange clears the pointer as the list is freed, so the scene does not keep an address
    // that is gone.
    if (!withOverlay) geoFreeOverlays(std::exchange(scene->overlays, nullptr));
    const StatusLog stop(50, operation.reportsTo);
    EXPECT_EQ(operation.apply(scene.get()), StatusLog::kStopped) << operation.name;
    // Pixels, region and overlay are compared one by one, since the crop case has no overlay left
    // to view.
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
    // A first run without faults supplies the view that a successful run must end in.
    ASSERT_EQ(operation.apply(scene.get()), SUCCESS);
    const View after = viewOf(*scene);
    scene = sceneIn(operation.store);
    // A failed allocation may be made good inside the operation, so success is allowed, but then
    // the result must be complete. Otherwise the scene must be as before.
    const auto check = [&](int32_t code) {
      EXPECT_TRUE(code == SUCCESS || code == ERR_NO_MEMORY) << code;
      EXPECT_EQ(viewOf(*scene), code == SUCCESS ? after : before);
      // Success has changed the scene, so the next run needs a new one. After a failure the same
      // scene is used again.
      if (code == SUCCESS) scene = sceneIn(operation.store);
    };
    // The count must be above zero, or the operation never met a fault and the check proved
    // nothing.
    EXPECT_GT(failEachInTurn(
                  Fault::allocation, [&] { return operation.apply(scene.get()); }, check),
              0);
  }
}

TEST(Failures, RowsThatCannotBeReadAreReported) {
  for (const Operation& operation : kOperations) {
    TestBitmap scene = sceneIn(Store::bands);
    const View before = viewOf(*scene);
    // Set only after the first view is taken, and reset before the second, because viewing the
    // scene has to load its bands too. The codec is shared, so a leftover setting would reach
    // other tests.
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
    // Only the error code is checked here, not what is left of the scene.
    EXPECT_LT(operation.apply(scene.get()), 0) << operation.name;
  }
}

// Turning over in place, and the rotations that the perspective makes a half turn of. Whatever ends one part way, the
// rows that were done are put back.
struct InPlace {
  const char* name;
  int32_t (*apply)(BitmapDesc*);
  uint32_t perspective;
};

int32_t rotateBy9000(BitmapDesc* bitmap) { return geoRotateBitmap(bitmap, 9000, ROTATE_FIT_IMAGE, 0); }
int32_t rotateBy18000(BitmapDesc* bitmap) { return geoRotateBitmap(bitmap, 18000, 0, 0); }
int32_t rotateBy27000(BitmapDesc* bitmap) { return geoRotateBitmap(bitmap, 27000, ROTATE_FIT_IMAGE, 0); }

// The perspective decides what happens to the stored rows. Where they are shown as columns, a
// mirror reverses the order of the rows and a flip reverses the pixels within each, the opposite
// of the upright cases.
const InPlace kInPlace[] = {
    {"mirror", [](BitmapDesc* b) { return geoMirrorBitmap(b); }, PERSP_TOP_LEFT},
    {"mirror of rows shown as columns", [](BitmapDesc* b) { return geoMirrorBitmap(b); }, PERSP_RIGHT_BOTTOM},
    {"flip", [](BitmapDesc* b) { return geoFlipBitmap(b); }, PERSP_BOTTOM_RIGHT},
    {"flip of rows shown as columns", [](BitmapDesc* b) { return geoFlipBitmap(b); }, PERSP_LEFT_TOP},
    {"half turn", [](BitmapDesc* b) { return geoTurnBitmap180(b, 0, 100); }, PERSP_TOP_RIGHT},
    {"by 9000", rotateBy9000, PERSP_LEFT_TOP},
    {"by 9000", rotateBy9000, PERSP_RIGHT_TOP},
    {"by 18000", rotateBy18000, PERSP_TOP_LEFT},
    {"by 18000", rotateBy18000, PERSP_BOTTOM_LEFT},
    {"by 27000", rotateBy27000, PERSP_RIGHT_BOTTOM},
    {"by 27000", rotateBy27000, PERSP_LEFT_BOTTOM},
};

// The perspective is kept beside the view because turned rows under a perspective that makes up
// for them would look the same. Comparing both catches a change that was only half undone.
struct Before {
  View view;
  uint32_t perspective;
  bool operator==(const Before&) const = default;
};

Before beforeOf(const BitmapDesc& scene) { return {viewOf(scene), scene.viewPerspective}; }

TEST(Failures, AStopAnywhereInTurningOverInPlacePutsBackTheRowsDone) {
  for (const InPlace& operation : kInPlace) {
    for (const Store store : {Store::mapped, Store::global, Store::user, Store::disk, Store::residentTiles,
                              Store::fileTiles, Store::runs, Store::bands}) {
      // Covers a stop at the start, two part way and one at 100, where even finished work has to
      // be undone.
      for (const uint32_t stopAt : {0u, 35u, 70u, 100u}) {
        SCOPED_TRACE(testing::Message() << operation.name << " on perspective " << operation.perspective << ", store "
                                        << static_cast<int>(store) << ", stopped at " << stopAt);
        TestBitmap scene = makeScene(9, 20, 1, operation.perspective, store);
        // Taken before the StatusLog exists, so that the operation is what gets stopped.
        const Before before = beforeOf(*scene);
        const StatusLog stop(stopAt);
        ASSERT_EQ(operation.apply(scene.get()), StatusLog::kStopped);
        EXPECT_EQ(beforeOf(*scene), before);
      }
    }
  }
}

TEST(Failures, ARowThatCannotBeStoredInTurningOverInPlacePutsBackTheRowsDone) {
  for (const InPlace& operation : kInPlace) {
    // Each storage is paired with a fault that can keep a row from being stored: a failed write
    // for the disk, a failed allocation for runs.
    for (const auto& [kind, fault] :
         {std::pair(Store::disk, Fault::write), std::pair(Store::runs, Fault::allocation)}) {
      // A plain copy for the lambda below to capture, as not every compiler lets a lambda capture
      // a structured binding.
      const Store store = kind;
      SCOPED_TRACE(testing::Message() << operation.name << " on perspective " << operation.perspective << ", store "
                                      << static_cast<int>(store));
      TestBitmap scene = makeScene(9, 20, 1, operation.perspective, store);
      const Before before = beforeOf(*scene);
      ASSERT_EQ(operation.apply(scene.get()), SUCCESS);
      const Before after = beforeOf(*scene);
      scene = makeScene(9, 20, 1, operation.perspective, store);
      const auto check = [&](int32_t code) {
        // A run that succeeds despite the fault must match the clean run in view and perspective.
        // One that fails must match the start, and its scene goes into the next run, so rows not
        // put back would show up again.
        EXPECT_EQ(beforeOf(*scene), code == SUCCESS ? after : before) << code;
        if (code == SUCCESS) scene = makeScene(9, 20, 1, operation.perspective, store);
      };
      EXPECT_GT(failEachInTurn(
                    fault, [&] { return operation.apply(scene.get()); }, check),
                0);
    }
  }
}

}  // namespace
}  // namespace vexo::test
