// A plain OpenGL 3.3 program drawing gfx_bench's quad frame, as the yardstick for the device.
#include "bench/glquadreference.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

namespace zq::bench {

namespace {

// Positions arrive already in clip space, so no matrix or screen size is needed here. Locations 0,
// 1 and 2 must match the attribute indices that open() sets up.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 a_pos;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
out vec2 v_uv;
out vec4 v_color;
void main() {
  gl_Position = vec4(a_pos, 0.0, 1.0);
  v_uv = a_uv;
  v_color = a_color;
}
)";

// u_texture is never assigned, and a sampler uniform starts at 0, so it reads texture unit 0, the
// unit drawFrame() selects and setBlend() binds its sampler to.
const char* const kFragmentShader = R"(#version 330 core
in vec2 v_uv;
in vec4 v_color;
uniform sampler2D u_texture;
out vec4 o_color;
void main() { o_color = texture(u_texture, v_uv) * v_color; }
)";

// A failed compile deletes the shader and gives 0, which GL never hands out as a shader name, so
// the caller need only test for zero.
GLuint compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  glDeleteShader(shader);
  return 0;
}

// ARGB as the bytes R, G, B, A in memory.
uint32_t toRgba(uint32_t argb) {
  // Green and alpha stay in place while red and blue change ends: 0xFF102030 becomes 0xFF302010,
  // which a little-endian machine stores as the bytes 10 20 30 FF.
  return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// The engine's blend modes of the frame as the device draws them: mode 3 blends by the source
// alpha with linear filtering, mode 0 replaces with point sampling.
void setBlend(int16_t mode, GLuint pointSampler, GLuint linearSampler) {
  if (mode == 3) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  } else {
    glDisable(GL_BLEND);
  }
  // A bound sampler object overrides the texture's own filter settings, so one texture can serve
  // both modes without being changed between runs.
  glBindSampler(0, mode == 3 ? linearSampler : pointSampler);
}

// The bindings and blend state the device keeps between its calls, put back after the frame.
class SavedState {
public:
  SavedState() {
    glGetIntegerv(GL_CURRENT_PROGRAM, &m_program);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &m_vao);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_buffer);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_texture);
    glGetIntegerv(GL_SAMPLER_BINDING, &m_sampler);
    // Draw and read frame buffers are kept apart because drawFrame() binds different ones to them
    // for its blit.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &m_drawFbo);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &m_readFbo);
    glGetIntegerv(GL_VIEWPORT, m_viewport);
    glGetIntegerv(GL_BLEND_SRC_RGB, &m_srcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &m_dstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &m_srcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &m_dstAlpha);
    m_blend = glIsEnabled(GL_BLEND);
  }
  SavedState(const SavedState&) = delete;
  SavedState& operator=(const SavedState&) = delete;
  ~SavedState() {
    glUseProgram(GLuint(m_program));
    glBindVertexArray(GLuint(m_vao));
    glBindBuffer(GL_ARRAY_BUFFER, GLuint(m_buffer));
    glBindTexture(GL_TEXTURE_2D, GLuint(m_texture));
    glBindSampler(0, GLuint(m_sampler));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(m_drawFbo));
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(m_readFbo));
    glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
    // Colour and alpha factors go back separately, because the glBlendFunc in setBlend()
    // overwrites both pairs.
    glBlendFuncSeparate(GLenum(m_srcRgb), GLenum(m_dstRgb), GLenum(m_srcAlpha), GLenum(m_dstAlpha));
    if (m_blend) glEnable(GL_BLEND); else glDisable(GL_BLEND);
  }

private:
  GLint m_program = 0, m_vao = 0, m_buffer = 0, m_texture = 0, m_sampler = 0, m_drawFbo = 0, m_readFbo = 0;
  GLint m_viewport[4] = {};
  GLint m_srcRgb = 0, m_dstRgb = 0, m_srcAlpha = 0, m_dstAlpha = 0;
  GLboolean m_blend = GL_FALSE;
};

}  // namespace

GlQuadReference::~GlQuadReference() {
  // A zero program means open() did not get as far as making any of the objects below. If it
  // stopped later, the names still 0 are ignored by the GL delete calls. The context must still be
  // current here.
  if (!m_program) return;
  glDeleteTextures(GLsizei(m_textures.size()), m_textures.data());
  glDeleteSamplers(2, m_samplers);
  glDeleteFramebuffers(1, &m_fbo);
  glDeleteTextures(1, &m_colour);
  glDeleteBuffers(1, &m_buffer);
  glDeleteVertexArrays(1, &m_vao);
  glDeleteProgram(m_program);
}

