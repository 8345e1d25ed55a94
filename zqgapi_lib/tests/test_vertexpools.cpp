// Vertex-cache pools as rings with serials, texture pools, binding and primitive counts, checked
// on the OpenGL device and on the null device alike.

#include <gtest/gtest.h>

#include <string>

#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/tests/gapitest.h"

namespace zq {
namespace {

// Places a new reference of count vertices in the pool: the lock's result.
int32_t place(zqgapi& api, VCRef& ref, int16_t pool, int32_t count) {
  api.vcp_initRef(&ref, pool, count);
  const int32_t result = api.vcp_lock(&ref);
  // Unlocks even if the lock failed, and leaves the vertices unwritten: the callers look only at
  // the range, the serial and the result.
  api.vcp_unlock();
  return result;
}

// Declared without a body, so a device type added to the list needs its own specialization before
// the tests link.
template <class Device>
std::unique_ptr<zqgapi_common> openDevice();

template <>
std::unique_ptr<zqgapi_common> openDevice<zqgapi_bm>() {
  return test::openGLDevice(32, 32);
}

template <>
std::unique_ptr<zqgapi_common> openDevice<zqgapi_bm_null>() {
  // The size has to be set before subapi_init. It matches the OpenGL device, so both must give the
  // same answers to the screen queries.
  auto api = std::make_unique<zqgapi_bm_null>();
  api->lBBWidth = 32;
  api->lBBHeight = 32;
  EXPECT_EQ(api->subapi_init(), 0);
  return api;
}

template <class Device>
class DeviceTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Installed before the device is opened, so that reports made during creation are collected
    // too.
    gapiSetReportSink([this](const std::string& line) { reports += line; });
    api = openDevice<Device>();
    ASSERT_NE(api, nullptr);
  }
  void TearDown() override {
    // The device goes first, while the sink can still take its last reports. The sink holds a
    // pointer to this fixture and must be removed before the fixture is gone.
    api.reset();
    gapiSetReportSink(nullptr);
  }
  std::unique_ptr<zqgapi_common> api;
  std::string reports;
};

using Devices = ::testing::Types<zqgapi_bm, zqgapi_bm_null>;
TYPED_TEST_SUITE(DeviceTest, Devices);

TYPED_TEST(DeviceTest, DynamicPoolIsARingThatInvalidatesOnWrap) {
  // The fixture is a template, so its members are reached only through this->.
  zqgapi& api = *this->api;
  ASSERT_EQ(api.vcp_create(0, 100), 0);
  VCRef a;
  VCRef b;
  api.vcp_initRef(&a, 0, 60);
  api.vcp_initRef(&b, 0, 60);
  EXPECT_EQ(a.lSerial, -1);
  EXPECT_FALSE(api.vcp_isRefValid(&a));
  ASSERT_EQ(api.vcp_lock(&a), 0);
  EXPECT_TRUE(api.vcp_isLocked(&a));
  api.vcp_unlock();
  EXPECT_FALSE(api.vcp_isLocked(&a));
  EXPECT_EQ(a.first(), 0);
  EXPECT_TRUE(api.vcp_isRefValid(&a));
  // The first lock took vertices 0 to 59 of 100, which leaves exactly 40.
  EXPECT_TRUE(api.vcp_hasRoom(0, 40));
  EXPECT_FALSE(api.vcp_hasRoom(0, 41));

  // 60 vertices do not fit in the remaining 40, so the pool starts again at vertex 0. Every
  // reference placed before then counts as invalid, as its vertices may be overwritten.
  ASSERT_EQ(api.vcp_lock(&b), 0);
  api.vcp_unlock();
  EXPECT_FALSE(api.vcp_isRefValid(&a)) << "the pool reset at the second lock";
  EXPECT_TRUE(api.vcp_isRefValid(&b));
  EXPECT_EQ(b.first(), 0);
  EXPECT_EQ(b.count(), 60);
  EXPECT_GT(b.lSerial, a.lSerial);
  EXPECT_EQ(api.pipe_renderVC(&a, GAPI_PRIM_TRIANGLESTRIP), E_FAIL) << "discarded vertices are never drawn";

  EXPECT_EQ(api.vcp_reset(0), 0);
  EXPECT_FALSE(api.vcp_isRefValid(&b));
  EXPECT_EQ(api.vcp_reset(7), E_FAIL);
}

