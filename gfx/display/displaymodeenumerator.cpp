// Display modes: listing them from SDL's displays or a given source, filtering and sorting them, and
// the getters over the list.
#include "gfx/display/displaymodeenumerator.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>

#include "zqgen_lib/diagnostics/dbglog.h"

namespace zq {

namespace {

// Builds the list of display modes from a source once, then answers queries from that list.
// enumerateFrom opens the source, groups what it reports by resolution into two format lists per
// adapter, closes the source and publishes the result by setting m_bEnumerated. The getters check
// their indexes through findMode or getFormatCount first, and the mode and rate indexes they take
// or hand out are positions in those lists. The pointer below does not own the enumerator it
// names; it is what instance() returns.
DisplayModeEnumerator* g_pDisplayModeEnumerator = nullptr;

constexpr int32_t kMinWidth = 1024;
constexpr int32_t kMinHeight = 768;

// Display modes as SDL reports them: one list per display, each mode once per pixel format.
class SDLDisplayModeSource : public IDisplayModeSource {
public:
  bool open() override {
    // When video is already running, m_bInit stays false, so close() does not shut down a
    // subsystem that this source did not start.
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      dbgLog("Error initializing SDL video: %s\n", SDL_GetError());
      return false;
    }
    m_bInit = true;
    return true;
  }

  void close() override {
    if (m_bInit) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    m_bInit = false;
  }

  int32_t adapterCount() override {
    const int count = SDL_GetNumVideoDisplays();
    // SDL reports an error as a negative count. It must not get through, because enumerateFrom
    // casts the result to size_t, where -1 would become an enormous vector size.
    return count > 0 ? count : 0;
  }

  std::vector<Mode> modes(int32_t adapter) override {
    std::vector<Mode> result;
    const int count = SDL_GetNumDisplayModes(adapter);
    // Two passes put all modes of list 0 before those of list 1, each in SDL's order. A negative
    // count from a failed call runs neither inner loop and gives an empty result.
    for (int format = 0; format < 2; ++format) {
      for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(adapter, i, &mode) != 0) continue;
        const int bits = static_cast<int>(SDL_BITSPERPIXEL(mode.format));
        // 24 bits and more go to list 0 and exactly 16 to list 1. Other depths, such as 15, get
        // -1, which matches neither pass, so the mode is dropped.
        const int list = bits == 16 ? 1 : (bits >= 24 ? 0 : -1);
        if (list == format) result.push_back({format, mode.w, mode.h, mode.refresh_rate});
      }
    }
    return result;
  }

private:
  bool m_bInit = false;
};

}  // namespace

DisplayModeEnumerator::~DisplayModeEnumerator() {
  // Clears the global only while it still names this object, so destroying another enumerator
  // leaves the installed one in place.
  if (g_pDisplayModeEnumerator == this) g_pDisplayModeEnumerator = nullptr;
}

DisplayModeEnumerator* DisplayModeEnumerator::instance() { return g_pDisplayModeEnumerator; }
void DisplayModeEnumerator::setInstance(DisplayModeEnumerator* enumerator) { g_pDisplayModeEnumerator = enumerator; }

int32_t DisplayModeEnumerator::enumerateFrom(IDisplayModeSource& source) {
  // A later call returns before it touches m_adapters, so the mode pointers and descriptions
  // handed out earlier stay valid.
  if (m_bEnumerated) return 1;
  if (!source.open()) return 0;
  // The list is built in a local vector and moved into m_adapters at the end. If open fails,
  // nothing has changed and enumeration can be tried again.
  std::vector<Adapter> adapters(static_cast<size_t>(source.adapterCount()));
  for (size_t a = 0; a < adapters.size(); ++a) {
    const std::vector<IDisplayModeSource::Mode> modes = source.modes(static_cast<int32_t>(a));
    Adapter& adapter = adapters[a];
    // Counted before the filters and the merging below, so it can be larger than the two lists
    // together.
    adapter.sTotalModeCount = static_cast<int16_t>(modes.size());
    for (const IDisplayModeSource::Mode& m : modes) {
      if (m.format < 0 || m.format > 1) continue;
      if (m.width < kMinWidth || m.height < kMinHeight) continue;
      std::vector<VideoMode>& list = adapter.formats[m.format];
      // Only width and height decide a match. For example 1920x1080 reported at 60, 144 and 60 Hz
      // becomes one entry with the rates 60, 60, 144 and a maximum of 144.
      auto same = std::find_if(list.begin(), list.end(),
                               [&](const VideoMode& v) { return v.sWidth == m.width && v.sHeight == m.height; });
      const auto rate = static_cast<int16_t>(m.refreshRate);
      if (same != list.end()) {
        same->refreshRates.push_back(rate);
        same->sMaxRefreshRate = std::max(same->sMaxRefreshRate, rate);
        continue;
      }
      VideoMode v;
      v.sWidth = static_cast<int16_t>(m.width);
      v.sHeight = static_cast<int16_t>(m.height);
      v.sMaxRefreshRate = rate;
      std::snprintf(v.szDesc, sizeof v.szDesc, "%dx%d", m.width, m.height);
      v.refreshRates.push_back(rate);
      list.push_back(std::move(v));
    }
    // Sorting has to come before the list is published, because callers address a rate by its
    // position.
    for (std::vector<VideoMode>& list : adapter.formats)
      for (VideoMode& v : list) std::sort(v.refreshRates.begin(), v.refreshRates.end());
  }
  source.close();
  m_adapters = std::move(adapters);
  m_bEnumerated = true;
  return 1;
}

