// The intro video: its texture, quads and drawing through the graphics device.
#include "gfx/display/introvideo.h"

#include <algorithm>
#include <cstring>

#include "gfx/gameengine/gfxenginebrimel.h"
#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

// Shows the intro video by copying decoded frames into a square texture and drawing it on a quad
// over a filled screen. introVideo_createTexture comes before introVideo_open if the test pattern
// is to be laid down. After that introVideo_updateFrame feeds the sound and fills the texture,
// introVideo_buildQuads keeps the vertices valid, and introVideo_draw uses both, so the quads must
// be built before drawing. The streamer, the texture and the quads are shared by all these
// functions; without a texture the sound is still fed but only the fill is drawn.
constexpr int16_t kTexturePool = 1;
constexpr int32_t kTextureFormat = GAPI_FMT_X8R8G8B8;
constexpr int16_t kVertexPool = 0;
constexpr int32_t kQuadWidth = 1024;
constexpr int32_t kQuadHeight = 768;
constexpr uint32_t kVideoQuadColor = 0xFFFF4000u;
// 768 / 1024: the quad shows the upper three quarters of the square texture, so texels keep their
// proportions on it.
constexpr float kQuadTexHeight = 0.75f;
constexpr int32_t kRebuildCalls = 20;
constexpr int32_t kRenderFill = 7;
constexpr int32_t kRenderTextured = 10;
constexpr float kVerticalScale = 1.33f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;

TextureRef g_texture;
bool g_textureMade = false;
VCRef g_screenQuad;
VCRef g_videoQuad;
int32_t g_quadCalls = 0;

zqgapi& api()
{
    return g_gfxEngine.api();
}

// pos and uv hold four x, y pairs in triangle-strip order: top left, top right, bottom left,
// bottom right. If the lock fails, the quad is left unfilled and there is nothing to unlock.
void fillQuad(VCRef& ref, const float (&pos)[8], const float (&uv)[8], uint32_t color)
{
    zqgapi& device = api();
    device.vcp_initRef(&ref, kVertexPool, 4);
    if (device.vcp_lock(&ref) < 0)
        return;
    const uint32_t colors[4] = {color, color, color, color};
    device.vc_addPoints2D(pos, 4);
    device.vc_reset();
    device.vc_addUVs(uv, 4);
    device.vc_reset();
    device.vc_addColors(colors, 4);
    device.vcp_unlock();
}

// A test pattern under the video: rows 0 to 2, the diagonal and a short anti-diagonal in white.
void prepareTexture()
{
    void* pixels = nullptr;
    if (api().texture_open(&g_texture, &pixels) < 0 || !pixels)
        return;
    auto* cells = static_cast<uint32_t*>(pixels);
    // Cells are addressed as if each row were exactly this many pixels with no padding;
    // introVideo_updateFrame relies on the same layout.
    const size_t side = kIntroTextureSide;
    std::fill(cells, cells + side * side, 0u);
    std::fill(cells, cells + 3 * side, kWhite);
    for (size_t i = 0; i < side; ++i)
        cells[i * side + i] = kWhite;
    // Runs from column 31 in row 0 to column 0 in row 31, so the texture must be at least 32
    // pixels wide.
    for (size_t i = 0; i < 32; ++i)
        cells[i * side + (31 - i)] = kWhite;
    api().texture_close();
}

}  // namespace

AVIStreamer& introVideo_streamer()
{
    static AVIStreamer streamer;
    return streamer;
}

bool introVideo_createTexture()
{
    g_textureMade = api().texture_create(&g_texture, kTexturePool, kIntroTextureSide, kIntroTextureSide,
                                         kTextureFormat) >= 0;
    // Starting the count again makes introVideo_buildQuads refill the quads on its next 20 calls.
    g_quadCalls = 0;
    return g_textureMade;
}

void introVideo_releaseTexture()
{
    // The flag makes a repeated release, or one after a failed creation, do nothing to the device.
    if (g_textureMade)
        api().texture_release(&g_texture);
    g_textureMade = false;
}

bool introVideo_open()
{
    dbgLog("introVideo_open\n");
    AVIStreamer& streamer = introVideo_streamer();
    if (!streamer.open(kIntroVideoPath, false))
        return false;
    // The result is not checked, so it does not affect whether the open succeeds.
    streamer.play();
    if (g_textureMade)
        prepareTexture();
    return true;
}

