// Requests that need the devices take their turn: over scripted device operations that a test holds
// while they run, other requests come meanwhile from the same address and from others, each on its
// own thread. What each is answered, and which operations reached the devices, in what order.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "diagnostics/http/json_server.h"
#include "scripted_device_operations.h"
#include "support/fake_diag_can_port.h"
#include "support/wait_until.h"

namespace json_server_device_queue_test {

using nlohmann::json;
using zorv::aldrith::diagnostics::DeviceEntry;
using zorv::aldrith::diagnostics::JsonServer;
using zorv::aldrith::diagnostics::SetEntryText;
using zorv::aldrith::networking::HttpRequest;
using zorv::aldrith::networking::PeerAddress;
using zorv::aldrith::testing_support::WaitUntil;

namespace {

// Bounds the waits for what must happen, only to end a failing test.
constexpr auto kGenerous = std::chrono::seconds(30);
constexpr PeerAddress kFirst = 0x7F00'0002;
constexpr PeerAddress kSecond = 0x7F00'0003;
constexpr PeerAddress kThird = 0x7F00'0004;
constexpr const char* kMotor = "/?model=morvo%20qrk&canbus=&id=3&action=";
constexpr int kBusy = -100;

// Holds every device command that begins until it is opened, and counts those that began.
class Gate {
public:
    void Enter() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++begun_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    bool WaitBegun(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kGenerous, [&] { return begun_ >= count; });
    }
    int Begun() {
        std::lock_guard<std::mutex> lock(mutex_);
        return begun_;
    }
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int begun_ = 0;
    bool open_ = false;
};

HttpRequest Get(const std::string& action, PeerAddress peer, std::stop_token givingWay = {}) {
    HttpRequest request;
    request.head = "GET " + std::string(kMotor) + action + " HTTP/1.1\r\nHost: test\r\n\r\n";
    request.peer = peer;
    request.givingWay = givingWay;
    return request;
}

// A firmware upload: a multipart POST of one file part.
HttpRequest Upload(PeerAddress peer) {
    HttpRequest request;
    request.head = "POST " + std::string(kMotor) +
                   "fieldupgrade HTTP/1.1\r\nHost: test\r\nContent-Type: multipart/form-data; boundary=XyZ\r\n\r\n";
    request.body = zorv::aldrith::networking::MappedBuffer::Holding(
        "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"f\"\r\n\r\nfirmware\r\n--XyZ--\r\n");
    request.peer = peer;
    return request;
}

// A reply's "Error" (null for no reply).
json Error(const json& reply) { return reply.is_null() ? json() : reply["GeneralReturn"]["Error"]; }

class DeviceQueueDispatchTest : public testing::Test {
protected:
    void SetUp() override {
        DeviceEntry motor{};
        motor.keyId = 0x0204'0003;
        SetEntryText(motor.model, "Morvo QRK");
        server_.RefreshDevices(&motor, 1, -1.0);
        devices_.whileRunning = [this](const std::string&) { gate_.Enter(); };
    }
    // Whatever a test checked, the held commands go on, and every request it asked ends: one still in
    // line leaves as the server stops.
    void TearDown() override {
        gate_.Open();
        serverStops_.request_stop();
        for (std::future<json>& reply : asked_) {
            if (reply.valid()) reply.wait();
        }
        server_.StopWorkers();
    }

    // The request, on a thread of its own; its reply when it is answered.
    std::future<json>& Ask(HttpRequest request) {
        if (!request.givingWay.stop_possible()) request.givingWay = serverStops_.get_token();
        asked_.push_back(std::async(std::launch::async, [this, request = std::move(request)] {
            return json::parse(server_.HandleRequest(request));
        }));
        return asked_.back();
    }
    // The reply, once it has come (null when it does not come: the request still waits).
    static json Reply(std::future<json>& reply) {
        return reply.wait_for(kGenerous) == std::future_status::ready ? reply.get() : json();
    }
    bool WaitForWaiting(std::size_t count) {
        return WaitUntil([&] { return server_.WaitingForDevices() == count; });
    }
    // The device operations that ran, in order (once every request has returned).
    std::vector<std::string> Ran() const {
        std::vector<std::string> ops;
        for (const auto& call : devices_.calls) ops.push_back(call.op);
        return ops;
    }

