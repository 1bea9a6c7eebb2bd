#pragma once

#include <cstddef>

namespace plugin::test {

// Counts what this thread allocates with operator new while the count lives, for tests that show
// what a call copies. Only in executables that link vorn_test_allocation_count, which replaces
// the global operator new and delete; what C libraries allocate with malloc is not counted.
// Counts may nest: each counts what is allocated while it is the innermost.
class AllocationCount {
public:
    AllocationCount();
    ~AllocationCount();
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;

    // Bytes asked for, and the number of allocations, so far.
    std::size_t bytes() const { return bytes_; }
    std::size_t allocations() const { return allocations_; }

    // Called by the replaced operator new.
    void add(std::size_t size) noexcept {
        bytes_ += size;
        ++allocations_;
    }

private:
    AllocationCount* outer_;
    std::size_t bytes_ = 0;
    std::size_t allocations_ = 0;
};

}  // namespace plugin::test