TYPED_TEST(DeviceTest, RecreatedPoolKeepsSerialsGrowing) {
  zqgapi& api = *this->api;
  ASSERT_EQ(api.vcp_create(1, 64), 0);
  VCRef old;
  ASSERT_EQ(place(api, old, 1, 4), 0);
  EXPECT_TRUE(api.vcp_isRefValid(&old));
  EXPECT_EQ(api.vcp_free(1), 0);
  EXPECT_FALSE(api.vcp_isRefValid(&old));
  ASSERT_EQ(api.vcp_create(1, 64), 0);
  // The serials go on counting across vcp_free and vcp_create. If they started again, an old
  // serial could match a new one, and the old reference would silently draw other vertices.
  EXPECT_FALSE(api.vcp_isRefValid(&old)) << "a reference from before the re-creation stays invalid";
  VCRef fresh;
  ASSERT_EQ(place(api, fresh, 1, 4), 0);
  EXPECT_GT(fresh.lSerial, old.lSerial);
  // Re-creating over an existing pool also carries its serial on.
  ASSERT_EQ(api.vcp_create(1, 64), 0);
  EXPECT_FALSE(api.vcp_isRefValid(&fresh));
}

TYPED_TEST(DeviceTest, StaticPoolWrapsWithoutInvalidating) {
  zqgapi& api = *this->api;
  ASSERT_EQ(api.vcp_create(1, 10), 0);
  VCRef a;
  VCRef b;
  ASSERT_EQ(place(api, a, 1, 6), 0);
  // 6 + 6 exceeds the capacity of 10, so this range also starts at 0 and shares its vertices with
  // the first. Pool 1 keeps the older reference valid all the same, unlike pool 0.
  ASSERT_EQ(place(api, b, 1, 6), 0);
  EXPECT_EQ(b.first(), 0);
  EXPECT_TRUE(api.vcp_isRefValid(&a));
}

TYPED_TEST(DeviceTest, SecondLockFailsAndKeepsTheFirst) {
  zqgapi& api = *this->api;
  ASSERT_EQ(api.vcp_create(0, 100), 0);
  VCRef a;
  VCRef b;
  api.vcp_initRef(&a, 0, 4);
  api.vcp_initRef(&b, 0, 4);
  ASSERT_EQ(api.vcp_lock(&a), 0);
  // There is room for both ranges, but only one may be locked at a time: the vc_ calls name no
  // reference and write to the one locked range.
  EXPECT_EQ(api.vcp_lock(&b), E_FAIL);
  EXPECT_TRUE(api.vcp_isLocked(&a));
  EXPECT_EQ(api.vc_pos2(1, 2), 0) << "the first lock still takes vertices";
  api.vcp_unlock();
  EXPECT_EQ(api.vc_pos2(1, 2), E_FAIL) << "nothing locked";

  VCRef missing;
  api.vcp_initRef(&missing, 5, 4);
  EXPECT_EQ(api.vcp_lock(&missing), E_FAIL);
  EXPECT_NE(this->reports.find("[E] zqgapi("), std::string::npos);
  // The code in the report is E_FAIL, the result of looking up a pool that was never created.
  EXPECT_NE(this->reports.find("vcp_get failed res: 0x80004005\n"), std::string::npos);
}

TYPED_TEST(DeviceTest, FillingStaysInsideTheLockedRange) {
  zqgapi& api = *this->api;
  ASSERT_EQ(api.vcp_create(0, 100), 0);
  VCRef a;
  api.vcp_initRef(&a, 0, 2);
  ASSERT_EQ(api.vcp_lock(&a), 0);
  const float three[6] = {0, 0, 1, 1, 2, 2};
  // Three points do not fit in a range of two, and the call writes none of them: the next call
  // still finds room for two.
  EXPECT_EQ(api.vc_addPoints2D(three, 3), E_FAIL);
  EXPECT_EQ(api.vc_addPoints2D(three, 2), 0);
  // The counter stands behind the second vertex until vc_reset. After that the colour goes to
  // vertex 0 and leaves its position alone.
  EXPECT_EQ(api.vc_color(0xFF00FF00), E_FAIL);
  EXPECT_EQ(api.vc_reset(), 0);
  EXPECT_EQ(api.vc_color(0xFF00FF00), 0);
  api.vcp_unlock();
  // The pool keeps its vertices in memory, so they can be read after the unlock.
  const VCPool* pool = api.vcp_getPool(0);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->vertices[1].x, 1.0f);
  EXPECT_EQ(pool->vertices[0].color, 0xFF00FF00u);
}