    Gate gate_;
    std::stop_source serverStops_;
    actions_test::ScriptedDeviceOperations devices_;
    zorv::aldrith::testing_support::FakeDiagCanPort port_;
    JsonServer server_{port_, devices_};
    std::deque<std::future<json>> asked_;
};

struct SameAddressCase {
    const char* query;  // after the action prefix
    int error;          // while another request of the address runs
};

// One request per address waits for the devices or runs; its other device actions are refused at
// once, and everything that does not wait for the devices is answered as ever.
TEST_F(DeviceQueueDispatchTest, WhileAnAddressRunsADeviceActionItsOtherDeviceActionsAreRefusedAtOnce) {
    std::future<json>& running = Ask(Get("blink", kFirst));
    ASSERT_TRUE(gate_.WaitBegun(1));

    const SameAddressCase cases[] = {
        {"blink", kBusy},
        {"selftest", kBusy},
        {"setname&newname=x", kBusy},
        {"setid&newid=5", kBusy},
        {"factorydef", kBusy},
        {"entercal", kBusy},
        {"setconfig", kBusy},   // it would find no file (-128)
        {"getversion", 0},
        {"getdevices", 0},
        {"progress", -126},     // no upgrade runs
        {"getconfig", -128},    // nothing read yet
        {"calmountpose", 0},
        {"enablelog", 0},
        {"disablelog", 0},
        {"initcan", 0},
    };
    for (const SameAddressCase& c : cases) {
        const json reply = Reply(Ask(Get(c.query, kFirst)));
        ASSERT_FALSE(reply.is_null()) << c.query << " waited for the devices";
        EXPECT_EQ(Error(reply), c.error) << c.query;
    }
    EXPECT_EQ(Error(Reply(Ask(Upload(kFirst)))), kBusy) << "an upload waits its turn too";

    gate_.Open();
    EXPECT_EQ(Error(Reply(running)), 0);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"blink", "getconfigs"}));
}

// Other addresses wait in line, and the devices serve them one at a time in the order they came.
TEST_F(DeviceQueueDispatchTest, DeviceActionsOfOtherAddressesRunOneAtATimeInTheOrderTheyCame) {
    std::future<json>& first = Ask(Get("blink", kFirst));
    ASSERT_TRUE(gate_.WaitBegun(1));
    std::future<json>& second = Ask(Get("factorydef", kSecond));
    ASSERT_TRUE(WaitForWaiting(1));
    std::future<json>& third = Ask(Get("setname&newname=x", kThird));
    ASSERT_TRUE(WaitForWaiting(2));
    EXPECT_EQ(gate_.Begun(), 1) << "a command began beside the one running";

    gate_.Open();
    for (std::future<json>* reply : {&first, &second, &third}) EXPECT_EQ(Error(Reply(*reply)), 0);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"blink", "factorydef", "setname"}));
}

// The connection's giving way ends the wait at once; it never reaches the devices.
TEST_F(DeviceQueueDispatchTest, AWaiterWhoseConnectionGivesWayIsRefusedAtOnce) {
    std::future<json>& running = Ask(Get("blink", kFirst));
    ASSERT_TRUE(gate_.WaitBegun(1));
    std::stop_source givingWay;
    std::future<json>& waiting = Ask(Get("selftest", kSecond, givingWay.get_token()));
    ASSERT_TRUE(WaitForWaiting(1));

    givingWay.request_stop();
    EXPECT_EQ(Error(Reply(waiting)), kBusy);
    EXPECT_EQ(server_.WaitingForDevices(), 0u);
    gate_.Open();
    EXPECT_EQ(Error(Reply(running)), 0);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"blink"}));
}

TEST_F(DeviceQueueDispatchTest, AnActionThatThrowsEndsItsTurn) {
    bool thrown = false;
    devices_.whileRunning = [&](const std::string&) {
        if (!std::exchange(thrown, true)) throw std::runtime_error("the backend failed");
    };
    EXPECT_THROW(server_.HandleRequest(Get("blink", kFirst)), std::runtime_error);
    EXPECT_EQ(Error(json::parse(server_.HandleRequest(Get("blink", kFirst)))), 0) << "the address is free again";
    EXPECT_EQ(Ran(), (std::vector<std::string>{"blink", "blink"}));
}

