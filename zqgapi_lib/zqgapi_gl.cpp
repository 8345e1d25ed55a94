#include "zqgapi_lib/zqgapi_gl.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>

#include "zqgapi_lib/gapireport.h"
#include "zqgapi_lib/glbatch.h"

namespace zq {

namespace {

// The back-ends draw into framebuffer objects whose memory row 0 is the top of the picture, as
// the device conventions have it: clip-space y is negated, so viewports count from the top and a
// texture drawn into is later sampled the right way up. Depth goes from [0, 1] to [-1, 1].
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec4 a_pos;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_factor;
uniform mat4 u_transform;
uniform mat4 u_textureMatrix;
uniform bool u_textureTransform;
out vec4 v_color;
flat out vec4 v_factor;
out vec2 v_uv;
void main() {
  vec4 p = u_transform * a_pos;
  gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
  v_color = a_color;
  v_factor = a_factor;
  // A two-coordinate texture transform: the translation may sit in the third or the fourth row.
  v_uv = u_textureTransform ? (u_textureMatrix * vec4(a_uv, 1.0, 1.0)).xy : a_uv;
}
)";

// Stage 0 of the texture stages: TEX texture, DIF diffuse, TF texture factor (the constant colour,
// which each vertex carries so that a colour change keeps the batch), CUR current (the diffuse
// colour at stage 0), ITEX texture complement. The stage operations, the texture and the colour
// key are compiled in (see fragmentSource), so that each fragment runs only its own operations.
const char* const kFragmentShader = R"(
in vec4 v_color;
flat in vec4 v_factor;
in vec2 v_uv;
uniform sampler2D u_texture;
#if WRAP
uniform vec4 u_wrapRect;  // u0, v0, width, height
#endif
out vec4 o_color;
vec4 stage(int op, vec4 tex, vec4 dif, vec4 tf) {
  switch (op) {
    case 1: return tex;
    case 2: return dif;
    case 3: return tex * dif;
    case 4: return tf;
    case 5: return tex * tf;
    case 6: return dif * tf;
    case 9: return tex * dif;
    case 10: return dif * dif;
    case 16: return vec4(1.0) - tex;
    case 18: return (vec4(1.0) - tex) * dif;
    case 20: return (vec4(1.0) - tex) * tf;
    case 24: return (vec4(1.0) - tex) * dif;
    default: return dif;
  }
}
void main() {
#if HAS_TEXTURE && WRAP
  // Wrapping within a part of the texture: the level of detail follows the unwrapped coordinates,
  // so that the seams do not pick a coarser level.
  vec4 tex = textureGrad(u_texture, u_wrapRect.xy + fract((v_uv - u_wrapRect.xy) / u_wrapRect.zw) * u_wrapRect.zw,
                         dFdx(v_uv), dFdy(v_uv));
#elif HAS_TEXTURE
  vec4 tex = texture(u_texture, v_uv);
#else
  vec4 tex = vec4(1.0);
#endif
  vec3 rgb = stage(COLOR_OP, tex, v_color, v_factor).rgb;
  float a = stage(ALPHA_OP, tex, v_color, v_factor).a;
#if COLOR_KEY
  if (a < 0.5 / 255.0) discard;
#endif
  o_color = vec4(rgb, a);
}
)";


struct TextureFormatGL {
  GLenum internal;
  GLenum format;
  GLenum type;
  bool opaque;  // no alpha bits: alpha reads as 1
};

TextureFormatGL textureFormat(int32_t format) {
  switch (format) {
    case GAPI_FMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
    case GAPI_FMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, false};
    case GAPI_FMT_X1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, true};
    case GAPI_FMT_R5G6B5: return {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, true};
    case GAPI_FMT_X8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, true};
    default: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, false};
  }
}

// Device format numbers of render targets, as GL storage and read-back.
TextureFormatGL targetFormatGL(int32_t deviceFormat) {
  switch (deviceFormat) {
    case D3DFMT_R5G6B5: return textureFormat(GAPI_FMT_R5G6B5);
    case D3DFMT_X1R5G5B5: return textureFormat(GAPI_FMT_X1R5G5B5);
    case D3DFMT_A1R5G5B5: return textureFormat(GAPI_FMT_A1R5G5B5);
    case D3DFMT_A4R4G4B4: return textureFormat(GAPI_FMT_A4R4G4B4);
    case D3DFMT_A8R8G8B8: return textureFormat(GAPI_FMT_A8R8G8B8);
    default: return textureFormat(GAPI_FMT_X8R8G8B8);
  }
}