TYPED_TEST(DeviceTest, GamePoolRules) {
  zqgapi& api = *this->api;
  ASSERT_EQ(api.tp_create(0), 0);
  ASSERT_EQ(api.tp_create(1), 0);
  ASSERT_EQ(api.tp_create(2), 0);
  TextureRef ref;
  // Marker values that show whether a failed creation touches the reference.
  ref.sPool = 77;
  ref.lSize = 123;
  EXPECT_NE(api.texture_create(&ref, 2, 16, 16, GAPI_FMT_A1R5G5B5), 0);
  EXPECT_EQ(ref.sPool, 77) << "pool 2 creates nothing and leaves the reference";
  EXPECT_EQ(ref.lSize, 123u);
  EXPECT_EQ(ref.hTexture, 0u);

  ASSERT_EQ(api.texture_create(&ref, 0, 16, 8, GAPI_FMT_A1R5G5B5), 0);
  EXPECT_EQ(ref.sPool, 0);
  // Height 8 in the upper half and width 16 in the lower: 8 * 65536 + 16 = 524288 + 16.
  EXPECT_EQ(ref.lSize, (8u << 16) | 16u);
  EXPECT_EQ(api.tp_getPool(0)->textures.size(), 1u);
  EXPECT_EQ(api.tp_getPool(9), nullptr);

  EXPECT_NE(api.vcp_create(3, 10), 0);
  EXPECT_EQ(api.vcp_getPool(3), nullptr);

  // Render targets only from pool 1.
  EXPECT_EQ(api.renderTexture_open(&ref), E_FAIL);
  TextureRef target;
  ASSERT_EQ(api.texture_create(&target, 1, 8, 8, GAPI_FMT_A8R8G8B8), 0);
  EXPECT_EQ(api.renderTexture_open(&target), 0);
  EXPECT_EQ(api.renderTexture_open(&target), E_FAIL) << "a texture is already the target";
  EXPECT_EQ(api.renderTexture_close(), 0);

  EXPECT_EQ(api.texture_release(&ref), 0);
  EXPECT_EQ(ref.hTexture, 0u);
  EXPECT_TRUE(api.tp_getPool(0)->textures.empty());
  EXPECT_EQ(api.tp_free(1), 0);
  EXPECT_EQ(api.tp_free(1), E_FAIL);
}

TYPED_TEST(DeviceTest, TextureBindIsCachedAndReleasedBindsNothing) {
  zqgapi_common& api = *this->api;
  ASSERT_EQ(api.tp_create(0), 0);
  TextureRef ref;
  ASSERT_EQ(api.texture_create(&ref, 0, 4, 4, GAPI_FMT_A8R8G8B8), 0);
  api.pipe_begin();
  // Counted from here, since earlier calls may have bound textures already.
  const uint64_t before = api.stats().textureBinds;
  api.pipe_setTexture(&ref);
  api.pipe_setTexture(&ref);
  EXPECT_EQ(api.stats().textureBinds, before + 1);
  // The release clears the handle in ref only; the copy keeps the old one, and the device has to
  // notice that this texture is gone.
  TextureRef copy = ref;
  api.texture_release(&ref);
  api.pipe_setTexture(&copy);  // a released texture: no texture
  api.pipe_setTexture(nullptr);
  // The release, the stale copy and the null together add a single bind, because the last two
  // calls ask for the same state: no texture.
  EXPECT_EQ(api.stats().textureBinds, before + 2);
  api.pipe_end();
}

