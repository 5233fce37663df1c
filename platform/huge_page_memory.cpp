#include "huge_page_memory.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

#include "picture/bitmap24.h"

namespace leiterbahn {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below one huge page memory comes from the heap. From there on huge pages
// pay: a fault costs microseconds, and a large picture's classes (4.5 MB
// for 100 x 160 mm at 1200 dpi) would take over a thousand of them.
constexpr std::size_t kSmallest = kHugePage;

std::size_t RoundUp(std::size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

// Anonymous memory comes zeroed. It is mapped one huge page larger than asked
// and cut to a 2 MiB boundary, where the system can place huge pages.
void* AllocateAligned(std::size_t bytes) {
  if (bytes < kSmallest) return std::calloc(bytes, 1);
  const std::size_t size = RoundUp(bytes);
  void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > start) ::munmap(mapped, aligned - start);
  const std::uintptr_t end = start + size + kHugePage;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* pixels = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
  ::madvise(pixels, size, MADV_HUGEPAGE);  // a hint: without huge pages it is plain memory
#endif
  return pixels;
}

void FreeAligned(void* pixels, std::size_t bytes) {
  if (bytes < kSmallest) {
    std::free(pixels);
    return;
  }
  ::munmap(pixels, RoundUp(bytes));
}

}  // namespace

void InstallHugePageMemory() { SetPixelMemory({AllocateAligned, FreeAligned}); }

}  // namespace leiterbahn
