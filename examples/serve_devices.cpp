// Serves the simulated devices that the README's requests address, for a technician with curl:
//
//   zorv_aldrith_serve [port]        (port 1250 by default)
//
// It creates the devices, starts the library's diagnostics server at once (a robot program's server
// waits 5 s first), keeps the robot enabled, and prints a line when the server listens and one when
// its "getdevices" lists every device. It runs until Ctrl-C or SIGTERM, then stops the library and
// exits with 0. It uses only the public headers, as any program over the library does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "zorv_aldrith/diagnostics.h"
#include "zorv_aldrith/global.h"
#include "zorv_aldrith/sim.h"

namespace {

constexpr const char* kTag = "[zorv_aldrith_serve]";
constexpr int kDefaultPort = 1250;
// What c_Aldrith_Diagnostics_Create1 answers once the server listens on its port.
constexpr int32_t kServerListening = 3;
constexpr int kTickMs = 20;
constexpr int32_t kFeedTimeoutMs = 100;  // enabled for this long after each feed, as a robot program does
constexpr int kListQueryEveryTicks = 5;  // "getdevices" every 100 ms until every device is listed
constexpr int kQueryTimeoutSeconds = 1;

// The devices of the README's request block: the model as "getdevices" lists it, and the number.
struct ServedDevice {
    int32_t kind;
    int32_t number;
    const char* model;
    bool secondImuModel;  // answers the diagnostics as the second IMU model ("calmountpose")
};
constexpr ServedDevice kDevices[] = {
    {ZA_SIM_MORVO_QRK, 3, "Morvo QRK", false}, {ZA_SIM_PELLAN_TVK, 4, "Pellan TVK", false},
    {ZA_SIM_MORVO_ZD, 7, "Morvo ZD", false},   {ZA_SIM_TIRREL_IMU, 2, "Tirrel", false},
    {ZA_SIM_TIRREL_IMU, 5, "tirrel 2", true},
};

void Say(const std::string& line) {
    std::printf("%s %s\n", kTag, line.c_str());
    std::fflush(stdout);
}

std::string DeviceNames() {
    std::string names;
    for (const ServedDevice& d : kDevices) {
        names += (names.empty() ? "" : ", ") + std::string(d.model) + " " + std::to_string(d.number);
    }
    return names;
}

bool SameText(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The body of a GET of `target` from the server on 127.0.0.1:port; empty when it does not answer.
std::string Get(int port, const std::string& target) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    const timeval timeout{kQueryTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    const std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        // The server keeps the connection open: the reply ends after its Content-Length.
        std::size_t bodyStart = std::string::npos;
        std::size_t bodyLength = 0;
        char chunk[4096];
        for (ssize_t got; (got = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) {
            reply.append(chunk, static_cast<std::size_t>(got));
            if (bodyStart == std::string::npos && (bodyStart = reply.find("\r\n\r\n")) != std::string::npos) {
                bodyStart += 4;
                std::string header = reply.substr(0, bodyStart);
                std::ranges::transform(header, header.begin(), [](unsigned char c) { return std::tolower(c); });
                const std::size_t length = header.find("\r\ncontent-length:");
                if (length == std::string::npos) break;
                bodyLength = std::strtoul(header.c_str() + length + 17, nullptr, 10);
            }
            if (bodyStart != std::string::npos && reply.size() >= bodyStart + bodyLength) {
                reply = reply.substr(bodyStart, bodyLength);
                ::close(fd);
                return reply;
            }
        }
    }
    ::close(fd);
    return {};
}

// Whether the server's "getdevices" lists every served device (by model, any case, and number).
bool ListsEveryDevice(int port) {
    const nlohmann::json reply = nlohmann::json::parse(Get(port, "/?action=getdevices"), nullptr, false);
    if (!reply.is_object() || !reply.contains("DeviceArray") || !reply["DeviceArray"].is_array()) return false;
    const nlohmann::json& listed = reply["DeviceArray"];
    return std::ranges::all_of(kDevices, [&](const ServedDevice& d) {
        return std::ranges::any_of(listed, [&](const nlohmann::json& entry) {
            return entry.is_object() && entry.value("ID", -1) == d.number &&
                   SameText(entry.value("Model", std::string()), d.model);
        });
    });
}

int ParsePort(int argc, char** argv) {
    if (argc == 1) return kDefaultPort;
    char* end = nullptr;
    const long port = argc == 2 ? std::strtol(argv[1], &end, 10) : 0;
    if (argc != 2 || *end != '\0' || port < 1 || port > 65535) return 0;
    return static_cast<int>(port);
}

}  // namespace

int main(int argc, char** argv) {
    const int port = ParsePort(argc, argv);
    if (port == 0) {
        std::fprintf(stderr, "usage: %s [port]   (1 to 65535, %d by default)\n", argv[0], kDefaultPort);
        return 2;
    }
    // Ctrl-C and SIGTERM are taken by this thread, between ticks. They are blocked before the library
    // starts its threads, which inherit the mask: no other thread can be the one they are delivered to.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    for (const ServedDevice& d : kDevices) {
        int32_t code = c_SimCreate(d.kind, d.number);
        if (code == 0 && d.secondImuModel) code = c_SimSetPhysicsInput(d.kind, d.number, "Tirrel2", 1);
        if (code != 0) {
            std::fprintf(stderr, "%s %s %d could not be created: %d\n", kTag, d.model, d.number, code);
            return 1;
        }
    }
    c_Aldrith_Diagnostics_SetSecondsToStart(0);
    c_Aldrith_Diagnostics_Create1(port);

    using Clock = std::chrono::steady_clock;
    Clock::time_point listeningSince{};
    bool listening = false;
    bool everyDeviceListed = false;
    const timespec tick{0, kTickMs * 1000000L};
    for (long ticks = 0; sigtimedwait(&stopSignals, nullptr, &tick) < 0; ++ticks) {
        c_FeedEnable(kFeedTimeoutMs);
        if (!listening) {
            listening = c_Aldrith_Diagnostics_Create1(port) == kServerListening;
            if (!listening) continue;
            listeningSince = Clock::now();
            Say("listening on port " + std::to_string(port) + " with " + DeviceNames() + " (Ctrl-C stops)");
        }
        if (!everyDeviceListed && ticks % kListQueryEveryTicks == 0 && ListsEveryDevice(port)) {
            everyDeviceListed = true;
            const std::chrono::duration<double> after = Clock::now() - listeningSince;
            char seconds[32];
            std::snprintf(seconds, sizeof seconds, "%.1f", after.count());
            Say("\"getdevices\" lists all " + std::to_string(std::size(kDevices)) + " devices, " + seconds +
                " s after the server began listening");
        }
    }
    c_FeedEnable(0);
    c_DestroyAll();
    return 0;
}
