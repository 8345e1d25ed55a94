#include "zqgapi_lib/zqgapi_gl.h"

#include <SDL2/SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <string>

#include "zqgapi_lib/gapireport.h"

namespace zq {

namespace {

// The back-ends draw into framebuffer objects whose memory row 0 is the top of the picture, as
// the device conventions have it: clip-space y is negated, so viewports count from the top and a
// texture drawn into is later sampled the right way up. Depth goes from [0, 1] to [-1, 1].
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 a_pos;
layout(location = 1) in vec4 a_color;
layout(location = 2) in vec2 a_uv;
uniform mat4 u_transform;
uniform mat4 u_textureMatrix;
uniform bool u_textureTransform;
out vec4 v_color;
out vec2 v_uv;
void main() {
  vec4 p = u_transform * vec4(a_pos, 1.0);
  gl_Position = vec4(p.x, -p.y, 2.0 * p.z - p.w, p.w);
  v_color = a_color;
  // A two-coordinate texture transform: the translation may sit in the third or the fourth row.
  v_uv = u_textureTransform ? (u_textureMatrix * vec4(a_uv, 1.0, 1.0)).xy : a_uv;
}
)";

// Stage 0 of the texture stages: TEX texture, DIF diffuse, TF texture factor, CUR current
// (the diffuse colour at stage 0), ITEX texture complement.
const char* const kFragmentShader = R"(#version 330 core
in vec4 v_color;
in vec2 v_uv;
uniform sampler2D u_texture;
uniform bool u_hasTexture;
uniform vec4 u_factor;
uniform int u_colorOp;
uniform int u_alphaOp;
uniform bool u_colorKey;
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
  vec4 tex = u_hasTexture ? texture(u_texture, v_uv) : vec4(1.0);
  vec3 rgb = stage(u_colorOp, tex, v_color, u_factor).rgb;
  float a = stage(u_alphaOp, tex, v_color, u_factor).a;
  if (u_colorKey && a < 0.5 / 255.0) discard;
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

GLenum primitiveMode(int32_t kind) {
  switch (kind) {
    case GAPI_PRIM_TRIANGLELIST: return GL_TRIANGLES;
    case GAPI_PRIM_TRIANGLEFAN: return GL_TRIANGLE_FAN;
    case GAPI_PRIM_LINESTRIP: return GL_LINE_STRIP;
    default: return GL_TRIANGLE_STRIP;
  }
}

int32_t glFailure() {
  const GLenum error = glGetError();
  return error == GL_NO_ERROR ? 0 : static_cast<int32_t>(0x80070000u | error);
}

}  // namespace

struct zqgapi_gl::GL {
  SDL_Window* window = nullptr;
  bool ownWindow = false;
  bool videoInit = false;
  SDL_GLContext context = nullptr;
  GLuint program = 0;
  GLint uTransform = -1, uTextureMatrix = -1, uTextureTransform = -1, uTexture = -1, uHasTexture = -1;
  GLint uFactor = -1, uColorOp = -1, uAlphaOp = -1, uColorKey = -1;
  GLuint vao = 0;
  GLuint samplerPoint = 0, samplerLinear = 0;
  GLuint backFbo = 0, backColor = 0;
  GLuint boundBuffer = 0;
  std::string renderer;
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

  GLuint vs = compileShader(GL_VERTEX_SHADER, kVertexShader);
  GLuint fs = compileShader(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vs || !fs) return E_FAIL;
  gl.program = glCreateProgram();
  glAttachShader(gl.program, vs);
  glAttachShader(gl.program, fs);
  glLinkProgram(gl.program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(gl.program, GL_LINK_STATUS, &linked);
  if (!linked) {
    gapiReportError(205, "glLinkProgram", E_FAIL);
    return E_FAIL;
  }
  glUseProgram(gl.program);
  gl.uTransform = glGetUniformLocation(gl.program, "u_transform");
  gl.uTextureMatrix = glGetUniformLocation(gl.program, "u_textureMatrix");
  gl.uTextureTransform = glGetUniformLocation(gl.program, "u_textureTransform");
  gl.uTexture = glGetUniformLocation(gl.program, "u_texture");
  gl.uHasTexture = glGetUniformLocation(gl.program, "u_hasTexture");
  gl.uFactor = glGetUniformLocation(gl.program, "u_factor");
  gl.uColorOp = glGetUniformLocation(gl.program, "u_colorOp");
  gl.uAlphaOp = glGetUniformLocation(gl.program, "u_alphaOp");
  gl.uColorKey = glGetUniformLocation(gl.program, "u_colorKey");
  glUniform1i(gl.uTexture, 0);

  glGenVertexArrays(1, &gl.vao);
  glBindVertexArray(gl.vao);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);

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
  glGenRenderbuffers(1, &gl.backColor);
  glBindRenderbuffer(GL_RENDERBUFFER, gl.backColor);
  glRenderbufferStorage(GL_RENDERBUFFER, back.internal, lBBWidth, lBBHeight);
  glGenFramebuffers(1, &gl.backFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, gl.backFbo);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, gl.backColor);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    gapiReportError(206, "CreateRenderTarget", E_FAIL);
    return E_FAIL;
  }
  glDisable(GL_DITHER);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  gl.boundBuffer = 0;
  const int32_t error = glFailure();
  if (error != 0) gapiReportError(207, "CreateDevice", error);
  return error;
}

