#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "networking/peer_address.h"

namespace zorv::aldrith::networking {

struct HeaderField {
    std::string name;
    std::string value;  // without surrounding blanks
};

// One complete request as the connection received it.
struct HttpRequest {
    std::string head;  // request line and header lines, through the blank line that ends them
    std::string body;  // exactly the announced Content-Length bytes
    PeerAddress peer = 0;  // who sent it: what the handler builds from the body is charged to it
    // Requested once the connection is asked to give way (for a newcomer, or as the server stops):
    // a handler that waits for something may stop waiting and answer at once. Its reply is then
    // the connection's last.
    std::stop_token givingWay = {};

    // The first line, without its line break.
    std::string RequestLine() const;
    // The header lines after the request line, in order.
    std::vector<HeaderField> Headers() const;
    // The value of the last header of that name (compared ignoring ASCII case).
    std::optional<std::string> LastHeader(std::string_view name) const;
    // Whether the peer keeps the connection for another request after this one's reply: in
    // HTTP/1.1 unless a Connection header says "close", in HTTP/1.0 only when one says "keep-alive".
    bool KeepsAlive() const;
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace zorv::aldrith::networking
