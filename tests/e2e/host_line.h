#pragma once

// One answer line of a test host, written to standard output in one piece. The library's threads log
// to the same stream, and a line written piece by piece ("ready", then its newline) can have one of
// their lines land inside it, so that the test never sees the line it waits for. Formats as std::cout
// is set at the time (precision and flags), and ends the line when the statement ends:
//   HostLine() << "physics " << name << " " << value;
#include <iostream>
#include <sstream>

class HostLine {
public:
    HostLine() { text_.copyfmt(std::cout); }
    HostLine(const HostLine&) = delete;
    HostLine& operator=(const HostLine&) = delete;
    ~HostLine() {
        text_ << '\n';
        std::cout << text_.str() << std::flush;
    }

    template <typename T>
    HostLine& operator<<(const T& value) {
        text_ << value;
        return *this;
    }

private:
    std::ostringstream text_;
};
