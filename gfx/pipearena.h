#pragma once
// The frame arena of the render pipe: commands and their parameter blocks of one frame, handed
// out from blocks of 0x4000 bytes (sizes rounded up to 8) and freed all at once.
//
// This stands in for the core library's arena allocator until that lands on main; the rules are
// the same, so the pipe can switch to it without change.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zq {

class CPipeArena {
public:
  static constexpr int32_t kBlockSize = 0x4000;

  CPipeArena() = default;
  CPipeArena(const CPipeArena&) = delete;
  CPipeArena& operator=(const CPipeArena&) = delete;
  virtual ~CPipeArena() = default;

  void* alloc(int32_t size) {
    const int64_t n = (static_cast<int64_t>(size < 0 ? 0 : size) + 7) & ~int64_t{7};
    if (n > m_left) {
      const int64_t blockSize = n > kBlockSize ? (n / kBlockSize + 1) * kBlockSize : kBlockSize;
      m_blocks.push_back(std::make_unique<std::byte[]>(static_cast<size_t>(blockSize)));
      m_cursor = m_blocks.back().get();
      m_left = blockSize;
    }
    void* p = m_cursor;
    m_cursor += n;
    m_left -= n;
    return p;
  }

  void freeAll() {
    m_blocks.clear();
    m_cursor = nullptr;
    m_left = 0;
  }

  size_t blockCount() const { return m_blocks.size(); }

private:
  std::vector<std::unique_ptr<std::byte[]>> m_blocks;
  std::byte* m_cursor = nullptr;
  int64_t m_left = 0;
};

}  // namespace zq