GLuint compileShader(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return shader;
  char log[1024] = {};
  glGetShaderInfoLog(shader, sizeof log, nullptr, log);
  gapiReportError(200, log, E_FAIL);
  glDeleteShader(shader);
  return 0;
}

// A batch is flushed before it would pass this many vertices (2 MB); the stream buffer holds
// several batches and is renewed when full, so that no batch waits for the ones before it.
constexpr size_t kBatchVertexLimit = 0x10000;
constexpr GLsizeiptr kStreamBytes = 4 * kBatchVertexLimit * sizeof(BatchVertex);
// The largest single draw, a whole vertex pool (0x10000 vertices) as a strip, fits the buffer.
static_assert(kStreamBytes >= 3 * 0x10000 * static_cast<GLsizeiptr>(sizeof(BatchVertex)));

bool sameRenderState(const GapiRenderState& a, const GapiRenderState& b) {
  return a.bColorKey == b.bColorKey && a.colorOp == b.colorOp && a.alphaOp == b.alphaOp && a.bLinear == b.bLinear &&
         a.blend == b.blend;
}

int32_t glFailure() {
  const GLenum error = glGetError();
  return error == GL_NO_ERROR ? 0 : static_cast<int32_t>(0x80070000u | error);
}

}  // namespace

// What a fragment program is compiled for: the stage operations, a bound texture, the colour key
// and wrapping within a part of the texture (so that plain texturing pays nothing for it).
struct GLProgramKey {
  int32_t colorOp = 0;
  int32_t alphaOp = 0;
  bool texture = false;
  bool colorKey = false;
  bool wrap = false;

  bool operator==(const GLProgramKey& o) const {
    return colorOp == o.colorOp && alphaOp == o.alphaOp && texture == o.texture && colorKey == o.colorKey &&
           wrap == o.wrap;
  }
};

static std::string fragmentSource(const GLProgramKey& key) {
  return "#version 330 core\n#define COLOR_OP " + std::to_string(key.colorOp) + "\n#define ALPHA_OP " +
         std::to_string(key.alphaOp) + "\n#define HAS_TEXTURE " + (key.texture ? "1" : "0") +
         "\n#define COLOR_KEY " + (key.colorKey ? "1" : "0") + "\n#define WRAP " + (key.wrap ? "1" : "0") + "\n" +
         kFragmentShader;
}

// One compiled program with the vertex uniforms it was last given.
struct GLProgram {
  GLProgramKey key;
  GLuint id = 0;
  GLint uTransform = -1, uTextureMatrix = -1, uTextureTransform = -1, uWrapRect = -1;
  bool uniformsKnown = false;
  GapiMatrix transform;
  GapiMatrix textureMatrix;
  bool textureTransform = false;
  std::array<float, 4> wrapRect{};
};

// The device state a batch is drawn with; the world matrix and the constant colour are not part
// of it (they go into the vertices).

struct BatchState {
  GLuint texture = 0;
  GapiRenderState render;
  std::array<int32_t, 4> viewport{};
  GapiMatrix viewProjection;
  GapiMatrix textureMatrix;
  bool textureTransform = false;
  bool wrap = false;
  std::array<float, 4> wrapRect{};  // u0, v0, width, height
  bool lines = false;

  bool operator==(const BatchState& o) const {
    return texture == o.texture && sameRenderState(render, o.render) && viewport == o.viewport &&
           viewProjection.m == o.viewProjection.m && textureTransform == o.textureTransform &&
           (!textureTransform || textureMatrix.m == o.textureMatrix.m) && wrap == o.wrap &&
           (!wrap || wrapRect == o.wrapRect) && lines == o.lines;
  }
};

struct zqgapi_gl::GL {
  SDL_Window* window = nullptr;
  bool ownWindow = false;
  bool videoInit = false;
  SDL_GLContext context = nullptr;
  GLuint vertexShader = 0;
  std::deque<GLProgram> programs;  // a handful: one per combination the game draws with
  GLProgram* program = nullptr;     // the one in use
  GLuint vao = 0;
  GLuint stream = 0;  // the vertex buffer every batch is drawn from
  GLsizeiptr streamUsed = kStreamBytes;  // bytes written since the buffer was renewed
  GLuint samplerPoint = 0, samplerLinear = 0;
  GLuint backFbo = 0, backColor = 0;
  // The frame last presented: the two buffers swap at each present, so a capture taken before
  // anything of the next frame is drawn reads what the player sees instead of a cleared buffer.
  GLuint frontFbo = 0, frontColor = 0;
  bool presented = false;
  bool drawnSincePresent = false;
  std::string renderer;
  GLBatch batch;
  BatchState state;  // what the GL state is set up for
  bool stateKnown = false;
  bool worldIdentity = true;
};