void ExpectAlreadyUpdating(const json& reply) {
    ASSERT_TRUE(reply.is_object()) << "not refused at once";
    EXPECT_EQ(Error(reply), kBusy);
    EXPECT_EQ(reply.value("UpdateMessage", json()), "Already Firmware Updating");
    EXPECT_EQ(reply.value("Path", json()), "");
    EXPECT_EQ(reply.value("Size", json()), "");
}

// The backend reports an upgrade in progress only once it flashes (the scripted one never does):
// until then the first upgrade's claim refuses the others, from any address, at once.
TEST_F(DeviceQueueDispatchTest, ASecondUpgradeWhileOneFlashesIsRefusedAtOnceAndNeverFlashes) {
    std::future<json>& flashing = Ask(Upload(kFirst));
    ASSERT_TRUE(gate_.WaitBegun(1));
    for (const PeerAddress peer : {kSecond, kFirst}) ExpectAlreadyUpdating(Reply(Ask(Upload(peer))));

    gate_.Open();
    EXPECT_EQ(Error(Reply(flashing)), 0);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"fieldupgrade"}));
    EXPECT_EQ(Error(json::parse(server_.HandleRequest(Upload(kSecond)))), 0) << "the next upgrade, once it ended";
}

TEST_F(DeviceQueueDispatchTest, AnUpgradeWaitingForItsTurnRefusesASecondAtOnce) {
    std::future<json>& running = Ask(Get("blink", kThird));
    ASSERT_TRUE(gate_.WaitBegun(1));
    std::future<json>& claimed = Ask(Upload(kFirst));
    ASSERT_TRUE(WaitForWaiting(1));
    ExpectAlreadyUpdating(Reply(Ask(Upload(kSecond))));

    gate_.Open();
    EXPECT_EQ(Error(Reply(running)), 0);
    EXPECT_EQ(Error(Reply(claimed)), 0);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"blink", "fieldupgrade"}));
}

// Two upgrades asked together, behind a command: one is refused at once, the other flashes in its turn.
TEST_F(DeviceQueueDispatchTest, OfTwoUpgradesAskedTogetherOneFlashes) {
    std::future<json>& running = Ask(Get("blink", kThird));
    ASSERT_TRUE(gate_.WaitBegun(1));
    std::future<json>& one = Ask(Upload(kFirst));
    std::future<json>& other = Ask(Upload(kSecond));
    ASSERT_TRUE(WaitForWaiting(1));
    const auto answered = [](std::future<json>& reply) {
        return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    ASSERT_TRUE(WaitUntil([&] { return answered(one) || answered(other); }))
        << "neither was refused while the other waited";
    std::future<json>& refused = answered(one) ? one : other;
    std::future<json>& waiting = answered(one) ? other : one;
    ExpectAlreadyUpdating(refused.get());

    gate_.Open();
    EXPECT_EQ(Error(Reply(running)), 0);
    EXPECT_EQ(Error(Reply(waiting)), 0);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"blink", "fieldupgrade"}));
}

// An upgrade refused its turn (its address already has a request running) leaves the upgrade free.
TEST_F(DeviceQueueDispatchTest, AnUpgradeRefusedItsTurnLeavesNoClaimBehind) {
    std::future<json>& running = Ask(Get("blink", kFirst));
    ASSERT_TRUE(gate_.WaitBegun(1));
    EXPECT_EQ(Error(Reply(Ask(Upload(kFirst)))), kBusy);
    std::future<json>& next = Ask(Upload(kSecond));
    ASSERT_TRUE(WaitForWaiting(1)) << "the second address's upgrade was refused: " << Reply(next);

    gate_.Open();
    EXPECT_EQ(Error(Reply(running)), 0);
    EXPECT_EQ(Error(Reply(next)), 0);
    EXPECT_EQ(Ran(), (std::vector<std::string>{"blink", "fieldupgrade"}));
}

}  // namespace

}  // namespace json_server_device_queue_test