void introVideo_buildQuads()
{
    // The quads are refilled on the first 20 calls after the texture is created, and later only
    // when one of the two references is no longer valid.
    const bool rebuild = g_quadCalls < kRebuildCalls || !api().vcp_isRefValid(&g_videoQuad) ||
                         !api().vcp_isRefValid(&g_screenQuad);
    ++g_quadCalls;
    if (!rebuild)
        return;
    const auto w = float(g_gfxEngine.screenWidth());
    const auto h = float(g_gfxEngine.screenHeight());
    fillQuad(g_screenQuad, {0, 0, w, 0, 0, h, w, h}, {0, 0, 1, 0, 0, 1, 1, 1}, kWhite);
    // Centres the quad: on a 1920x1080 screen left is 448, right 1472, top 156 and bottom 924. On
    // a screen narrower than 1024 left is negative and the quad overhangs both sides equally.
    const float left = (w - float(kQuadWidth)) * 0.5f;
    const float right = w - left;
    const float top = (h - float(kQuadHeight)) * 0.5f;
    const float bottom = h - top;
    fillQuad(g_videoQuad, {left, top, right, top, left, bottom, right, bottom},
             {0, 0, 1, 0, 0, kQuadTexHeight, 1, kQuadTexHeight}, kVideoQuadColor);
}

void introVideo_updateFrame(int32_t timeMs)
{
    AVIStreamer& streamer = introVideo_streamer();
    if (!streamer.isOpen())
        return;
    // Fed before the checks below, so the sound goes on when there is no frame or no texture.
    streamer.feedSound(false);
    const uint32_t* frame = streamer.getFrame(timeMs);
    // Without a new frame the texture keeps the picture it had.
    if (!frame || !g_textureMade)
        return;
    void* pixels = nullptr;
    if (api().texture_open(&g_texture, &pixels) < 0 || !pixels)
        return;
    auto* cells = static_cast<uint32_t*>(pixels);
    // A video larger than the texture is cut off at the right and bottom. A smaller one leaves the
    // remaining cells as they were, for example with the test pattern.
    const int32_t width = std::min(streamer.width(), kIntroTextureSide);
    const int32_t height = std::min(streamer.height(), kIntroTextureSide);
    // Copied row by row because frame rows are streamer.width() pixels apart and texture rows
    // kIntroTextureSide.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(cells + size_t(y) * kIntroTextureSide, frame + size_t(y) * size_t(streamer.width()),
                    size_t(width) * 4);
    api().texture_close();
}

void introVideo_draw()
{
    zqgapi& device = api();
    const auto w = float(g_gfxEngine.screenWidth());
    const auto h = float(g_gfxEngine.screenHeight());
    device.pipe_begin();
    device.mtx_push();
    device.pipe_setViewPort(0, 0, g_gfxEngine.screenWidth(), g_gfxEngine.screenHeight());
    device.mtx_loadTranslation(0, 0, 0);
    // Together with the translation this maps screen pixels to -1..1 with y pointing down: at
    // 1920x1080, x 1920 becomes 1920 / 960 - 1 = 1 and y 1080 becomes -1080 / 540 + 1 = -1.
    device.mtx_scale(1.0f / (w * 0.5f), -1.0f / (h * 0.5f), 1);
    device.mtx_translate(-1, 1, 0);
    device.pipe_setProjectionMatrix();
    device.mtx_loadScaling(1, 1, 0);
    device.pipe_setViewMatrix();
    device.mtx_loadIdentity();
    device.pipe_setWorldMatrix();
    device.pipe_setColor(0xFF000000u);
    device.pipe_setRenderType(kRenderFill);
    device.pipe_renderVC(&g_screenQuad, GAPI_PRIM_TRIANGLESTRIP);
    if (introVideo_streamer().isOpen() && g_textureMade) {
        // The stretch applies to the video quad only, since the screen quad was drawn with the
        // identity matrix. A vertex at y 768 moves to about 1021.
        device.mtx_loadScaling(1, kVerticalScale, 0);
        device.pipe_setWorldMatrix();
        device.mtx_loadIdentity();
        device.pipe_setTextureMatrix();
        device.pipe_setTexture(&g_texture);
        device.pipe_setColor(kWhite);
        device.pipe_setRenderType(kRenderTextured);
        device.pipe_renderVC(&g_videoQuad, GAPI_PRIM_TRIANGLESTRIP);
    }
    // Undoes the push at the start, so both must stay on every path through this function.
    device.mtx_pop();
    device.pipe_end();
}

void introVideo_present()
{
    introVideo_draw();
    api().pipe_flush();
}

int32_t introVideo_getDuration()
{
    const AVIStreamer& streamer = introVideo_streamer();
    // In milliseconds: 250 frames of 40 ms give 10000. A streamer that is not open gives 0.
    return streamer.isOpen() ? streamer.frameCount() * streamer.msPerFrame() : 0;
}

}  // namespace zq