zqgapi_gl::zqgapi_gl() : m_gl(std::make_unique<GL>()) {}

zqgapi_gl::~zqgapi_gl() { subapi_free(); }

const char* zqgapi_gl::rendererName() const { return m_gl->renderer.c_str(); }

int32_t zqgapi_gl::dev_desktopFormat() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return D3DFMT_X8R8G8B8;
    m_gl->videoInit = true;
  }
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return D3DFMT_X8R8G8B8;
  return SDL_BITSPERPIXEL(mode.format) == 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;
}

int32_t zqgapi_gl::dev_create() {
  GL& gl = *m_gl;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      gapiReportError(201, SDL_GetError(), E_FAIL);
      return E_FAIL;
    }
    gl.videoInit = true;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);

  gl.window = static_cast<SDL_Window*>(hWnd);
  if (!gl.window) {
    gl.window = SDL_CreateWindow("zqgapi", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, lBBWidth > 0 ? lBBWidth : 1,
                                 lBBHeight > 0 ? lBBHeight : 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    gl.ownWindow = gl.window != nullptr;
  }
  if (!gl.window) {
    gapiReportError(202, SDL_GetError(), E_FAIL);
    return E_FAIL;
  }
  gl.context = SDL_GL_CreateContext(gl.window);
  if (!gl.context) {
    gapiReportError(203, SDL_GetError(), E_FAIL);
    return E_FAIL;
  }
  SDL_GL_MakeCurrent(gl.window, gl.context);
  if (epoxy_gl_version() < 33) {
    gapiReportError(204, "OpenGL 3.3 core not available", E_FAIL);
    return E_FAIL;
  }
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  gl.renderer = renderer ? renderer : "";

  int interval = 0;
  if (!gl.ownWindow) {
    if (m_presentInterval == GAPI_PRESENT_INTERVAL_DEFAULT) interval = 1;
    else if (m_presentInterval == 2) interval = 2;
    else if (m_presentInterval == 4) interval = 3;
    else if (m_presentInterval == 8) interval = 4;
    else if (m_presentInterval == 1) interval = 1;
  }
  if (SDL_GL_SetSwapInterval(interval) != 0 && interval > 1) SDL_GL_SetSwapInterval(1);

  gl.vertexShader = compileShader(GL_VERTEX_SHADER, kVertexShader);
  if (!gl.vertexShader) return E_FAIL;
  // The programs of the default render state, textured and not, are there from the start.
  for (bool textured : {true, false}) {
    const GapiRenderState& r = m_renderState;
    if (!useProgram({r.colorOp, r.alphaOp, textured, r.bColorKey})) return E_FAIL;
  }

  glGenVertexArrays(1, &gl.vao);
  glBindVertexArray(gl.vao);
  glGenBuffers(1, &gl.stream);
  glBindBuffer(GL_ARRAY_BUFFER, gl.stream);
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), reinterpret_cast<const void*>(0));
  glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex), reinterpret_cast<const void*>(16));
  glVertexAttribPointer(3, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(BatchVertex), reinterpret_cast<const void*>(20));
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(BatchVertex), reinterpret_cast<const void*>(24));
  for (GLuint attribute = 0; attribute < 4; ++attribute) glEnableVertexAttribArray(attribute);

  glGenSamplers(1, &gl.samplerPoint);
  glGenSamplers(1, &gl.samplerLinear);
  for (GLuint sampler : {gl.samplerPoint, gl.samplerLinear}) {
    const GLint filter = sampler == gl.samplerPoint ? GL_NEAREST : GL_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, filter);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, GL_REPEAT);
  }
  glActiveTexture(GL_TEXTURE0);

  const TextureFormatGL back = targetFormatGL(m_backBufferFormat);
  for (auto [fbo, color] : {std::pair{&gl.frontFbo, &gl.frontColor}, std::pair{&gl.backFbo, &gl.backColor}}) {
    glGenRenderbuffers(1, color);
    glBindRenderbuffer(GL_RENDERBUFFER, *color);
    glRenderbufferStorage(GL_RENDERBUFFER, back.internal, lBBWidth, lBBHeight);
    glGenFramebuffers(1, fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, *color);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      gapiReportError(206, "CreateRenderTarget", E_FAIL);
      return E_FAIL;
    }
  }
  glDisable(GL_DITHER);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  const int32_t error = glFailure();
  if (error != 0) gapiReportError(207, "CreateDevice", error);
  return error;
}

