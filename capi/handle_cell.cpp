#include "capi/handle_cell.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

namespace zorv::aldrith::capi {
namespace {

// Chunk i holds kFirstChunkCells << i cells: 40 chunks are more cells than memory can hold.
constexpr size_t kFirstChunkCells = 64;
constexpr size_t kMaxChunks = 40;

size_t ChunkCells(size_t chunk) { return kFirstChunkCells << chunk; }

// Published chunks; constant-initialised and trivially destructible, so usable at any time.
constinit std::array<std::atomic<HandleCell*>, kMaxChunks> g_chunks{};

struct Arena {
    std::mutex mutex;
    size_t chunk = 0;       // the chunk cells are taken from
    size_t nextInChunk = 0;  // the first never-taken cell of that chunk
    std::vector<HandleCell*> unused;  // taken, never handed out, so still fresh
};

Arena& TheArena() {
    static Arena* arena = new Arena;
    return *arena;
}

}  // namespace

HandleCell* TakeHandleCell() {
    Arena& arena = TheArena();
    std::lock_guard<std::mutex> lock(arena.mutex);
    if (!arena.unused.empty()) {
        HandleCell* cell = arena.unused.back();
        arena.unused.pop_back();
        return cell;
    }
    HandleCell* chunk = g_chunks[arena.chunk].load(std::memory_order_relaxed);
    if (chunk != nullptr && arena.nextInChunk == ChunkCells(arena.chunk)) {
        if (arena.chunk + 1 == kMaxChunks) throw std::bad_alloc();
        ++arena.chunk;
        arena.nextInChunk = 0;
        chunk = nullptr;
    }
    if (chunk == nullptr) {
        chunk = new HandleCell[ChunkCells(arena.chunk)];  // never freed: handles stay valid addresses
        g_chunks[arena.chunk].store(chunk, std::memory_order_release);
    }
    return &chunk[arena.nextInChunk++];
}

void ReturnUnusedHandleCell(HandleCell* cell) noexcept {
    if (cell == nullptr) return;
    Arena& arena = TheArena();
    std::lock_guard<std::mutex> lock(arena.mutex);
    try {
        arena.unused.push_back(cell);
    } catch (...) {
        // Out of memory: the cell is simply never used.
    }
}

HandleCell* FindHandleCell(const void* handle) noexcept {
    const auto address = reinterpret_cast<uintptr_t>(handle);
    for (size_t i = 0; i < kMaxChunks; ++i) {
        HandleCell* chunk = g_chunks[i].load(std::memory_order_acquire);
        if (chunk == nullptr) return nullptr;
        const auto begin = reinterpret_cast<uintptr_t>(chunk);
        if (address < begin) continue;
        const uintptr_t offset = address - begin;
        if (offset >= ChunkCells(i) * sizeof(HandleCell)) continue;
        if (offset % sizeof(HandleCell) != 0) return nullptr;
        return &chunk[offset / sizeof(HandleCell)];
    }
    return nullptr;
}

}  // namespace zorv::aldrith::capi
