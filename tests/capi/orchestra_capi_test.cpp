// The orchestra's C functions: every call on an unknown handle, the lifecycle of a handle and the
// argument checks. Playing through real motor controllers is in orchestra_play_test.cpp.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "capi/orchestra_from_c.h"
#include "support/log_probe.h"
#include "zorv_aldrith/orchestra.h"

namespace {

using zorv::aldrith::testing_support::LogProbe;

// A non-null address that no create call returned. The tests pass it only as a value and never
// read through it, so each call has to refuse it by looking the handle up.
void* const kUnknown = reinterpret_cast<void*>(0x5eed0000);

// One row of the parameterized test: name ends up in the generated test's name, so it must be
// unique and free of spaces, while label is compared with the record's function text.
struct UnknownHandleCase {
    const char* name;
    const char* label;  // nullptr: never logs
    std::function<int32_t(void*)> call;
};

std::vector<UnknownHandleCase> UnknownHandleCases() {
    // Static because the lambdas run long after this function has returned. A lambda can also use
    // a static local without capturing it, whereas a captured reference to a plain local would
    // dangle.
    static bool playing = true;
    static int32_t timeMs = 77;
    return {
        {"Destroy", nullptr, [](void* h) { return c_Orchestra_Destroy(h); }},
        {"GetDescription", nullptr,
         [](void* h) {
             char buffer[80];
             size_t length = 0;
             return c_Orchestra_GetDescription(h, buffer, sizeof buffer, &length);
         }},
        {"LoadMusic", "LoadMusic", [](void* h) { return c_Orchestra_LoadMusic(h, "song.bin"); }},
        {"Play", "Play", [](void* h) { return c_Orchestra_Play(h); }},
        {"Stop", "Stop", [](void* h) { return c_Orchestra_Stop(h); }},
        {"Pause", "Pause", [](void* h) { return c_Orchestra_Pause(h); }},
        {"IsPlaying", "IsPlaying", [](void* h) { return c_Orchestra_IsPlaying(h, &playing); }},
        {"CurrentTime", "CurrentTime", [](void* h) { return c_Orchestra_GetCurrentTime(h, &timeMs); }},
        {"ClearInstruments", "Clear Instruments", [](void* h) { return c_Orchestra_ClearInstruments(h); }},
        {"AddInstrument", "Add Instrument", [](void* h) { return c_Orchestra_AddInstrument(h, h); }},
    };
}

class OrchestraUnknownHandle : public ::testing::TestWithParam<UnknownHandleCase> {};

// The probe is made before the call, so the call's own record falls into it. A row with a null
// label ends at the check for an empty log.
TEST_P(OrchestraUnknownHandle, AnswersMinus601AndLogsOnlyItsLabel) {
    LogProbe probe;
    EXPECT_EQ(GetParam().call(kUnknown), -601);
    const auto records = probe.Records();
    if (GetParam().label == nullptr) {
        EXPECT_TRUE(records.empty());
        return;
    }
    // An assertion that ends the test, because records[0] must not be indexed when the log is
    // empty.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].code, -601);
    EXPECT_EQ(records[0].function, GetParam().label);
    EXPECT_EQ(records[0].origin, "");
    EXPECT_EQ(records[0].hierarchy, 1);
}

// Instances are named after name and not label: "Clear Instruments" holds a space, which gtest
// does not accept in a test name.
INSTANTIATE_TEST_SUITE_P(EveryCall, OrchestraUnknownHandle, ::testing::ValuesIn(UnknownHandleCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OrchestraCapi, UnknownHandleWritesNoOutput) {
    // Both presets differ from what a new orchestra reports (false and 0), so a write of those
    // defaults would be seen.
    bool playing = true;
    int32_t timeMs = 77;
    c_Orchestra_IsPlaying(kUnknown, &playing);
    c_Orchestra_GetCurrentTime(kUnknown, &timeMs);
    EXPECT_TRUE(playing);
    EXPECT_EQ(timeMs, 77);
}

TEST(OrchestraCapi, LifecycleFromCreateToAStaleHandle) {
    LogProbe probe;
    void* orchestra = FromC_OrchestraCreate();
    ASSERT_NE(orchestra, nullptr);
    // Filled beforehand so that the empty string below proves the call wrote to the buffer.
    char buffer[80] = "stale";
    size_t length = 99;
    EXPECT_EQ(c_Orchestra_GetDescription(orchestra, buffer, sizeof buffer, &length), 0);
    EXPECT_STREQ(buffer, "");
    bool playing = true;
    int32_t timeMs = -1;
    EXPECT_EQ(c_Orchestra_IsPlaying(orchestra, &playing), 0);
    EXPECT_FALSE(playing);
    EXPECT_EQ(c_Orchestra_GetCurrentTime(orchestra, &timeMs), 0);
    EXPECT_EQ(timeMs, 0);
    // Zero here covers three calls, since the C function also reads the playing flag and the time
    // before it destroys.
    EXPECT_EQ(FromC_OrchestraDestroy(orchestra), 0);
    // The pointer is now only a key that is no longer registered, so a second destroy must fail on
    // lookup.
    EXPECT_EQ(c_Orchestra_Destroy(orchestra), -601);
    // Checked before the Play below, which does log when the handle is unknown.
    EXPECT_TRUE(probe.Records().empty()) << "create, destroy and description never log";
    EXPECT_EQ(c_Orchestra_Play(orchestra), -601);
}

TEST(OrchestraCapi, NothingLoadedIsLoggedUnderTheCallsLabel) {
    void* orchestra = c_Orchestra_Create0();
    LogProbe probe;
    EXPECT_EQ(c_Orchestra_Play(orchestra), -904);
    EXPECT_EQ(c_Orchestra_Pause(orchestra), -904);
    // The folder does not exist, so the file cannot be opened; the call answers -900, not the -904
    // of having nothing loaded.
    EXPECT_EQ(c_Orchestra_LoadMusic(orchestra, "/nonexistent/za/song.bin"), -900);
    const auto records = probe.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].function, "Play");
    EXPECT_EQ(records[1].function, "Pause");
    EXPECT_EQ(records[2].function, "LoadMusic");
    EXPECT_EQ(records[2].code, -900);
    EXPECT_EQ(records[2].origin, "");
    c_Orchestra_Destroy(orchestra);
}