bool GlQuadReference::open(int32_t width, int32_t height, const std::vector<std::vector<uint16_t>>& texturePixels) {
  // Being a local, this puts the bindings back on every return below, the failing ones included.
  const SavedState saved;
  m_width = width;
  m_height = height;
  const GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vs || !fs) return false;
  m_program = glCreateProgram();
  glAttachShader(m_program, vs);
  glAttachShader(m_program, fs);
  glLinkProgram(m_program);
  // An attached shader is only marked for deletion here; GL frees it together with the program.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
  if (!linked) return false;

  glGenVertexArrays(1, &m_vao);
  glGenBuffers(1, &m_buffer);
  // The vertex array records the attribute layout and, at each glVertexAttribPointer, the buffer
  // bound at that moment. Both must therefore be bound before the calls below; drawFrame() then
  // gets the whole layout back by binding the vertex array alone.
  glBindVertexArray(m_vao);
  glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
  glEnableVertexAttribArray(2);
  // GL_TRUE maps each byte from 0..255 to 0..1. The bytes are read in memory order, which is why
  // toRgba() puts red first.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, rgba)));

  m_textures.resize(texturePixels.size());
  glGenTextures(GLsizei(m_textures.size()), m_textures.data());
  for (size_t t = 0; t < m_textures.size(); ++t) {
    glBindTexture(GL_TEXTURE_2D, m_textures[t]);
    // This format pair reads each 16-bit value with alpha in bit 15, then red, green and blue down
    // to bit 0, so A1R5G5B5 goes in unconverted. The size is fixed: every inner vector must hold
    // at least 64 * 64 = 4096 values.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB5_A1, 64, 64, 0, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV,
                 texturePixels[t].data());
    // Only level 0 is uploaded; naming it the last level keeps the texture complete even under a
    // filter that uses mipmaps.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  }
  // Index 0 samples points and index 1 linearly, the order in which drawFrame() passes them to
  // setBlend().
  glGenSamplers(2, m_samplers);
  for (int i = 0; i < 2; ++i) {
    glSamplerParameteri(m_samplers[i], GL_TEXTURE_MIN_FILTER, i ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(m_samplers[i], GL_TEXTURE_MAG_FILTER, i ? GL_LINEAR : GL_NEAREST);
  }

  glGenTextures(1, &m_colour);
  glBindTexture(GL_TEXTURE_2D, m_colour);
  // The null pointer only reserves storage; the texture is the colour target of m_fbo.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &m_fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_colour, 0);
  const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  return complete && glGetError() == GL_NO_ERROR;
}

void GlQuadReference::drawFrame(const std::vector<ReferenceQuad>& quads) {
  // Every quad as two triangles in clip space, uploaded at once.
  m_vertices.clear();
  // Pixels become clip coordinates from -1 to 1. With a width of 800, sx is 0.0025, so x = 400
  // gives 0 and x = 800 gives 1. Pixel rows count downwards and clip y upwards, hence the
  // subtraction from 1 for t and b.
  const float sx = 2.0f / float(m_width);
  const float sy = 2.0f / float(m_height);
  for (const ReferenceQuad& q : quads) {
    const float l = float(q.x) * sx - 1.0f;
    const float r = float(q.x + q.w) * sx - 1.0f;
    const float t = 1.0f - float(q.y) * sy;
    const float b = 1.0f - float(q.y + q.h) * sy;
    const uint32_t c = toRgba(q.argb);
    const Vertex tl{l, t, 0, 0, c}, tr{r, t, 1, 0, c}, bl{l, b, 0, 1, c}, br{r, b, 1, 1, c};
    // Six vertices per quad, in quad order; the draw calls below rely on this to turn quad indices
    // into vertex indices.
    m_vertices.insert(m_vertices.end(), {tl, tr, bl, tr, br, bl});
  }

  const SavedState saved;
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glViewport(0, 0, m_width, m_height);
  glUseProgram(m_program);
  glBindVertexArray(m_vao);
  glBindBuffer(GL_ARRAY_BUFFER, m_buffer);
  // Respecifying the whole store each frame lets the driver hand out new memory instead of waiting
  // for draws that still read the old one.
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m_vertices.size() * sizeof(Vertex)), m_vertices.data(), GL_STREAM_DRAW);
  glActiveTexture(GL_TEXTURE0);

  // One draw call per run of quads that share texture and blend mode.
  size_t runStart = 0;
  // The loop runs one step past the last quad so that the final run is drawn too; the size test
  // comes first and keeps quads[i] from being read there. In gfx_bench's frame the texture changes
  // every 25 quads and the blend mode every 50, so 5,000 quads make 200 draws.
  for (size_t i = 0; i <= quads.size(); ++i) {
    const bool runEnds = i == quads.size() || (i > runStart && (quads[i].texture != quads[runStart].texture ||
                                                                quads[i].blend != quads[runStart].blend));
    if (!runEnds) continue;
    // False only for an empty list, which then draws nothing.
    if (i > runStart) {
      glBindTexture(GL_TEXTURE_2D, m_textures[size_t(quads[runStart].texture)]);
      setBlend(quads[runStart].blend, m_samplers[0], m_samplers[1]);
      // The second run of that frame starts at quad 25: first vertex 150, 150 vertices.
      glDrawArrays(GL_TRIANGLES, GLint(runStart * 6), GLsizei((i - runStart) * 6));
    }
    runStart = i;
  }

  // Shown as the device shows its back buffer: flipped onto the window, swapped, cleared.
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(window, &width, &height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // The destination's y runs from height to 0, which turns the picture over during the copy. Equal
  // sizes copy pixel for pixel; otherwise the blit scales with linear filtering.
  glBlitFramebuffer(0, 0, m_width, m_height, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                    width == m_width && height == m_height ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(window);
  // Drawing still points at the window after the blit, so m_fbo is bound again for the clear to
  // empty it for the next frame.
  glBindFramebuffer(GL_FRAMEBUFFER, m_fbo);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace zq::bench