void zqgapi_gl::dev_release() {
  GL& gl = *m_gl;
  if (gl.context) {
    SDL_GL_MakeCurrent(gl.window, gl.context);
    glDeleteFramebuffers(1, &gl.backFbo);
    glDeleteRenderbuffers(1, &gl.backColor);
    glDeleteSamplers(1, &gl.samplerPoint);
    glDeleteSamplers(1, &gl.samplerLinear);
    glDeleteVertexArrays(1, &gl.vao);
    glDeleteProgram(gl.program);
    SDL_GL_DeleteContext(gl.context);
  }
  if (gl.ownWindow && gl.window) SDL_DestroyWindow(gl.window);
  const bool videoInit = gl.videoInit;
  *m_gl = GL();
  if (videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void zqgapi_gl::restoreTextureBinding() {
  glBindTexture(GL_TEXTURE_2D, m_pBoundTexture ? m_pBoundTexture->hDevice : 0);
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
  if (tex.hTarget) glDeleteFramebuffers(1, &tex.hTarget);
  if (tex.hDevice) glDeleteTextures(1, &tex.hDevice);
  tex.hTarget = tex.hDevice = 0;
}

int32_t zqgapi_gl::dev_uploadTexture(GapiTexture& tex, const uint8_t* pixels) {
  const TextureFormatGL f = textureFormat(tex.format);
  glBindTexture(GL_TEXTURE_2D, tex.hDevice);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, tex.width, tex.height, f.format, f.type, pixels);
  restoreTextureBinding();
  return glFailure();
}

int32_t zqgapi_gl::dev_createBuffer(VCPool& pool) {
  GLuint buffer = 0;
  glGenBuffers(1, &buffer);
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pool.lCapacity) * sizeof(VCVertex), nullptr,
               pool.bDynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
  m_gl->boundBuffer = 0;
  const int32_t error = glFailure();
  if (error != 0) {
    glDeleteBuffers(1, &buffer);
    return error;
  }
  pool.hBuffer = buffer;
  return 0;
}

void zqgapi_gl::dev_releaseBuffer(VCPool& pool) {
  if (pool.hBuffer) glDeleteBuffers(1, &pool.hBuffer);
  if (m_gl->boundBuffer == pool.hBuffer) m_gl->boundBuffer = 0;
  pool.hBuffer = 0;
}

int32_t zqgapi_gl::dev_uploadVertices(VCPool& pool, int32_t first, int32_t count, bool discard) {
  glBindBuffer(GL_ARRAY_BUFFER, pool.hBuffer);
  m_gl->boundBuffer = 0;
  if (discard && pool.bDynamic) {
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pool.lCapacity) * sizeof(VCVertex), nullptr,
                 GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(first) * sizeof(VCVertex),
                  static_cast<GLsizeiptr>(count) * sizeof(VCVertex), pool.vertices.data() + first);
  return glFailure();
}

int32_t zqgapi_gl::dev_setRenderTarget(GapiTexture* tex) {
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

void zqgapi_gl::applyState() {
  GL& gl = *m_gl;
  if (m_dirty & DIRTY_TRANSFORM) {
    const GapiMatrix transform = m_world * m_view * m_projection;
    glUniformMatrix4fv(gl.uTransform, 1, GL_FALSE, transform.m.data());
  }
  if (m_dirty & DIRTY_TEXMATRIX) {
    glUniformMatrix4fv(gl.uTextureMatrix, 1, GL_FALSE, m_textureMatrix.m.data());
    glUniform1i(gl.uTextureTransform, m_bTextureTransform ? 1 : 0);
  }
  if (m_dirty & DIRTY_TEXTURE) {
    glBindTexture(GL_TEXTURE_2D, m_pBoundTexture ? m_pBoundTexture->hDevice : 0);
    glUniform1i(gl.uHasTexture, m_pBoundTexture ? 1 : 0);
  }
  if (m_dirty & DIRTY_COLOR) {
    const uint32_t c = m_textureFactor;
    glUniform4f(gl.uFactor, ((c >> 16) & 0xFF) / 255.0f, ((c >> 8) & 0xFF) / 255.0f, (c & 0xFF) / 255.0f,
                ((c >> 24) & 0xFF) / 255.0f);
  }
  if (m_dirty & DIRTY_RENDERSTATE) {
    const GapiRenderState& s = m_renderState;
    glUniform1i(gl.uColorOp, s.colorOp);
    glUniform1i(gl.uAlphaOp, s.alphaOp);
    glUniform1i(gl.uColorKey, s.bColorKey ? 1 : 0);
    glBindSampler(0, s.bLinear ? gl.samplerLinear : gl.samplerPoint);
    switch (s.blend) {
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
  if (m_dirty & DIRTY_VIEWPORT) glViewport(m_viewport[0], m_viewport[1], m_viewport[2], m_viewport[3]);
  m_dirty = 0;
}

int32_t zqgapi_gl::dev_draw(VCPool& pool, int32_t kind, int32_t first, int32_t count) {
  GL& gl = *m_gl;
  applyState();
  if (gl.boundBuffer != pool.hBuffer) {
    glBindBuffer(GL_ARRAY_BUFFER, pool.hBuffer);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(VCVertex), reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(VCVertex), reinterpret_cast<const void*>(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(VCVertex), reinterpret_cast<const void*>(16));
    gl.boundBuffer = pool.hBuffer;
  }
  glDrawArrays(primitiveMode(kind), first, count);
  return 0;
}

int32_t zqgapi_gl::dev_present() {
  GL& gl = *m_gl;
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(gl.window, &width, &height);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, gl.backFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Row 0 of the back buffer is the top: flip onto the window.
  glBlitFramebuffer(0, 0, lBBWidth, lBBHeight, 0, height, width, 0, GL_COLOR_BUFFER_BIT,
                    width == lBBWidth && height == lBBHeight ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(gl.window);
  // The back buffer's contents are undefined after a present; make them black.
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
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, targetWidth(), targetHeight(), f.format, f.type, pixels.data());
  return glFailure();
}

}  // namespace zq
