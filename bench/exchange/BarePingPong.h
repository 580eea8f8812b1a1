#pragma once

// The floor an exchange is measured against: 10 bytes there and back between
// this process and a forked child that echoes them, with nothing else on the
// way.

#include <sys/types.h>
#include <termios.h>

#include <cstdint>

namespace zkbench {

class EchoChild {
public:
    EchoChild(const EchoChild&) = delete;
    EchoChild& operator=(const EchoChild&) = delete;
    ~EchoChild();  // stops and reaps the child

    // One round trip; false when the echo did not come back.
    bool RoundTrip();
    bool Ready() const { return fd_ >= 0 && child_ > 0; }

    // A connected UDP socket to a child echoing datagrams on 127.0.0.1.
    static EchoChild Udp();
    // A pseudo-terminal whose master end the child echoes on; the slave end is
    // opened non-blocking and set up as `line` says.
    static EchoChild Pty(const termios& line);

    EchoChild(EchoChild&& other) noexcept;

private:
    EchoChild(int fd, pid_t child) : fd_(fd), child_(child) {}
    int fd_ = -1;
    pid_t child_ = -1;
};

// Reads exactly `count` bytes; waits in poll when the descriptor has none yet
// (a non-blocking one, or a tty with VMIN 0). False after a second of silence.
bool ReadExactly(int fd, std::uint8_t* buffer, std::size_t count);

// The line settings the serial library uses after SetConfig(9600, even, 2):
// raw, VMIN 0 and VTIME 0 (the library waits in poll).
termios LibraryLineSettings();

}  // namespace zkbench