TYPED_TEST(DeviceTest, PrimitiveCounts) {
  zqgapi_common& api = *this->api;
  ASSERT_EQ(api.vcp_create(0, 100), 0);
  api.pipe_begin();
  struct Case {
    int32_t kind;
    int32_t vertices;
    int32_t primitives;
  };
  // A list makes n / 3 primitives, rounded down (8 vertices give 2), a line strip n - 1, a
  // triangle strip or fan n - 2.
  const Case cases[] = {
      {GAPI_PRIM_TRIANGLELIST, 8, 2}, {GAPI_PRIM_TRIANGLELIST, 3, 1}, {GAPI_PRIM_LINESTRIP, 2, 1},
      {GAPI_PRIM_LINESTRIP, 5, 4},    {GAPI_PRIM_TRIANGLESTRIP, 4, 2}, {GAPI_PRIM_TRIANGLEFAN, 6, 4},
  };
  for (const Case& c : cases) {
    VCRef ref;
    api.vcp_initRef(&ref, 0, c.vertices);
    ASSERT_EQ(api.vcp_lock(&ref), 0);
    for (int32_t i = 0; i < c.vertices; ++i) api.vc_pos2(static_cast<float>(i), static_cast<float>(i % 2));
    api.vcp_unlock();
    EXPECT_EQ(api.pipe_renderVC(&ref, c.kind), 0);
    EXPECT_EQ(api.stats().lastPrimitiveCount, c.primitives) << "kind " << c.kind << ", " << c.vertices;
  }
  VCRef ref;
  api.vcp_initRef(&ref, 0, 3);
  api.vcp_lock(&ref);
  EXPECT_EQ(api.pipe_renderVC(&ref, GAPI_PRIM_TRIANGLELIST), 0) << "a still locked range is unlocked first";
  EXPECT_FALSE(api.vcp_isLocked(&ref));
  EXPECT_EQ(api.pipe_renderVC(&ref, 9), E_FAIL);
  api.pipe_end();
}

TYPED_TEST(DeviceTest, DeviceQueries) {
  zqgapi_common& api = *this->api;
  EXPECT_EQ(api.screen_getMem(), 32 * 32 * 3);
  EXPECT_EQ(api.screen_getFormat(), D3DFMT_X8R8G8B8);
  EXPECT_GT(api.gpu_getMem(), 0u);
  EXPECT_EQ(api.subapi_check(), 0);
  // Request 2 asks whether the device is usable, 0 for yes and 1 without a device. Request 1
  // switches the dialog-box mode by its value.
  EXPECT_EQ(api.pdc_do(2, 0, 0), 0);
  EXPECT_EQ(api.pdc_do(1, 1, 0), 0);
  EXPECT_TRUE(api.dialogBoxMode());
  api.pdc_do(1, 0, 0);
  EXPECT_EQ(api.presentInterval(), GAPI_PRESENT_INTERVAL_DEFAULT) << "windowed: the default interval";
  EXPECT_EQ(api.pipe_begin(), 0);
  // Begin and end must alternate: a second begin in an open frame is refused, and so is an end
  // without a frame.
  EXPECT_EQ(api.pipe_begin(), D3DERR_INVALIDCALL);
  EXPECT_EQ(api.pipe_end(), 0);
  EXPECT_EQ(api.pipe_end(), D3DERR_INVALIDCALL);
  EXPECT_EQ(api.pipe_flush(), 0);

  EXPECT_EQ(api.subapi_free(), 0);
  EXPECT_EQ(api.pdc_do(2, 0, 0), 1) << "no device";
  EXPECT_EQ(api.gpu_getMem(), zqgapi_common::kDefaultGpuMemBytes) << "a configured amount, never 0";
  EXPECT_EQ(api.screen_getMem(), -1);
  EXPECT_EQ(api.pipe_begin(), E_FAIL);
  // Setting a state still succeeds without a device, whereas beginning a frame fails and is
  // reported.
  EXPECT_EQ(api.pipe_setColor(0), 0);
  EXPECT_NE(this->reports.find("[E] zqgapi("), std::string::npos);
  EXPECT_NE(this->reports.find("pipe_begin: g_pDevice = 0 res: 0x00000000\n"), std::string::npos);
  EXPECT_NE(this->reports.find("(i) zqgapi("), std::string::npos);
  EXPECT_NE(this->reports.find("): subapi_free()\n"), std::string::npos);
}

}  // namespace
}  // namespace zq