void zqgapi_gl::dev_release() {
  GL& gl = *m_gl;
  if (gl.context) {
    SDL_GL_MakeCurrent(gl.window, gl.context);
    for (GLuint fbo : {gl.backFbo, gl.frontFbo}) glDeleteFramebuffers(1, &fbo);
    for (GLuint color : {gl.backColor, gl.frontColor}) glDeleteRenderbuffers(1, &color);
    glDeleteSamplers(1, &gl.samplerPoint);
    glDeleteSamplers(1, &gl.samplerLinear);
    glDeleteBuffers(1, &gl.stream);
    glDeleteVertexArrays(1, &gl.vao);
    for (const GLProgram& program : gl.programs) glDeleteProgram(program.id);
    glDeleteShader(gl.vertexShader);
    SDL_GL_DeleteContext(gl.context);
  }
  if (gl.ownWindow && gl.window) SDL_DestroyWindow(gl.window);
  const bool videoInit = gl.videoInit;
  *m_gl = GL();
  if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void zqgapi_gl::restoreTextureBinding() { glBindTexture(GL_TEXTURE_2D, m_gl->stateKnown ? m_gl->state.texture : 0); }

void zqgapi_gl::flushBatch() {
  GL& gl = *m_gl;
  if (gl.batch.empty()) return;
  const auto count = static_cast<GLsizei>(gl.batch.size());
  const GLsizeiptr bytes = static_cast<GLsizeiptr>(count) * static_cast<GLsizeiptr>(sizeof(BatchVertex));
  if (gl.streamUsed + bytes > kStreamBytes) {
    glBufferData(GL_ARRAY_BUFFER, kStreamBytes, nullptr, GL_STREAM_DRAW);
    gl.streamUsed = 0;
  }
  void* target = glMapBufferRange(GL_ARRAY_BUFFER, gl.streamUsed, bytes,
                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
  if (!target) {
    gapiReportError(208, "glMapBufferRange", glFailure());
    gl.batch.clear();
    return;
  }
  std::memcpy(target, gl.batch.data(), static_cast<size_t>(bytes));
  glUnmapBuffer(GL_ARRAY_BUFFER);
  glDrawArrays(gl.state.lines ? GL_LINES : GL_TRIANGLES, static_cast<GLint>(gl.streamUsed / sizeof(BatchVertex)),
               count);
  gl.streamUsed += bytes;
  ++m_stats.deviceDraws;
  gl.batch.clear();
}

int32_t zqgapi_gl::dev_createTexture(GapiTexture& tex) {
  const TextureFormatGL f = textureFormat(tex.format);
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  if (f.opaque) glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_ONE);
  const std::vector<uint8_t> zeros(static_cast<size_t>(tex.width) * tex.height * gapiFormatBytes(tex.format), 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f.internal), tex.width, tex.height, 0, f.format, f.type,
               zeros.data());
  restoreTextureBinding();
  const int32_t error = glFailure();
  if (error != 0) {
    glDeleteTextures(1, &name);
    return error;
  }
  tex.hDevice = name;
  return 0;
}

void zqgapi_gl::dev_releaseTexture(GapiTexture& tex) {
  if (m_gl->stateKnown && m_gl->state.texture == tex.hDevice) {
    flushBatch();
    m_gl->stateKnown = false;  // the name may come back for another texture
  }
  if (tex.hTarget) glDeleteFramebuffers(1, &tex.hTarget);
  if (tex.hDevice) glDeleteTextures(1, &tex.hDevice);
  tex.hTarget = tex.hDevice = 0;
}

int32_t zqgapi_gl::dev_uploadTexture(GapiTexture& tex, const uint8_t* pixels) {
  flushBatch();  // what was drawn before shows the old pixels
  const TextureFormatGL f = textureFormat(tex.format);
  glBindTexture(GL_TEXTURE_2D, tex.hDevice);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex.width, tex.height, f.format, f.type, pixels);
  restoreTextureBinding();
  return glFailure();
}

// Vertex pools stay in memory: each draw copies its vertices into the batch, so the pools need
// no buffers of their own.
int32_t zqgapi_gl::dev_createBuffer(VCPool&) { return 0; }

void zqgapi_gl::dev_releaseBuffer(VCPool&) {}