const DisplayModeEnumerator::VideoMode* DisplayModeEnumerator::findMode(int32_t format, int32_t mode) const {
  // Every index is checked here before it reaches a vector or the two-element array; the getters
  // turn the null into false or 0.
  if (!m_bEnumerated || m_adapters.empty() || format < 0 || format > 1 || mode < 0) return nullptr;
  const std::vector<VideoMode>& list = m_adapters[0].formats[format];
  if (static_cast<size_t>(mode) >= list.size()) return nullptr;
  return &list[static_cast<size_t>(mode)];
}

// The answer is 2 as soon as there is an adapter, even if a list is empty. Callers rely on the 0
// to keep them from reading m_adapters[0] when it does not exist.
int32_t DisplayModeEnumerator::getFormatCount() const { return m_bEnumerated && !m_adapters.empty() ? 2 : 0; }

int32_t DisplayModeEnumerator::getVideoModeCount(int32_t format) const {
  if (format < 0 || format >= getFormatCount()) return 0;
  return static_cast<int32_t>(m_adapters[0].formats[format].size());
}

bool DisplayModeEnumerator::getVideoMode(int32_t format, int32_t mode, int32_t* width, int32_t* height,
                                         int32_t* maxRefreshRate, const char** description) const {
  const VideoMode* v = findMode(format, mode);
  if (!v) return false;
  // Each output is optional: a null pointer skips that value.
  if (width) *width = v->sWidth;
  if (height) *height = v->sHeight;
  if (maxRefreshRate) *maxRefreshRate = v->sMaxRefreshRate;
  // Points into the stored mode, so it must not be used after the enumerator is gone.
  if (description) *description = v->szDesc;
  return true;
}

int32_t DisplayModeEnumerator::getVideoModeFreqCount(int32_t format, int32_t mode) const {
  const VideoMode* v = findMode(format, mode);
  return v ? static_cast<int32_t>(v->refreshRates.size()) : 0;
}

int32_t DisplayModeEnumerator::getVideoModeFreq(int32_t format, int32_t mode, int32_t index) const {
  const VideoMode* v = findMode(format, mode);
  // The 0 returned here is also what a source could report as a rate, so getVideoModeFreqCount is
  // the way to learn which indexes exist.
  if (!v || index < 0 || static_cast<size_t>(index) >= v->refreshRates.size()) return 0;
  return v->refreshRates[static_cast<size_t>(index)];
}

bool DisplayModeEnumerator::isVideoModeValid(int32_t width, int32_t height, int32_t refreshRate) const {
  for (int32_t format = 0; format < getFormatCount(); ++format) {
    for (const VideoMode& v : m_adapters[0].formats[format]) {
      if (v.sWidth != width || v.sHeight != height) continue;
      // A refresh rate of -1 accepts the resolution at whatever rate it has.
      if (refreshRate == -1) return true;
      return std::find(v.refreshRates.begin(), v.refreshRates.end(), refreshRate) != v.refreshRates.end();
    }
  }
  return false;
}

bool DisplayModeEnumerator::getVideoModeIndices(int32_t format, int32_t width, int32_t height, int32_t refreshRate,
                                                int32_t* modeIndex, int32_t* rateIndex) const {
  if (format < 0 || format >= getFormatCount()) return false;
  const std::vector<VideoMode>& list = m_adapters[0].formats[format];
  for (size_t m = 0; m < list.size(); ++m) {
    const VideoMode& v = list[m];
    if (v.sWidth != width || v.sHeight != height) continue;
    // With refreshRate -1 the index stays 0, which is the lowest rate because the rates are
    // sorted.
    int32_t rate = 0;
    if (refreshRate != -1) {
      auto it = std::find(v.refreshRates.begin(), v.refreshRates.end(), refreshRate);
      if (it == v.refreshRates.end()) continue;
      // The first match counts: with the rates 60, 60, 144 a request for 60 gives index 0 and one
      // for 144 gives index 2.
      rate = static_cast<int32_t>(it - v.refreshRates.begin());
    }
    if (modeIndex) *modeIndex = static_cast<int32_t>(m);
    if (rateIndex) *rateIndex = rate;
    return true;
  }
  return false;
}

DisplayModeEnumeratorSDL::~DisplayModeEnumeratorSDL() = default;

int32_t DisplayModeEnumeratorSDL::enumerate() {
  // The source can be local because enumerateFrom copies what it needs and keeps no reference to
  // it.
  SDLDisplayModeSource source;
  return enumerateFrom(source);
}

DisplayModeEnumeratorFrom::~DisplayModeEnumeratorFrom() = default;

}  // namespace zq
