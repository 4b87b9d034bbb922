// The throwing forms of operator new, for an executable linked with mimalloc
// (the agent, the capture tool). mimalloc's own aborts the process when
// memory runs out (it is built as C and cannot throw); the agent instead
// passes over an input too large for the memory there is (a desktop file, a
// recorded tree) and carries on, so `new` must throw std::bad_alloc as the
// standard says. Memory comes from
// malloc, which is mimalloc's, and goes back through its operator delete.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

void* allocated(std::size_t size, std::size_t alignment) {
  if (size == 0) size = 1;
  for (;;) {
    void* p = nullptr;
    if (alignment <= alignof(std::max_align_t)) p = std::malloc(size);
    else if (::posix_memalign(&p, alignment, size) != 0) p = nullptr;
    if (p) return p;
    std::new_handler handler = std::get_new_handler();
    if (!handler) throw std::bad_alloc();
    handler();
  }
}

}  // namespace

void* operator new(std::size_t size) { return allocated(size, 0); }
void* operator new[](std::size_t size) { return allocated(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocated(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocated(size, static_cast<std::size_t>(alignment));
}