int32_t zqgapi_gl::dev_uploadVertices(VCPool&, int32_t, int32_t, bool) { return 0; }

int32_t zqgapi_gl::dev_setRenderTarget(GapiTexture* tex) {
  flushBatch();
  if (!tex) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_gl->backFbo);
    return glFailure();
  }
  if (!tex->hTarget) {
    glGenFramebuffers(1, &tex->hTarget);
    glBindFramebuffer(GL_FRAMEBUFFER, tex->hTarget);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex->hDevice, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      glBindFramebuffer(GL_FRAMEBUFFER, m_gl->backFbo);
      return E_FAIL;
    }
  }
  glBindFramebuffer(GL_FRAMEBUFFER, tex->hTarget);
  return glFailure();
}

// The batch state of the next draw, read from the device state.
BatchState zqgapi_gl::nextState(bool lines) const {
  BatchState next;
  next.texture = m_pBoundTexture ? m_pBoundTexture->hDevice : 0;
  next.render = m_renderState;
  next.viewport = {m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]};
  next.viewProjection = m_view * m_projection;
  next.textureTransform = m_bTextureTransform;
  next.textureMatrix = m_textureMatrix;
  next.wrap = m_bTextureWrap && next.texture != 0;
  if (next.wrap)
    next.wrapRect = {m_textureWrap[0], m_textureWrap[1], m_textureWrap[2] - m_textureWrap[0],
                     m_textureWrap[3] - m_textureWrap[1]};
  next.lines = lines;
  return next;
}

// Makes the program for the key current, compiling and linking it the first time it is asked for.
// False (reported once per key) when it cannot be made; the program in use then stays.
bool zqgapi_gl::useProgram(const GLProgramKey& key) {
  GL& gl = *m_gl;
  if (gl.program && gl.program->key == key) return gl.program->id != 0;
  auto found = std::find_if(gl.programs.begin(), gl.programs.end(), [&](const GLProgram& p) { return p.key == key; });
  if (found == gl.programs.end()) {
    GLProgram program;
    program.key = key;
    const std::string source = fragmentSource(key);
    const GLuint fs = compileShader(GL_FRAGMENT_SHADER, source.c_str());
    if (fs) {
      program.id = glCreateProgram();
      glAttachShader(program.id, gl.vertexShader);
      glAttachShader(program.id, fs);
      glLinkProgram(program.id);
      glDetachShader(program.id, gl.vertexShader);
      glDeleteShader(fs);
      GLint linked = 0;
      glGetProgramiv(program.id, GL_LINK_STATUS, &linked);
      if (!linked) {
        gapiReportError(205, "glLinkProgram", E_FAIL);
        glDeleteProgram(program.id);
        program.id = 0;
      }
    }
    if (program.id) {
      program.uTransform = glGetUniformLocation(program.id, "u_transform");
      program.uTextureMatrix = glGetUniformLocation(program.id, "u_textureMatrix");
      program.uTextureTransform = glGetUniformLocation(program.id, "u_textureTransform");
      program.uWrapRect = glGetUniformLocation(program.id, "u_wrapRect");
      glUseProgram(program.id);
      glUniform1i(glGetUniformLocation(program.id, "u_texture"), 0);
    }
    gl.programs.push_back(program);
    found = gl.programs.end() - 1;
  }
  if (found->id == 0) return false;
  glUseProgram(found->id);
  gl.program = &*found;
  return true;
}

void zqgapi_gl::applyState(const BatchState& next) {
  GL& gl = *m_gl;
  const BatchState& s = gl.state;
  const bool known = gl.stateKnown;
  const GapiRenderState& r = next.render;
  if (useProgram({r.colorOp, r.alphaOp, next.texture != 0, r.bColorKey, next.wrap})) {
    GLProgram& p = *gl.program;
    if (!p.uniformsKnown || p.transform.m != next.viewProjection.m) {
      glUniformMatrix4fv(p.uTransform, 1, GL_FALSE, next.viewProjection.m.data());
      p.transform = next.viewProjection;
    }
    if (!p.uniformsKnown || p.textureTransform != next.textureTransform ||
        p.textureMatrix.m != next.textureMatrix.m) {
      glUniformMatrix4fv(p.uTextureMatrix, 1, GL_FALSE, next.textureMatrix.m.data());
      glUniform1i(p.uTextureTransform, next.textureTransform ? 1 : 0);
      p.textureMatrix = next.textureMatrix;
      p.textureTransform = next.textureTransform;
    }
    // Only the wrapping programs have the wrap rectangle.
    if (next.wrap && (!p.uniformsKnown || p.wrapRect != next.wrapRect)) {
      glUniform4fv(p.uWrapRect, 1, next.wrapRect.data());
      p.wrapRect = next.wrapRect;
    }
    p.uniformsKnown = true;
  }
  if (!known || s.texture != next.texture) glBindTexture(GL_TEXTURE_2D, next.texture);
  if (!known || !sameRenderState(s.render, next.render)) applyRenderState(next.render);
  if (!known || s.viewport != next.viewport)
    glViewport(next.viewport[0], next.viewport[1], next.viewport[2], next.viewport[3]);
  gl.state = next;
  gl.stateKnown = true;
}

