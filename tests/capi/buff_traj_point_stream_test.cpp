/*
 * Exercises the C functions of the trajectory point stream through their handles, and looks behind
 * a handle with ShareTrajectoryPointStream, which yields a shared_ptr to the stream itself. The
 * fixture collects the log records made during a test, so tests can tell the calls that log from
 * the silent ones, and it destroys leftover streams afterwards. The last test runs a reader thread
 * against a writer and depends on the shared reference outliving the handle.
 */
#include "capi/buff_traj_point_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/logger.h"
#include "zorv_aldrith/buff_traj_point_stream.h"

using zorv::aldrith::capi::ShareTrajectoryPointStream;
using zorv::aldrith::motion::BuffTrajPointStream_LowLevel;
using zorv::aldrith::motion::TrajectoryPoint;
using zorv::aldrith::platform::Logger;
using zorv::aldrith::platform::LogRecord;

// Defined in the C source of this test. It returns 0 when all steps pass, otherwise the number of
// the first step that failed.
extern "C" int32_t RunStreamFunctionsFromC(void);

namespace {

class StreamFunctionsTest : public testing::Test {
protected:
    void SetUp() override {
        // The observer captures this fixture, so TearDown has to remove it before the fixture and
        // its records_ are destroyed. The lock covers records that arrive from another thread.
        Logger::GetInstance().SetObserverForTesting([this](const LogRecord& r) {
            std::lock_guard<std::mutex> lock(mutex_);
            records_.push_back(r);
        });
    }
    void TearDown() override {
        Logger::GetInstance().SetObserverForTesting({});
        // The registry of handles is shared by the whole process, so streams left by a test that
        // stopped early are removed here.
        c_BuffTrajPointStream_DestroyAll();
    }

    std::vector<LogRecord> Records() {
        // Returns a copy made under the lock, so a test can inspect it while logging goes on.
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }

    static std::shared_ptr<BuffTrajPointStream_LowLevel> Shared(void* handle) {
        // Stays empty when the handle is unknown, so callers that dereference the result need a
        // live handle.
        std::shared_ptr<BuffTrajPointStream_LowLevel> stream;
        EXPECT_EQ(ShareTrajectoryPointStream(handle, &stream), 0);
        return stream;
    }

    static int32_t WritePosition(void* handle, double position) {
        return c_BuffTrajPointStream_Write(handle, 0, 0, false, false, 10, false, position, 0, 0, 0, 0, 0);
    }

    std::mutex mutex_;
    std::vector<LogRecord> records_;
};

}  // namespace

TEST_F(StreamFunctionsTest, CreateWriteClearDestroy) {
    void* handle = c_BuffTrajPointStream_Create1();
    ASSERT_NE(handle, nullptr);
    const auto stream = Shared(handle);
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->Size(), 0u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(WritePosition(handle, i), 0);
    EXPECT_EQ(stream->Size(), 3u);
    EXPECT_EQ(c_BuffTrajPointStream_Clear(handle), 0);
    EXPECT_EQ(stream->Size(), 0u);

    EXPECT_EQ(c_BuffTrajPointStream_Destroy(handle), 0);
    // The second destroy must fail by looking the handle up, not by touching the stream.
    EXPECT_EQ(c_BuffTrajPointStream_Destroy(handle), -601);
    std::shared_ptr<BuffTrajPointStream_LowLevel> after;
    EXPECT_EQ(ShareTrajectoryPointStream(handle, &after), -601);
    EXPECT_FALSE(after);
    EXPECT_TRUE(Records().empty()) << "create, write, clear and destroy log nothing";
}

TEST_F(StreamFunctionsTest, WriteStoresEachArgumentInItsField) {
    void* handle = c_BuffTrajPointStream_Create1();
    // Nearly every argument has a value of its own, so two swapped arguments show up as a wrong
    // field: 1.5 and 3.5 tell position from auxPosition.
    ASSERT_EQ(c_BuffTrajPointStream_Write(handle, 2, 3, true, true, 77, true, 1.5, 2.5, 0.25, 3.5, 4.5, -0.25), 0);
    TrajectoryPoint point;
    ASSERT_TRUE(Shared(handle)->ReadNextPoint(&point));
    EXPECT_EQ(point.profileSlotSelect0, 2u);
    EXPECT_EQ(point.profileSlotSelect1, 3u);
    EXPECT_TRUE(point.isLastPoint);
    EXPECT_TRUE(point.zeroPos);
    EXPECT_EQ(point.timeDur, 77u);
    EXPECT_TRUE(point.useAuxPID);
    EXPECT_EQ(point.position, 1.5);
    EXPECT_EQ(point.velocity, 2.5);
    EXPECT_EQ(point.arbFeedFwd, 0.25);
    // No argument of Write feeds this field, so it must read zero.
    EXPECT_EQ(point.reserved, 0.0);
    EXPECT_EQ(point.auxPosition, 3.5);
    EXPECT_EQ(point.auxVelocity, 4.5);
    EXPECT_EQ(point.auxArbFeedFwd, -0.25);
}

