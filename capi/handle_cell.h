#pragma once

// The cells behind C handles. A handle is the address of a small cell that is handed out by one
// create call and never freed nor handed out again, so a destroyed handle stays dead for the life of
// the process however the memory of its device is reused, and a handle of one family is never
// mistaken for one of another.
//
// Cells live in chunks that are allocated once and never freed; FindHandleCell tells, without any
// lock, whether an arbitrary address is one of them. The device lock lives in the cell too, so a call
// racing a destroy never locks freed memory.

#include <atomic>
#include <mutex>

namespace zorv::aldrith::capi {

struct HandleCell {
    // The family the cell was handed out to; null for a cell not (yet) handed out. Set once.
    std::atomic<const void*> family{nullptr};
    // The device lock: held for every call on the device (the device's own thread, if it has one,
    // takes it too), so it is recursive.
    std::recursive_mutex deviceLock;
    // The device object, guarded by deviceLock; null once destroyed.
    void* object = nullptr;
};

// A fresh cell, not yet handed out (family null). Never returns null; may throw std::bad_alloc.
HandleCell* TakeHandleCell();
// Gives back a cell that was taken but never handed out (its create failed).
void ReturnUnusedHandleCell(HandleCell* cell) noexcept;
// The cell at `handle`, or null when the address is not a cell. Takes no lock.
HandleCell* FindHandleCell(const void* handle) noexcept;

}  // namespace zorv::aldrith::capi
