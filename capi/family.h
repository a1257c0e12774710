#pragma once

// Family<Traits>: the one lifecycle and call helper of every C family (registry, -601, device lock,
// call, log). Every member is noexcept: no C++ exception crosses the C boundary; one that escapes a
// device call becomes -10, logged like any other failure.
//
// How a family declares itself (one traits struct, one accessor):
//
//     struct EncoderTraits {
//         using Object = lowlevel::Vortisk_LowLevel;               // owned by the family
//         static constexpr std::optional<DestroyAllFamily> kDestroyAll;  // or the family's place in c_DestroyAll
//         static int32_t Describe(void* h, char* b, int32_t c, size_t* n) {  // names devices in logs
//             return c_Vortisk_GetDescription(h, b, c, n);
//         }
//     };
//     inline Family<EncoderTraits>& Encoders() { return Family<EncoderTraits>::Instance(); }
//
// and how it writes its exports, one line each:
//
//     void* c_Vortisk_Create1(int32_t id) {
//         return Encoders().Create("Create", [&](DeviceLock&) { return MakeVortisk(id); });
//     }
//     int32_t c_Vortisk_Destroy(void* h) { return Encoders().Destroy(h); }
//     void c_Vortisk_DestroyAll(void) { Encoders().DestroyAll(); }
//     int32_t c_Vortisk_GetDescription(void* h, char* b, int32_t c, size_t* n) {
//         return Encoders().GetDescription(h, b, c, n);   // uses Object::GetDescription
//     }
//     int32_t c_Vortisk_GetPosition(void* h, int32_t* out) {
//         return Encoders().Call(h, "GetPosition", [&](Object& e) { return e.GetPosition(out); }, out);
//     }
//
// Pointer arguments listed after the operation are checked first: a null one answers -2 (logged)
// and the device is not called. Call logs every non-zero code; With logs only -10.
//
// A handle is the address of a cell that is never freed (capi/handle_cell.h): a destroyed handle
// and a handle of another family answer -601 for the life of the process. A call finds its cell
// without any lock and then takes only the cell's device lock. Objects that run a thread of their
// own take the same lock (the create's `make` receives it), so calls and that thread never overlap.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "capi/destroy_all.h"
#include "capi/handle_cell.h"
#include "capi/handle_registry.h"
#include "platform/error_table.h"
#include "platform/logger.h"
#include "zorv_aldrith/logger.h"

namespace zorv::aldrith::capi {

// The lock a device object shares with the family (see the file comment).
using DeviceLock = std::recursive_mutex;

// Test seam: when set, runs under the device lock just before every device call of every family,
// so tests can make a device call throw. Never set in production.
void SetDeviceCallHookForTesting(void (*hook)());
void RunDeviceCallHook();

// True when no pointer is null.
template <typename... Pointers>
constexpr bool AllPresent(const Pointers*... pointers) {
    return ((pointers != nullptr) && ...);
}

template <typename Traits>
class Family {
public:
    using Object = typename Traits::Object;

    // The family, created on first use and never freed; registers the family's destroy-all.
    static Family& Instance() {
        static Family* const family = [] {
            auto* created = new Family();
            if constexpr (Traits::kDestroyAll.has_value()) {
                RegisterFamilyDestroyAll(*Traits::kDestroyAll, [] { Instance().DestroyAll(); });
            }
            return created;
        }();
        return *family;
    }

    Family(const Family&) = delete;
    Family& operator=(const Family&) = delete;

    // make(DeviceLock&) builds the object (a unique_ptr, null for "no device") before it is
    // registered. The new handle, or null (unregistered) when make gave null or threw; a throw is
    // logged as -10 under `label`.
    template <typename Make>
    void* Create(const char* label, Make&& make) noexcept {
        HandleCell* cell = nullptr;
        try {
            cell = TakeHandleCell();
            std::unique_ptr<Object> object = make(cell->deviceLock);
            if (!object) {
                ReturnUnusedHandleCell(cell);
                return nullptr;
            }
            std::lock_guard<std::mutex> guard(guard_);
            live_.insert(cell);  // may throw: the object is then destroyed and nothing is registered
            {
                std::lock_guard<DeviceLock> lock(cell->deviceLock);
                cell->object = object.release();
            }
            cell->family.store(Tag(), std::memory_order_release);
            return cell;
        } catch (...) {
            ReturnUnusedHandleCell(cell);
            Log(nullptr, label, kUnexpectedException);
            return nullptr;
        }
    }

