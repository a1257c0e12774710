#include "networking/mapped_buffer.h"

#include <sanitizer/asan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace zorv::aldrith::networking {
namespace {

std::size_t PageBytes() {
    static const std::size_t bytes = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    return bytes;
}

// Under AddressSanitizer, the check of every access to the pages makes their shadow resident, and the
// sanitizer does not drop the shadow of pages unmapped outside its own allocator: an eighth of every
// body would stay, and the sanitizer build's memory would not come back as the product's does. The
// shadow of pages never poisoned is all zero, which is what a dropped page reads as.
void DropShadowOf([[maybe_unused]] const char* pages, [[maybe_unused]] std::size_t length) {
#if defined(__SANITIZE_ADDRESS__)
    std::size_t scale = 0;
    std::size_t offset = 0;
    __asan_get_shadow_mapping(&scale, &offset);
    const std::size_t page = PageBytes();
    const std::size_t begin = (reinterpret_cast<std::uintptr_t>(pages) >> scale) + offset;
    const std::size_t end = ((reinterpret_cast<std::uintptr_t>(pages) + length) >> scale) + offset;
    const std::size_t first = (begin + page - 1) / page * page;  // whole shadow pages of these pages only
    const std::size_t last = end / page * page;
    if (first < last) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
#endif
}

}  // namespace

MappedBuffer::MappedBuffer(MappedBuffer&& other) noexcept
    : pages_(std::exchange(other.pages_, nullptr)),
      mappedBytes_(std::exchange(other.mappedBytes_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

MappedBuffer& MappedBuffer::operator=(MappedBuffer&& other) noexcept {
    if (this != &other) {
        Unmap();
        pages_ = std::exchange(other.pages_, nullptr);
        mappedBytes_ = std::exchange(other.mappedBytes_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

MappedBuffer MappedBuffer::Holding(std::string_view bytes) {
    MappedBuffer buffer;
    if (!buffer.Reserve(bytes.size())) throw std::bad_alloc();
    buffer.Append(bytes);
    return buffer;
}

bool MappedBuffer::Reserve(std::size_t capacity) {
    Unmap();
    if (capacity == 0) return true;
    const std::size_t page = PageBytes();
    if (capacity > std::numeric_limits<std::size_t>::max() - (page - 1)) return false;
    const std::size_t length = (capacity + page - 1) / page * page;
    // Without a reservation of swap: a body announces its length before it sends a byte of it.
    void* const pages =
        ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (pages == MAP_FAILED) return false;
    // Where the system backs anonymous memory with huge pages unasked, one byte of a body would make
    // megabytes resident that its budget never saw. Failure only means there are no huge pages.
    ::madvise(pages, length, MADV_NOHUGEPAGE);
    pages_ = static_cast<char*>(pages);
    mappedBytes_ = length;
    capacity_ = capacity;
    return true;
}

bool MappedBuffer::Append(std::string_view bytes) {
    if (bytes.size() > capacity_ - size_) return false;
    if (bytes.empty()) return true;
    std::memcpy(pages_ + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
    return true;
}

void MappedBuffer::Unmap() {
    if (pages_ != nullptr) {
        DropShadowOf(pages_, mappedBytes_);  // while the pages are still this buffer's alone
        ::munmap(pages_, mappedBytes_);
    }
    pages_ = nullptr;
    mappedBytes_ = 0;
    capacity_ = 0;
    size_ = 0;
}

}  // namespace zorv::aldrith::networking