// The handle is registered, so -2 can come only from the argument check; an unknown handle would
// give -601.
TEST(OrchestraCapi, NullArgumentsAreRefusedAndLogged) {
    void* orchestra = c_Orchestra_Create0();
    LogProbe probe;
    EXPECT_EQ(c_Orchestra_LoadMusic(orchestra, nullptr), -2);
    EXPECT_EQ(c_Orchestra_IsPlaying(orchestra, nullptr), -2);
    EXPECT_EQ(c_Orchestra_GetCurrentTime(orchestra, nullptr), -2);
    const auto records = probe.Records();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].function, "LoadMusic");
    EXPECT_EQ(records[0].code, -2);
    c_Orchestra_Destroy(orchestra);
}

// Loads path on another thread and returns its code once the call has returned. A load that waits
// on a pipe is let go by opening the pipe's other end, so that a regression fails instead of hanging.
int32_t LoadOnItsOwnThread(void* orchestra, const std::string& path) {
    // The async policy is needed: a deferred task would make wait_for return "deferred" at once,
    // and the load would then run unguarded inside get().
    auto load = std::async(std::launch::async, [&] { return c_Orchestra_LoadMusic(orchestra, path.c_str()); });
    if (load.wait_for(std::chrono::seconds(60)) == std::future_status::timeout) {
        ADD_FAILURE() << path << ": the load waited";
        // On Linux a FIFO opened with O_RDWR does not wait for a partner and counts as a writer,
        // which wakes a reader blocked in open. For a folder this open fails, and there is nothing
        // to close.
        const int other = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (other >= 0) ::close(other);
    }
    return load.get();
}

TEST(OrchestraCapi, OnlyARegularFileIsLoadedAndNothingWaitsForOne) {
    // The process id keeps test processes running side by side out of each other's folder.
    const std::string folder = "/tmp/za_orchestra_" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string fifo = folder + "/song.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    void* orchestra = c_Orchestra_Create0();
    // A pipe nobody writes to, a directory and a character device. The explicit std::string gives
    // the braced list a single element type, without which it would not compile.
    for (const std::string& path : {fifo, folder, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(LoadOnItsOwnThread(orchestra, path), -900);
        // Set to true on each pass, so that false proves the call wrote it.
        bool playing = true;
        EXPECT_EQ(c_Orchestra_IsPlaying(orchestra, &playing), 0);
        EXPECT_FALSE(playing);
    }
    c_Orchestra_Destroy(orchestra);
    ::unlink(fifo.c_str());
    ::rmdir(folder.c_str());
}

TEST(OrchestraCapi, AddInstrumentChecksNothing) {
    void* orchestra = c_Orchestra_Create0();
    void* other = c_Orchestra_Create0();
    // The second argument is another orchestra, not a motor controller, and is still accepted, as
    // is null on the next call.
    EXPECT_EQ(c_Orchestra_AddInstrument(orchestra, other), 0);
    EXPECT_EQ(c_Orchestra_AddInstrument(orchestra, nullptr), 0);
    EXPECT_EQ(c_Orchestra_ClearInstruments(orchestra), 0);
    c_Orchestra_Destroy(other);
    c_Orchestra_Destroy(orchestra);
}

}  // namespace
