// Linked into the optimised Linux executable only, whose C++ runtime and unwinder are linked in
// statically. Both were built against glibc 2.36 and call two of its functions that older
// versions lack: arc4random (2.36; std::random_device's default source) and _dl_find_object
// (2.35; how the unwinder finds a function's unwind tables). Defined here, the executable binds
// to these instead, so it runs on glibc 2.34 as well (Ubuntu 22.04, RHEL 9), with the same
// contracts as glibc's own.
#include <dlfcn.h>
#include <link.h>
#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

// What _dl_find_object looks for: the loaded object whose segments hold `address`.
struct Search {
    std::uintptr_t address;
    dl_find_object* result;
};

int match_object(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    std::uintptr_t low = UINTPTR_MAX, high = 0;
    bool holds = false;
    const void* eh_frame = nullptr;
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        const std::uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (segment.p_type == PT_GNU_EH_FRAME) eh_frame = reinterpret_cast<const void*>(start);
        if (segment.p_type != PT_LOAD) continue;
        const std::uintptr_t end = start + segment.p_memsz;
        if (start < low) low = start;
        if (end > high) high = end;
        if (search->address >= start && search->address < end) holds = true;
    }
    if (!holds) return 0;
    *search->result = dl_find_object{};
    search->result->dlfo_map_start = reinterpret_cast<void*>(low);
    search->result->dlfo_map_end = reinterpret_cast<void*>(high);
    search->result->dlfo_eh_frame = const_cast<void*>(eh_frame);
    return 1;
}

}  // namespace

extern "C" {

// A random number from the kernel's generator, as glibc's arc4random is.
std::uint32_t arc4random() {
    std::uint32_t value = 0;
    auto* next = reinterpret_cast<unsigned char*>(&value);
    std::size_t left = sizeof value;
    while (left > 0) {
        const ssize_t n = ::getrandom(next, left, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            // glibc ends the process too when the kernel gives no randomness.
            std::abort();
        }
        next += n;
        left -= static_cast<std::size_t>(n);
    }
    return value;
}

// The object that holds `address`, its bounds and its unwind table index (.eh_frame_hdr); -1
// when no loaded object holds it. Its link map is not filled in: the unwinder does not read it.
int _dl_find_object(void* address, dl_find_object* result) {
    Search search{reinterpret_cast<std::uintptr_t>(address), result};
    return ::dl_iterate_phdr(match_object, &search) == 1 ? 0 : -1;
}
}