    // 0, or -601 for a handle that is not a live one of this family. Never logs. The object is
    // detached under the device lock and deleted after it is released (its destructor may join a
    // thread that takes that lock).
    ErrorCode Destroy(void* handle) noexcept {
        HandleCell* cell = Find(handle);
        if (cell == nullptr) return error::kInvalidHandle;
        Object* doomed = nullptr;
        {
            std::lock_guard<DeviceLock> lock(cell->deviceLock);
            doomed = static_cast<Object*>(cell->object);
            cell->object = nullptr;
        }
        if (doomed == nullptr) return error::kInvalidHandle;
        delete doomed;
        std::lock_guard<std::mutex> guard(guard_);
        live_.erase(cell);
        return error::kOk;
    }

    // Destroys every live handle in ascending address order.
    void DestroyAll() noexcept {
        for (void* handle : Handles()) Destroy(handle);
    }

    // The live handles in ascending address order (empty when out of memory).
    std::vector<void*> Handles() const noexcept {
        try {
            std::lock_guard<std::mutex> guard(guard_);
            return std::vector<void*>(live_.begin(), live_.end());
        } catch (...) {
            return {};
        }
    }

    // The description shape, with the object's GetDescription(char*, int, size_t*). Never logs.
    ErrorCode GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length) noexcept {
        return GetDescription(handle, buffer, capacity, length, [](Object& device, char* out, int32_t cap, size_t* n) {
            device.GetDescription(out, cap, n);
        });
    }

    // The same with the family's own describe(Object&, buffer, capacity, length): the empty text
    // first (capacity > 0), then the description under the device lock; -2 for a null pointer.
    template <typename Describe>
    ErrorCode GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length,
                             Describe&& describe) noexcept {
        if (!AllPresent(buffer, length)) return error::kInvalidParam;
        if (capacity > 0) {
            buffer[0] = '\0';
            *length = 1;
        }
        return With(handle, "GetDescription", [&](Object& device) {
            size_t written = 0;
            describe(device, buffer, capacity, &written);
            *length = written;
            return error::kOk;
        });
    }

    // Runs op(Object&) under the device lock after checking `required` pointers; -601 for an
    // unknown handle, -2 for a null pointer. Logs only -10.
    template <typename Op, typename... Pointers>
    ErrorCode With(void* handle, const char* label, Op&& op, const Pointers*... required) noexcept {
        bool threw = false;
        const ErrorCode code = Invoke(handle, threw, std::forward<Op>(op), required...);
        if (threw) Log(handle, label, code);
        return code;
    }

    // An operation: With, then one log record for a non-zero code, after the device lock is
    // released, naming the device by its description and the call by `label`.
    template <typename Op, typename... Pointers>
    ErrorCode Call(void* handle, const char* label, Op&& op, const Pointers*... required) noexcept {
        bool threw = false;
        const ErrorCode code = Invoke(handle, threw, std::forward<Op>(op), required...);
        if (code != error::kOk) Log(handle, label, code);
        return code;
    }

    // For operations without a result of their own: 0 for a registered handle.
    template <typename Op, typename... Pointers>
    ErrorCode CallVoid(void* handle, const char* label, Op&& op, const Pointers*... required) noexcept {
        return Call(
            handle, label,
            [&](Object& device) {
                op(device);
                return error::kOk;
            },
            required...);
    }

    // One log record for `code` against `handle` (the origin is empty for an unknown handle).
    void Log(void* handle, const char* label, ErrorCode code) const noexcept {
        try {
            const std::string trace = platform::GetStackTrace(2);
            char description[80] = {};
            size_t length = 0;
            Traits::Describe(handle, description, sizeof description, &length);
            c_Logger_Log(code, description, label, 1, trace.c_str());
        } catch (...) {
            // Out of memory while logging: the code is still returned.
        }
    }

    // The live cell of this family at `handle`, or null. Takes no lock.
    static HandleCell* Find(void* handle) noexcept {
        HandleCell* cell = FindHandleCell(handle);
        if (cell == nullptr || cell->family.load(std::memory_order_acquire) != Tag()) return nullptr;
        return cell;
    }

private:
    Family() = default;

    static const void* Tag() noexcept {
        static const char tag = 0;
        return &tag;
    }

    template <typename Op, typename... Pointers>
    static ErrorCode Invoke(void* handle, bool& threw, Op&& op, const Pointers*... required) noexcept {
        HandleCell* cell = Find(handle);
        if (cell == nullptr) return error::kInvalidHandle;
        try {
            std::lock_guard<DeviceLock> lock(cell->deviceLock);
            if (cell->object == nullptr) return error::kInvalidHandle;  // destroyed meanwhile
            if (!AllPresent(required...)) return error::kInvalidParam;
            RunDeviceCallHook();
            return static_cast<ErrorCode>(op(*static_cast<Object*>(cell->object)));
        } catch (...) {
            threw = true;
            return kUnexpectedException;
        }
    }

    mutable std::mutex guard_;  // guards live_; held only to insert, erase or list
    std::set<HandleCell*> live_;
};

}  // namespace zorv::aldrith::capi
