#pragma once
// CGfxPipeCmd: one recorded command of the render pipe. Parameters that could be kept in
// 32-bit fields are pointer-sized here, so a field can carry an integer, a float's bits or a
// pointer; nothing of a command is ever written to a file.

#include <bit>
#include <cstdint>

namespace zq {

struct CGfxPipeCmd {
  int16_t sOpcode = 0;
  uint16_t usFlags = 0;  // GFXCMD_RECT: the command carries a screen rectangle in sX, sY, sW, sH
  uintptr_t lParamA = 0;
  uintptr_t pParamB = 0;
  int16_t sX = 0;
  int16_t sY = 0;
  float fX = 0;
  float fY = 0;
  uintptr_t lParamC = 0;
  uintptr_t lParamD = 0;
  int16_t sW = 0;
  int16_t sH = 0;

  static uintptr_t fromInt(int32_t v) { return static_cast<uintptr_t>(static_cast<uint32_t>(v)); }
  static uintptr_t fromFloat(float v) { return std::bit_cast<uint32_t>(v); }
  static uintptr_t fromPtr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
  static int32_t asInt(uintptr_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
  static float asFloat(uintptr_t v) { return std::bit_cast<float>(static_cast<uint32_t>(v)); }
  template <class T>
  static T* asPtr(uintptr_t v) {
    return reinterpret_cast<T*>(v);
  }
};

constexpr uint16_t GFXCMD_RECT = 0x8000;

// Opcodes of the engine; the game's own begin at 2002.
enum : int16_t {
  GFXOP_SETBLENDFX = 0,
  GFXOP_SETCOLOR = 1,
  GFXOP_SETCOLORS4 = 2,
  GFXOP_SETLINEWIDTH = 3,
  GFXOP_SETVIEWPORT = 4,
  GFXOP_SETSHADOWLEVEL = 5,
  GFXOP_SETINFLATE = 6,
  GFXOP_SETSCALE = 7,
  GFXOP_SETPUREGFXEFFECT = 8,
  GFXOP_SETLAYER = 9,
  GFXOP_SETSCROLL = 10,
  GFXOP_MASKBUFFER = 11,
  GFXOP_SETMESHOFFSET = 12,
  GFXOP_SETANGLES = 13,
  GFXOP_MARK = 15,
  GFXOP_SETMESHTEXTURE = 16,
  GFXOP_RESERVED17 = 17,
  GFXOP_SETMINTILEBLEND = 18,
  GFXOP_SETFONT = 19,
  GFXOP_RESERVED20 = 20,
  GFXOP_SETMESHSCALE = 21,
  GFXOP_SETPIVOT = 22,
  GFXOP_CLEARPIVOT = 23,
  GFXOP_SETCOLORSCENTER = 24,
  GFXOP_RESERVED25 = 25,
  GFXOP_RESERVED26 = 26,
  GFXOP_PUSHVIEWPORT = 100,
  GFXOP_POPVIEWPORT = 101,
  GFXOP_POPSCALE = 102,
  GFXOP_POPINFLATE = 103,
  GFXOP_PUSHINFLATE = 104,
  GFXOP_PUSHSCALE = 105,
  GFXOP_PUSHPUREGFXEFFECT = 106,
  GFXOP_POPPUREGFXEFFECT = 107,
  GFXOP_DRAWPUREGFXAT = 200,
  GFXOP_DRAWRECT = 203,
  GFXOP_DRAWFRAME = 204,
  GFXOP_DRAWLINE = 205,
  GFXOP_DRAWCIRCLE = 207,
  GFXOP_DRAWPUREGFXSHADOW = 208,
  GFXOP_DRAWCIRCLEFILLED = 209,
  GFXOP_DRAWMINTILE = 212,
  GFXOP_DRAWMINTILEBLENDED = 213,
  GFXOP_DRAWMESHAT = 215,
  GFXOP_DRAWPUREGFX = 216,
  GFXOP_RESERVED217 = 217,
  GFXOP_DRAWTEXT = 218,
  GFXOP_RESERVED219 = 219,
  GFXOP_DRAWPUREGFXSPLITIMG = 220,
  GFXOP_DRAWRECTTEXTURE = 221,
  GFXOP_DRAWCIRCLEROTATED = 222,
  GFXOP_CACHEPUREGFX = 400,
  GFXOP_SCENEBEGIN = 501,
  GFXOP_SCENEEND = 502,
  GFXOP_RESERVED503 = 503,
  GFXOP_SCENEFLUSH = 504,
};

}  // namespace zq
