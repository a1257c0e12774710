#pragma once

// The one handle registry behind every C family. A handle is the address of a device object that
// the registry owns. Each entry carries the device mutex that serialises every call on the object.
//
// Destroy takes the entry out of the map first, under the guard, and only then deletes the object
// under its device mutex. A call that looked the handle up just before sees the object gone once it
// holds the device mutex and answers -601, so a destroy racing a call never frees memory in use,
// and destroying twice answers -601 the second time.
//
// Lock order of a call: the guard (released at once), the device mutex, then the object's own
// operation mutex when it has one (HasOperationMutex below). The destructor runs without either,
// so an object may join its own thread there.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/error_table.h"
#include "platform/logger.h"
#include "zorv_aldrith/logger.h"

namespace zorv::aldrith::capi {

// Result of a call whose device code threw: no exception may cross the C boundary.
inline constexpr ErrorCode kUnexpectedException = error::kUnexpectedException;

// A device object with a thread of its own exposes the mutex that thread takes for its work; every
// call through the registry then holds it too (after the device mutex), so the C API's calls and the
// object's thread never edit the object at the same time.
template <typename T>
concept HasOperationMutex = requires(T& object) { object.OperationMutex().lock(); };

template <typename T>
class HandleRegistry {
public:
    // The family's exported description function, used to name the device in log records.
    using DescribeFn = int32_t (*)(void* handle, char* buffer, int32_t capacity, size_t* length);

    explicit HandleRegistry(DescribeFn describe) : describe_(describe) {}
    HandleRegistry(const HandleRegistry&) = delete;
    HandleRegistry& operator=(const HandleRegistry&) = delete;

    // Takes ownership and returns the handle; a null object is returned unregistered.
    void* Create(std::unique_ptr<T> object) {
        if (!object) return nullptr;
        auto entry = std::make_shared<Entry>();
        void* handle = object.get();
        entry->object = std::move(object);
        std::lock_guard<std::mutex> guard(guard_);
        entries_.insert_or_assign(handle, std::move(entry));
        return handle;
    }

    // 0, or -601 for a handle that is not registered. Never logs.
    ErrorCode Destroy(void* handle) {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard<std::mutex> guard(guard_);
            const auto it = entries_.find(handle);
            if (it == entries_.end()) return error::kInvalidHandle;
            entry = std::move(it->second);
            entries_.erase(it);
        }
        std::unique_ptr<T> doomed;
        {
            std::lock_guard<std::mutex> lock(entry->mutex);
            doomed = std::move(entry->object);
        }
        doomed.reset();  // the destructor runs without the device mutex, as no call can reach it now
        return error::kOk;
    }

    // Destroys every registered handle in ascending address order.
    void DestroyAll() {
        for (void* handle : Handles()) Destroy(handle);
    }

    std::vector<void*> Handles() const {
        std::lock_guard<std::mutex> guard(guard_);
        std::vector<void*> handles;
        handles.reserve(entries_.size());
        for (const auto& kv : entries_) handles.push_back(kv.first);
        return handles;
    }

    // Runs op(T&) under the device mutex; -601 for an unknown handle. Never logs; catches everything.
    template <typename Op>
    ErrorCode With(void* handle, Op&& op) {
        const std::shared_ptr<Entry> entry = Find(handle);
        if (!entry) return error::kInvalidHandle;
        try {
            std::lock_guard<std::mutex> lock(entry->mutex);
            if (!entry->object) return error::kInvalidHandle;  // destroyed while we waited
            if constexpr (HasOperationMutex<T>) {
                std::lock_guard operationLock(entry->object->OperationMutex());
                return static_cast<ErrorCode>(op(*entry->object));
            } else {
                return static_cast<ErrorCode>(op(*entry->object));
            }
        } catch (...) {
            return kUnexpectedException;
        }
    }

    // An operation call: With, then one log record for a non-zero code, after the device mutex is
    // released, naming the device by its description and the call by `label`.
    template <typename Op>
    ErrorCode Call(void* handle, const char* label, Op&& op) {
        const ErrorCode code = With(handle, std::forward<Op>(op));
        if (code != error::kOk) Log(handle, label, code);
        return code;
    }

    // For operations without a result of their own: 0 for a registered handle.
    template <typename Op>
    ErrorCode CallVoid(void* handle, const char* label, Op&& op) {
        return Call(handle, label, [&](T& device) {
            op(device);
            return error::kOk;
        });
    }

    // The description shape: empty text first, then the device's description under its mutex.
    template <typename Describe>
    ErrorCode GetDescription(void* handle, char* buffer, int32_t capacity, size_t* length, Describe&& describe) {
        if (capacity > 0) {
            buffer[0] = '\0';
            if (length) *length = 1;
        }
        return With(handle, [&](T& device) {
            describe(device, buffer, capacity, length);
            return error::kOk;
        });
    }

    // One log record for `code` against `handle` (the origin is empty for an unknown handle).
    void Log(void* handle, const char* label, ErrorCode code) const {
        const std::string trace = platform::GetStackTrace(2);
        char description[80] = {};
        size_t length = 0;
        describe_(handle, description, sizeof description, &length);
        c_Logger_Log(code, description, label, 1, trace.c_str());
    }

private:
    struct Entry {
        std::mutex mutex;          // the device mutex
        std::unique_ptr<T> object;  // null once destroyed
    };

    std::shared_ptr<Entry> Find(void* handle) const {
        std::lock_guard<std::mutex> guard(guard_);
        const auto it = entries_.find(handle);
        return it == entries_.end() ? nullptr : it->second;
    }

    const DescribeFn describe_;
    mutable std::mutex guard_;
    std::map<void*, std::shared_ptr<Entry>> entries_;
};

}  // namespace zorv::aldrith::capi
