#pragma once

#include <cstddef>
#include <string_view>

namespace zorv::aldrith::networking {

// Bytes in pages mapped for them alone and unmapped when the buffer ends, so that what a request
// body held goes back to the system the moment the body is dropped, whatever the host program's
// allocator keeps for itself. Room is mapped once, for a length known in advance, without reserving
// swap for it and in small pages: only the pages the appended bytes reach are ever touched.
class MappedBuffer {
public:
    MappedBuffer() = default;
    ~MappedBuffer() { Unmap(); }
    MappedBuffer(MappedBuffer&& other) noexcept;
    MappedBuffer& operator=(MappedBuffer&& other) noexcept;
    MappedBuffer(const MappedBuffer&) = delete;
    MappedBuffer& operator=(const MappedBuffer&) = delete;

    // A buffer holding a copy of bytes; throws std::bad_alloc when they cannot be mapped.
    static MappedBuffer Holding(std::string_view bytes);

    // Drops what the buffer held and maps room for capacity bytes (whole pages); 0 maps nothing.
    // False, with the buffer empty and without room, when the system has no memory to map.
    bool Reserve(std::size_t capacity);
    // Appends bytes when they fit in the room left; false, appending nothing, when they do not.
    bool Append(std::string_view bytes);

    const char* data() const { return pages_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }
    std::string_view View() const { return size_ == 0 ? std::string_view() : std::string_view(pages_, size_); }

    friend bool operator==(const MappedBuffer& buffer, std::string_view bytes) { return buffer.View() == bytes; }

private:
    void Unmap();

    char* pages_ = nullptr;
    std::size_t mappedBytes_ = 0;  // capacity_ rounded up to whole pages
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

}  // namespace zorv::aldrith::networking