void zqgapi_gl::applyRenderState(const GapiRenderState& r) {
  GL& gl = *m_gl;
  glBindSampler(0, r.bLinear ? gl.samplerLinear : gl.samplerPoint);
  switch (r.blend) {
    case 1:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case 2:
      glEnable(GL_BLEND);
      glBlendFunc(GL_ZERO, GL_ONE_MINUS_SRC_COLOR);
      break;
    case 3:
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      break;
    default:
      glDisable(GL_BLEND);
      break;
  }
}

// A draw joins the batch when it needs the same state; any other state flushes the batch first.
// The world matrix is applied here on the CPU and the constant colour goes into the vertices.
int32_t zqgapi_gl::dev_draw(VCPool& pool, int32_t kind, int32_t first, int32_t count) {
  GL& gl = *m_gl;
  const bool lines = GLBatch::isLineKind(kind);
  if (m_dirty & DIRTY_TRANSFORM) gl.worldIdentity = m_world.m == GapiMatrix::identity().m;
  if ((m_dirty & ~DIRTY_COLOR) != 0 || !gl.stateKnown || gl.state.lines != lines) {
    const BatchState next = nextState(lines);
    if (!gl.stateKnown || !(next == gl.state)) {
      flushBatch();
      applyState(next);
    }
  }
  m_dirty = 0;
  if (!m_pRenderTarget) gl.drawnSincePresent = true;
  if (gl.batch.size() + static_cast<size_t>(count) * 3 > kBatchVertexLimit) flushBatch();
  gl.batch.append(pool.vertices.data() + first, kind, count, gl.worldIdentity ? nullptr : &m_world, m_textureFactor);
  return 0;
}

int32_t zqgapi_gl::dev_present() {
  GL& gl = *m_gl;
  flushBatch();
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(gl.window, &width, &height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.backFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Row 0 of the back buffer is the top: flip onto the window.
  glBlitFramebuffer(0, 0, lBBWidth, lBBHeight, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                    width == lBBWidth && height == lBBHeight ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(gl.window);
  // The presented frame stays behind for captures; the new back buffer's contents are undefined
  // after a present: make them black.
  std::swap(gl.backFbo, gl.frontFbo);
  std::swap(gl.backColor, gl.frontColor);
  gl.presented = true;
  gl.drawnSincePresent = false;
  glBindFramebuffer(GL_FRAMEBUFFER, gl.backFbo);
  glClear(GL_COLOR_BUFFER_BIT);
  if (m_pRenderTarget) glBindFramebuffer(GL_FRAMEBUFFER, m_pRenderTarget->hTarget);
  return glFailure();
}

int32_t zqgapi_gl::dev_readTarget(std::vector<uint8_t>& pixels) {
  const int32_t format = targetFormat();
  const TextureFormatGL f = m_pRenderTarget ? textureFormat(m_pRenderTarget->format) : targetFormatGL(format);
  const int32_t bpp = m_pRenderTarget ? gapiFormatBytes(m_pRenderTarget->format)
                                      : (format == D3DFMT_X8R8G8B8 || format == D3DFMT_A8R8G8B8 ? 4 : 2);
  pixels.assign(static_cast<size_t>(targetWidth()) * targetHeight() * bpp, 0);
  glFinish();
  flushBatch();
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Between a present and the next frame's first draw the screen shows the presented frame.
  const bool front = !m_pRenderTarget && m_gl->presented && !m_gl->drawnSincePresent;
  if (front) glBindFramebuffer(GL_READ_FRAMEBUFFER, m_gl->frontFbo);
  glReadPixels(0, 0, targetWidth(), targetHeight(), f.format, f.type, pixels.data());
  if (front) glBindFramebuffer(GL_READ_FRAMEBUFFER, m_gl->backFbo);
  return glFailure();
}

}  // namespace zq