TEST_F(StreamFunctionsTest, UnknownHandleAnswersMinus601AndLogsOnceForWriteAndClear) {
    void* handle = c_BuffTrajPointStream_Create1();
    ASSERT_EQ(c_BuffTrajPointStream_Destroy(handle), 0);

    const struct {
        const char* label;
        int32_t (*call)(void*);
    } cases[] = {
        {"Write", [](void* h) { return WritePosition(h, 1); }},
        {"Clear", [](void* h) { return c_BuffTrajPointStream_Clear(h); }},
    };
    for (const auto& c : cases) {
        // Counted anew for each case, because the records of earlier cases stay in the list.
        const size_t before = Records().size();
        EXPECT_EQ(c.call(handle), -601) << c.label;
        const auto records = Records();
        ASSERT_EQ(records.size(), before + 1) << c.label;
        EXPECT_EQ(records.back().code, -601);
        EXPECT_EQ(records.back().origin, "Buffer Trajectory Point Stream");
        EXPECT_EQ(records.back().function, c.label);
        EXPECT_EQ(records.back().hierarchy, 1);
    }
}

TEST_F(StreamFunctionsTest, LookupChecksTheHandleThenTheOutput) {
    void* handle = c_BuffTrajPointStream_Create1();
    void* out = nullptr;
    EXPECT_EQ(c_BuffTrajPointStream_Lookup(handle, &out), 0);
    EXPECT_EQ(out, handle);
    EXPECT_EQ(c_BuffTrajPointStream_Lookup(handle, nullptr), -2);

    int notAStream = 0;
    // Starts out pointing at a known object, so the check after the failed lookup can show that
    // the output was not overwritten.
    void* untouched = &notAStream;
    EXPECT_EQ(c_BuffTrajPointStream_Lookup(&notAStream, &untouched), -601);
    EXPECT_EQ(untouched, &notAStream);
    EXPECT_EQ(c_BuffTrajPointStream_Lookup(&notAStream, nullptr), -601) << "the handle is checked first";
    EXPECT_TRUE(Records().empty()) << "lookup never logs";
}

TEST_F(StreamFunctionsTest, DestroyAllUnregistersEveryStream) {
    std::vector<void*> handles;
    for (int i = 0; i < 4; ++i) handles.push_back(c_BuffTrajPointStream_Create1());
    c_BuffTrajPointStream_DestroyAll();
    void* out = nullptr;
    for (void* handle : handles) EXPECT_EQ(c_BuffTrajPointStream_Lookup(handle, &out), -601);
    c_BuffTrajPointStream_DestroyAll();  // empty: nothing happens
    EXPECT_TRUE(Records().empty());
}

TEST_F(StreamFunctionsTest, ThePublicHeaderWorksFromC) { EXPECT_EQ(RunStreamFunctionsFromC(), 0); }

// A motor controller streams from a shared reference while the application writes and then
// destroys the handle: the reader finishes the points it was given, and nothing is freed under it.
TEST_F(StreamFunctionsTest, DestroyingAStreamWhileItIsReadFreesNothingInUse) {
    for (int round = 0; round < 10; ++round) {
        void* handle = c_BuffTrajPointStream_Create1();
        for (int i = 0; i < 50; ++i) ASSERT_EQ(WritePosition(handle, i), 0);
        // Taken before the handle is destroyed; from here on this reference alone can keep the
        // stream alive once the registry lets go of it.
        std::shared_ptr<zorv::aldrith::motion::ITrajectoryPointStream> held = Shared(handle);

        std::atomic<bool> writerDone{false};
        std::vector<double> read;
        std::thread streaming([&] {
            TrajectoryPoint point;
            // Reads until the writer has stopped and nothing is left.
            for (;;) {
                // The flag is read before the queue. Read the other way round, a point written
                // between a failed read and the flag check would be left behind when the loop
                // ends.
                const bool finished = writerDone.load();
                if (held->ReadNextPoint(&point)) {
                    read.push_back(point.position);
                } else if (finished) {
                    break;
                } else {
                    std::this_thread::yield();
                }
            }
        });
        for (int i = 50; i < 100; ++i) WritePosition(handle, i);
        ASSERT_EQ(c_BuffTrajPointStream_Destroy(handle), 0);
        EXPECT_EQ(WritePosition(handle, -1), -601) << "the handle is gone for the application";
        // Set only after the last successful write, so a reader that sees it and then finds the
        // queue empty has read everything.
        writerDone = true;
        streaming.join();
        held.reset();

        // 50 points written before the thread starts plus 50 during it. Together with the sorted
        // order this shows none were lost, and the refused -1 was not stored.
        ASSERT_EQ(read.size(), 100u);
        EXPECT_TRUE(std::is_sorted(read.begin(), read.end()));
    }
}
