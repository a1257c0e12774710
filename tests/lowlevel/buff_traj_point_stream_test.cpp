/*
 * Exercises a list of trajectory points that is written at the end and read through a separate
 * index. Writes append, reads advance the index, Rewind returns it to 0, and Clear empties the
 * list but leaves the index where it was. That last rule decides which points a reader sees after
 * a refill. The final tests cover shared ownership and use from two threads.
 */
#include "lowlevel/buff_traj_point_stream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using zorv::aldrith::motion::BuffTrajPointStream_LowLevel;
using zorv::aldrith::motion::ITrajectoryPointStream;
using zorv::aldrith::motion::TrajectoryPoint;

namespace {

// Position and velocity carry the same number, so a point mixed from two writes shows up as a
// mismatch.
TrajectoryPoint PointAt(double position) {
    TrajectoryPoint p;
    p.position = position;
    p.velocity = position;
    return p;
}

// No test writes this position, so finding it after a failed read proves that the output was not
// touched.
TrajectoryPoint Marker() { return PointAt(-12345.0); }

}  // namespace

TEST(BuffTrajPointStream, ReadsInOrderAndRewinds) {
    BuffTrajPointStream_LowLevel stream;
    EXPECT_FALSE(stream.HasNextPoint());
    for (int i = 0; i < 3; ++i) stream.Write(PointAt(i));
    TrajectoryPoint out;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(stream.HasNextPoint());
        ASSERT_TRUE(stream.ReadNextPoint(&out));
        EXPECT_EQ(out.position, i);
    }
    out = Marker();
    EXPECT_FALSE(stream.HasNextPoint());
    EXPECT_FALSE(stream.ReadNextPoint(&out));
    EXPECT_EQ(out.position, Marker().position) << "reading past the end leaves the output untouched";
    // The index is still past the end here, so this covers a null output only when there is no
    // point to copy.
    EXPECT_FALSE(stream.ReadNextPoint(nullptr));

    stream.Rewind();
    EXPECT_TRUE(stream.HasNextPoint());
    ASSERT_TRUE(stream.ReadNextPoint(&out));
    EXPECT_EQ(out.position, 0);
}

TEST(BuffTrajPointStream, ClearKeepsTheReadIndexAndReadsStayInBounds) {
    BuffTrajPointStream_LowLevel stream;
    for (int i = 0; i < 5; ++i) stream.Write(PointAt(i));
    TrajectoryPoint out;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(stream.ReadNextPoint(&out));

    stream.Clear();
    EXPECT_EQ(stream.Size(), 0u);
    EXPECT_EQ(stream.ReadIndex(), 3u);
    out = Marker();
    EXPECT_FALSE(stream.HasNextPoint());
    EXPECT_FALSE(stream.ReadNextPoint(&out));
    EXPECT_EQ(out.position, Marker().position);

    // Points written afterwards are read from the kept index: the first three are skipped.
    for (int i = 10; i < 12; ++i) stream.Write(PointAt(i));
    // The list holds 10 and 11, so its valid indices are 0 and 1.
    EXPECT_FALSE(stream.ReadNextPoint(&out)) << "index 3 is still past a list of two";
    for (int i = 12; i < 15; ++i) stream.Write(PointAt(i));
    ASSERT_TRUE(stream.ReadNextPoint(&out));
    // The list is now 10, 11, 12, 13, 14, and the kept index 3 selects 13. The refused reads did
    // not move the index.
    EXPECT_EQ(out.position, 13);

    stream.Rewind();
    ASSERT_TRUE(stream.ReadNextPoint(&out));
    EXPECT_EQ(out.position, 10);
}

TEST(BuffTrajPointStream, AReaderHoldingAShareOutlivesTheOwnersReference) {
    auto owner = std::make_shared<BuffTrajPointStream_LowLevel>();
    for (int i = 0; i < 4; ++i) owner->Write(PointAt(i));
    // The reader shares ownership through the interface type, so the stream is freed only when
    // this pointer goes too.
    std::shared_ptr<ITrajectoryPointStream> reader = owner;
    owner.reset();  // what destroying the handle does
    TrajectoryPoint out;
    int read = 0;
    while (reader->ReadNextPoint(&out)) EXPECT_EQ(out.position, read++);
    EXPECT_EQ(read, 4);
}

TEST(BuffTrajPointStreamThreads, WritesClearsAndReadsMayOverlap) {
    auto stream = std::make_shared<BuffTrajPointStream_LowLevel>();
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // The stream is captured by value, as a share of its own; the two atomics are captured by
    // reference and stay valid because the thread is joined before they go out of scope.
    std::thread reader([stream, &done, &torn] {
        TrajectoryPoint out;
        while (!done.load()) {
            if (!stream->ReadNextPoint(&out)) {
                std::this_thread::yield();
                continue;
            }
            // Every point read is one that was written, whole.
            if (out.position < 0 || out.position >= 5000 || out.velocity != out.position) ++torn;
        }
    });
    // Positions run from 0 to 4999, which gives the range the reader checks. Clear follows every
    // tenth round and Rewind every seventh; since Clear keeps the index, it is Rewind that lets
    // the reader start again from the front of a shortened list.
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 100; ++i) stream->Write(PointAt(round * 100 + i));
        if (round % 10 == 9) stream->Clear();
        if (round % 7 == 6) stream->Rewind();
    }
    // Must come before join, because the reader loops until it sees the flag.
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
}
