#include "core/pool.h"

#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace aq {

namespace {

// A block of this size or more starts on a large-page boundary and is offered the system's
// large pages: a sweep of a large grid works on a row of every array of several layers at
// once, more small pages than the processor keeps translated, so every access would wait on
// a page-table walk.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

void adviseLargePages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Only advice: where the system keeps small pages the pool works the same, only slower.
  madvise(block, bytes - bytes % kLargePage, MADV_HUGEPAGE);
#endif
}

}  // namespace

void PoolBlockDelete::operator()(std::int32_t* block) const {
  ::operator delete[](block, std::align_val_t{alignment});
}

bool Pool::create() {
  size = next - 1;
  // The cells are not cleared: every package fills its arrays before reading them.
  // One spare cell keeps the block non-empty for a model that reserves nothing.
  const std::size_t bytes = (static_cast<std::size_t>(size) + 1) * sizeof(std::int32_t);
  const std::size_t alignment = bytes >= 2 * kLargePage ? kLargePage : alignof(std::int32_t);
  void* block = ::operator new[](bytes, std::align_val_t{alignment}, std::nothrow);
  cells = std::unique_ptr<std::int32_t[], PoolBlockDelete>(static_cast<std::int32_t*>(block),
                                                           PoolBlockDelete{alignment});
  if (block == nullptr) return false;
  if (alignment == kLargePage) adviseLargePages(block, bytes);
  return true;
}

void Pool::release() {
  cells.reset();
  size = 0;
}

}  // namespace aq
