#pragma once
// A plain OpenGL 3.3 program drawing the quad frame of gfx_bench: the same quads, textures, colours
// and blend switches, one buffer upload a frame and one draw call per run of one texture, into a
// frame buffer of the same size that is shown the way the device shows its back buffer. It runs on
// the context the engine made current, so both draw on the same device in the same run.

#include <cstdint>
#include <vector>

namespace zq::bench {

// One quad of the frame: its texture (0..3), place, size, colour and blend mode (0 or 3).
struct ReferenceQuad {
  int32_t texture;
  int32_t x, y, w, h;
  uint32_t argb;
  int16_t blend;
};

class GlQuadReference {
public:
  GlQuadReference() = default;
  GlQuadReference(const GlQuadReference&) = delete;
  GlQuadReference& operator=(const GlQuadReference&) = delete;
  ~GlQuadReference();

  // Makes the program, the buffer, the samplers and the textures (64 x 64 A1R5G5B5 pixels given
  // per texture) on the current context; false when something could not be made.
  bool open(int32_t width, int32_t height, const std::vector<std::vector<uint16_t>>& texturePixels);
  // Draws one frame and shows it.
  void drawFrame(const std::vector<ReferenceQuad>& quads);

private:
  struct Vertex {
    float x, y, u, v;
    uint32_t rgba;
  };
  int32_t m_width = 0;
  int32_t m_height = 0;
  uint32_t m_program = 0;
  uint32_t m_vao = 0;
  uint32_t m_buffer = 0;
  uint32_t m_fbo = 0;
  uint32_t m_colour = 0;
  std::vector<uint32_t> m_textures;
  uint32_t m_samplers[2] = {};  // point and linear sampling
  std::vector<Vertex> m_vertices;
};

}  // namespace zq::bench
