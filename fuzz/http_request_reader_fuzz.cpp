// Fuzzes the request reader with the bytes of one connection cut into blocks at random places:
// whatever the cuts, the same requests come out, with the same final status. The first bytes of
// the input choose the cuts; the rest is the stream.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "networking/http_request_reader.h"

namespace {

using zorv::aldrith::networking::BodyBudget;
using zorv::aldrith::networking::HttpRequest;
using zorv::aldrith::networking::HttpRequestReader;
using Status = HttpRequestReader::Status;

struct Outcome {
    std::vector<std::pair<std::string, std::string>> requests;  // head, body
    Status last = Status::kNeedMore;
};

HttpRequestReader::Limits FuzzLimits(BodyBudget& budget) {
    HttpRequestReader::Limits limits;
    limits.maxHeaderBytes = 2048;
    limits.maxBodyBytes = 64 * 1024;
    limits.bodyBudget = &budget;
    return limits;
}

void Drain(HttpRequestReader& reader, Outcome& out) {
    HttpRequest request;
    while ((out.last = reader.Next(request)) == Status::kRequest) {
        out.requests.emplace_back(request.head, request.body.View());
        // The headers of every framed request read without trouble.
        (void)request.RequestLine();
        (void)request.LastHeader("Content-Type");
    }
}

// Feeds the stream in blocks whose lengths come from cuts (cycled); a length of 0 means one byte.
Outcome Read(const std::string& stream, const std::vector<uint8_t>& cuts) {
    BodyBudget budget(1024 * 1024);
    HttpRequestReader reader(FuzzLimits(budget));
    Outcome out;
    std::size_t at = 0;
    for (std::size_t i = 0; at < stream.size(); ++i) {
        const std::size_t length = cuts.empty() ? stream.size() : std::max<std::size_t>(cuts[i % cuts.size()], 1);
        const std::size_t take = std::min(length, stream.size() - at);
        reader.Append(stream.data() + at, take, 0);
        at += take;
        Drain(reader, out);
        fuzz_support::Require(reader.Expire(0) == out.last || out.last == Status::kRequest, "reader",
                              "a deadline passed with no time passing");
    }
    Drain(reader, out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::size_t cutCount = std::min<std::size_t>(data[0] % 16, size - 1);
    const std::vector<uint8_t> cuts(data + 1, data + 1 + cutCount);
    const std::string stream(reinterpret_cast<const char*>(data + 1 + cutCount), size - 1 - cutCount);

    const Outcome whole = Read(stream, {});
    const Outcome cut = Read(stream, cuts);
    const Outcome bytewise = Read(stream, {1});
    fuzz_support::Require(cut.requests == whole.requests, "reader", "a different split gave different requests");
    fuzz_support::Require(bytewise.requests == whole.requests, "reader", "byte by byte gave different requests");
    fuzz_support::Require(cut.last == whole.last && bytewise.last == whole.last, "reader",
                          "a different split ended differently");
    return 0;
}
