#include "support/allocation_count.hpp"

#include <cstdlib>
#include <new>

namespace plugin::test {
namespace {

constinit thread_local AllocationCount* innermost = nullptr;

void* allocate(std::size_t size) noexcept {
    if (innermost) innermost->add(size);
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

AllocationCount::AllocationCount() : outer_(innermost) {
    innermost = this;
}

AllocationCount::~AllocationCount() {
    innermost = outer_;
}

}  // namespace plugin::test

// Every form that a sanitizer runtime would otherwise pair with its own delete is replaced, so
// that memory from these is always released by free (the aligned forms stay as they are).
void* operator new(std::size_t size) {
    if (void* p = plugin::test::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = plugin::test::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return plugin::test::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return plugin::test::allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
