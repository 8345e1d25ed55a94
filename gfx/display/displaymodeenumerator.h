#pragma once
// The full-screen display modes of the display adapters, listed once at start-up before the
// window and the device exist. Per adapter two format lists: list 0 for 32-bit colour
// (X8R8G8B8), list 1 for 16-bit colour (R5G6B5). Modes narrower than 1024 or lower than 768 pixels
// are dropped; each resolution appears once per list with all its refresh rates (sorted
// ascending, duplicates kept) and the highest of them. The getters always look at adapter 0 and
// answer 0 or false before enumeration and without adapters.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zq {

// Where the modes come from: SDL in the game, a fake in the tests.
class IDisplayModeSource {
public:
  struct Mode {
    int32_t format = 0;  // 0 = 32-bit list, 1 = 16-bit list
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
  };

  virtual ~IDisplayModeSource() = default;
  // Opens the source; false (with a debug-log line) when it is not available.
  virtual bool open() = 0;
  virtual void close() = 0;
  virtual int32_t adapterCount() = 0;
  // The modes of an adapter of both formats, in the source's order.
  virtual std::vector<Mode> modes(int32_t adapter) = 0;
};

class DisplayModeEnumerator {
public:
  struct VideoMode {
    int16_t sWidth = 0;
    int16_t sHeight = 0;
    int16_t sMaxRefreshRate = 0;
    char szDesc[34] = {};
    std::vector<int16_t> refreshRates;
  };

  struct Adapter {
    int16_t sTotalModeCount = 0;
    std::vector<VideoMode> formats[2];
  };

  DisplayModeEnumerator() = default;
  virtual ~DisplayModeEnumerator();
  // 1 when the list is available (also when it was built before), 0 on failure.
  virtual int32_t enumerate() = 0;

  int32_t getFormatCount() const;
  int32_t getVideoModeCount(int32_t format) const;
  bool getVideoMode(int32_t format, int32_t mode, int32_t* width, int32_t* height, int32_t* maxRefreshRate,
                    const char** description) const;
  int32_t getVideoModeFreqCount(int32_t format, int32_t mode) const;
  int32_t getVideoModeFreq(int32_t format, int32_t mode, int32_t index) const;
  bool isVideoModeValid(int32_t width, int32_t height, int32_t refreshRate) const;
  bool getVideoModeIndices(int32_t format, int32_t width, int32_t height, int32_t refreshRate, int32_t* modeIndex,
                           int32_t* rateIndex) const;

  bool isEnumerated() const { return m_bEnumerated; }
  const std::vector<Adapter>& adapters() const { return m_adapters; }

  // The program's enumerator, which the script getters read; none until the application sets it.
  static DisplayModeEnumerator* instance();
  static void setInstance(DisplayModeEnumerator* enumerator);

protected:
  // Builds the list from a source once; 1 on success.
  int32_t enumerateFrom(IDisplayModeSource& source);

private:
  const VideoMode* findMode(int32_t format, int32_t mode) const;

  std::vector<Adapter> m_adapters;
  bool m_bEnumerated = false;
};

// The game's enumerator: the modes SDL reports for each display.
class DisplayModeEnumeratorSDL : public DisplayModeEnumerator {
public:
  ~DisplayModeEnumeratorSDL() override;
  int32_t enumerate() override;
};

// A source of made-up adapters for tests.
class FakeDisplayModeSource : public IDisplayModeSource {
public:
  std::vector<std::vector<Mode>> adapterModes;
  bool failOpen = false;
  int32_t openCount = 0;

  bool open() override {
    ++openCount;
    return !failOpen;
  }
  void close() override {}
  int32_t adapterCount() override { return static_cast<int32_t>(adapterModes.size()); }
  std::vector<Mode> modes(int32_t adapter) override { return adapterModes[static_cast<size_t>(adapter)]; }
};

// An enumerator over a given source (tests, tools).
class DisplayModeEnumeratorFrom : public DisplayModeEnumerator {
public:
  explicit DisplayModeEnumeratorFrom(IDisplayModeSource& source) : m_source(source) {}
  ~DisplayModeEnumeratorFrom() override;
  int32_t enumerate() override { return enumerateFrom(m_source); }

private:
  IDisplayModeSource& m_source;
};

}  // namespace zq
