// The matrix stack: loads, products on the right, push and pop, rotations in degrees.

#include <gtest/gtest.h>

#include <cmath>

#include "zqgapi_lib/zqgapi_null.h"

namespace zq {
namespace {

// Filled row by row: row r, column c, both from 0, is m[r * 4 + c], so a translation by
// mtx_translate stands in m[12] to m[14].
struct Matrix {
  float m[16];
};

Matrix get(zqgapi& api) {
  Matrix r{};
  api.mtx_get(r.m);
  return r;
}

TEST(MatrixStack, ProductsPutTheNewTransformOnTheRight) {
  zqgapi_null api;
  api.mtx_loadScaling(2, 3, 1);
  api.mtx_translate(10, 20, 0);  // scale first, then move: (x * 2 + 10, y * 3 + 20)
  Matrix m = get(api);
  EXPECT_FLOAT_EQ(m.m[0], 2);
  EXPECT_FLOAT_EQ(m.m[5], 3);
  EXPECT_FLOAT_EQ(m.m[12], 10);
  EXPECT_FLOAT_EQ(m.m[13], 20);

  api.mtx_loadTranslation(10, 20, 0);
  api.mtx_scale(2, 3, 1);  // move, then scale: (x + 10) * 2
  m = get(api);
  // The scale also acts on the earlier move: 10 * 2 = 20 and 20 * 3 = 60.
  EXPECT_FLOAT_EQ(m.m[12], 20);
  EXPECT_FLOAT_EQ(m.m[13], 60);
}

TEST(MatrixStack, RotationsUseTheDegreeDivisor) {
  zqgapi_null api;
  api.mtx_loadRotationZ(90);
  // Divided in double and narrowed to float once, because the exact comparisons below allow no
  // difference in rounding.
  const float a = static_cast<float>(90.0 / 57.29577791868205);
  Matrix m = get(api);
  EXPECT_EQ(m.m[0], std::cos(a));
  EXPECT_EQ(m.m[1], std::sin(a));
  EXPECT_EQ(m.m[4], -std::sin(a));
  EXPECT_NE(m.m[0], 0.0f) << "the divisor is slightly below 180/pi";

  api.mtx_loadRotationX(30);
  m = get(api);
  const float b = static_cast<float>(30.0 / 57.29577791868205);
  EXPECT_EQ(m.m[5], std::cos(b));
  EXPECT_EQ(m.m[6], std::sin(b));
  EXPECT_EQ(m.m[9], -std::sin(b));

  api.mtx_loadRotationY(30);
  m = get(api);
  EXPECT_EQ(m.m[2], -std::sin(b));
  EXPECT_EQ(m.m[8], std::sin(b));

  api.mtx_loadIdentity();
  api.mtx_rotateZ(45);
  api.mtx_rotateZ(-45);
  m = get(api);
  // The two rotations cancel only up to float rounding, hence a tolerance here.
  EXPECT_NEAR(m.m[0], 1.0f, 1e-6);
  EXPECT_NEAR(m.m[1], 0.0f, 1e-6);
}

TEST(MatrixStack, PushPopAndTextureTranslation) {
  zqgapi_null api;
  api.mtx_loadTranslation(1, 2, 3);
  api.mtx_push();
  // The z scale of 0 does not wipe out the 2D translation, which must arrive in the third row at
  // full size.
  api.mtx_loadScaling(0.5f, 0.25f, 0);
  api.mtx_translate2D(0.125f, 0.375f);
  Matrix m = get(api);
  EXPECT_FLOAT_EQ(m.m[8], 0.125f);  // row 3, column 1
  EXPECT_FLOAT_EQ(m.m[9], 0.375f);  // row 3, column 2
  EXPECT_EQ(api.mtx_pop(), 0);
  m = get(api);
  EXPECT_FLOAT_EQ(m.m[12], 1);
  EXPECT_FLOAT_EQ(m.m[14], 3);
  EXPECT_EQ(api.mtx_pop(), E_FAIL) << "the last matrix stays";

  // Sixteen different values, so a transposed or shifted copy in mtx_set or mtx_get would be
  // noticed.
  const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  api.mtx_set(values);
  m = get(api);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m[i], values[i]);
}

}  // namespace
}  // namespace zq
