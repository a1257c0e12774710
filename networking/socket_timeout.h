#pragma once

namespace zorv::aldrith::networking {

// Sets a socket's receive or send timeout (option SO_RCVTIMEO or SO_SNDTIMEO) to ms milliseconds.
void SetSocketTimeout(int socket, int option, int ms);

}  // namespace zorv::aldrith::networking
