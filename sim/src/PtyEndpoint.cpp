/*
 * Serves the module bus over a pseudo-terminal. Open locks the name, creates the terminal in raw
 * mode and publishes the slave path as a symbolic link. The event loop then calls OnReady when the
 * master is readable and OnDeadline at the time Deadline returns. Unpaced, bytes go through a
 * framer whose partial frame is closed after a silence gap; paced, a line pacer timestamps bytes
 * and schedules replies at character speed. Each complete request goes through Handle to the bus,
 * and plain, faulted or delayed replies are written back to the master.
 */
#include "PtyEndpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/TermiosSpeed.h"

namespace zksim {

namespace {

bool InputWaiting(int fd) {
    pollfd wanted{fd, POLLIN, 0};
    // A zero timeout makes this a check that never blocks.
    return poll(&wanted, 1, 0) == 1 && (wanted.revents & POLLIN) != 0;
}

// A speed missing from the platform table becomes 9600 Bd.
speed_t SpeedOfBaud(unsigned baud) { return zkplatform::TermiosSpeedOf(baud).value_or(B9600); }

unsigned BaudOfSpeed(speed_t speed) { return zkplatform::BaudOfTermiosSpeed(speed); }

// Empty when the link cannot be read; the length readlink returns is used, since it adds no
// terminator.
std::string ReadLink(const std::string& path) {
    char target[256];
    const ssize_t size = readlink(path.c_str(), target, sizeof target - 1);
    return size > 0 ? std::string(target, static_cast<std::size_t>(size)) : std::string();
}

}  // namespace

std::unique_ptr<PtyEndpoint> PtyEndpoint::Open(const std::string& linkPath, unsigned initialBaud,
                                               SharedBus& bus, std::string& reason) {
    // The name is locked before anything is created, so only the lock's holder publishes the link.
    auto lock = NameLock::Take(linkPath, reason);
    if (!lock) return nullptr;
    const auto fail = [&](const std::string& what, int master, int slave) {
        reason = what + ": " + std::strerror(errno);
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
        return nullptr;
    };
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0) return fail("posix_openpt", -1, -1);
    char name[128];
    if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        return fail("pseudo-terminal", master, -1);
    // The slave is opened and held by the simulator itself, so the master stays usable while no
    // client has the port open.
    const int slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0) return fail(name, master, -1);
    termios tio{};
    if (tcgetattr(slave, &tio) != 0) return fail("tcgetattr", master, slave);
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, SpeedOfBaud(initialBaud));
    cfsetospeed(&tio, SpeedOfBaud(initialBaud));
    if (tcsetattr(slave, TCSANOW, &tio) != 0) return fail("tcsetattr", master, slave);
    // Non-blocking, so the read in OnReady returns at once when nothing more is waiting.
    if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0)
        return fail("fcntl", master, slave);

    // Built before the link is touched so that, on a later failure, its destructor closes both
    // descriptors and releases the lock. linkPublished_ is still false then, so the destructor
    // leaves the link alone.
    std::unique_ptr<PtyEndpoint> endpoint(
        new PtyEndpoint(master, slave, name, linkPath, std::move(lock), bus));
    struct stat st {};
    // A regular file or folder already at the path is refused rather than replaced.
    if (lstat(linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        reason = linkPath + ": exists and is not a link";
        return nullptr;
    }
    // Published atomically: a client never sees the link missing or half made.
    const std::string temporary = linkPath + ".new" + std::to_string(getpid());
    // A stale temporary left under the same process id would make symlink fail.
    unlink(temporary.c_str());
    if (symlink(name, temporary.c_str()) != 0 || rename(temporary.c_str(), linkPath.c_str()) != 0) {
        reason = linkPath + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return nullptr;
    }
    endpoint->linkPublished_ = true;
    return endpoint;
}

PtyEndpoint::PtyEndpoint(int master, int slave, std::string slavePath, std::string linkPath,
                         std::unique_ptr<NameLock> lock, SharedBus& bus)
    : master_(master),
      slave_(slave),
      slavePath_(std::move(slavePath)),
      linkPath_(std::move(linkPath)),
      lock_(std::move(lock)),
      bus_(bus) {}

PtyEndpoint::~PtyEndpoint() {
    // Only our own link, and while the name is still locked.
    if (linkPublished_ && ReadLink(linkPath_) == slavePath_) unlink(linkPath_.c_str());
    close(slave_);
    close(master_);
}

std::string PtyEndpoint::Description() const {
    return "serial " + linkPath_ + " -> " + slavePath_ + " (Trelbus-2, Modbus RTU" +
           (pacer_ ? ", paced)" : ")");
}

std::optional<unsigned> PtyEndpoint::LineBaud() const {
    // On a pseudo-terminal the master reports the slave's settings.
    termios tio{};
    if (tcgetattr(master_, &tio) != 0) return std::nullopt;
    return BaudOfSpeed(cfgetospeed(&tio));
}

std::chrono::milliseconds PtyEndpoint::SilenceGap() const {
    // 3.5 characters of 11 bits, at least a few ms.
    const unsigned baud = LineBaud().value_or(9600);
    // Example: at 9600 Bd, 38500 / 9600 is 4.01, giving 4 + 1 = 5 ms; at 1200 Bd it gives 33 ms.
    // Any speed above 7700 Bd, or an unknown speed reported as 0, ends at the 5 ms floor.
    const long ms = baud > 0 ? static_cast<long>(3.5 * 11 * 1000 / baud) + 1 : 5;
    return std::chrono::milliseconds(std::max(5L, ms));
}

bool PtyEndpoint::OnReady(bool fault) {
    // No more than the framer takes on top of a partial frame: requests sent
    // back to back are all answered.
    std::uint8_t buffer[256];
    const ssize_t size =
        read(master_, buffer, pacer_ ? sizeof buffer : std::min(sizeof buffer, framer_.Room()));
    // The slave is held open, so a fault should not happen; the loop rests the line rather than
    // spin on it.
    if (size <= 0) return !fault;
    if (pacer_) {
        const auto now = SimClock::now();
        // Paced bytes are timestamped on arrival; the pacer, not the framer, decides where
        // requests end.
        pacer_->Receive(std::span(buffer, static_cast<std::size_t>(size)), CharacterTime(), now);
        ServePaced(now);
        return true;
    }
    framer_.Feed(std::span(buffer, static_cast<std::size_t>(size)));
    while (const auto request = framer_.Next()) Handle(*request);
    silenceDue_.reset();
    // The gap counts from the latest read, so each read that leaves a partial frame pushes the
    // deadline back.
    if (framer_.HasPartial()) silenceDue_ = SimClock::now() + SilenceGap();
    return true;
}

std::optional<SimClock::time_point> PtyEndpoint::Deadline() const {
    // Delayed replies are due in either mode; when pacing is on, the pacer's deadline takes the
    // silence gap's place.
    return Earliest(delayed_.NextDue(), pacer_ ? pacer_->NextDue() : silenceDue_);
}

void PtyEndpoint::OnDeadline(SimClock::time_point now) {
    if (pacer_) {
        // Delayed packets are queued on the pacer at their own due time, so they still leave at
        // character speed.
        for (const auto& reply : delayed_.TakeDue(now))
            for (const Bytes& packet : reply.Packets)
                pacer_->Send(packet, CharacterTime(), reply.Due);
        ServePaced(now);
        return;
    }
    for (const auto& reply : delayed_.TakeDue(now)) Write(reply.Packets);
    if (silenceDue_ && now >= *silenceDue_) {
        // Bytes waiting mean the line went on; only this process was late to
        // look. They are read next, and the frame stays whole.
        if (!InputWaiting(master_)) framer_.Silence();
        silenceDue_.reset();
    }
}

// The reply goes out before anything else is done: the client is waiting.
void PtyEndpoint::Handle(const SerialRequest& request,
                         std::optional<SimClock::time_point> replyAt) {
    // No outcome means no module answers at this address and line speed, so nothing is sent.
    const auto outcome = bus_.Exchange(request.Frame, LineBaud());
    if (!outcome) return;
    const Protocol protocol = request.Modbus ? Protocol::Modbus : Protocol::Trelbus;
    // The seed given to ShapeReply changes with each exchange.
    ++noiseSeed_;
    if (!outcome->Fault) {
        EncodeReplyInto(protocol, outcome->Reply, 0, previousReply_);
        if (pacer_ && replyAt)
            pacer_->Send(previousReply_, CharacterTime(), *replyAt);
        else
            Write(previousReply_);
    } else {
        // ShapeReply sees the previous clean reply before it is overwritten with this one.
        WireReply wire = ShapeReply(protocol, *outcome, 0, previousReply_, noiseSeed_);
        EncodeReplyInto(protocol, outcome->Reply, 0, previousReply_);
        if (wire.Delayed)
            delayed_.Add(
                {replyAt.value_or(SimClock::now()) + std::chrono::milliseconds(outcome->DelayMs),
                 std::move(wire.Packets),
                 {},
                 0});
        else if (pacer_ && replyAt)
            for (const Bytes& packet : wire.Packets)
                pacer_->Send(packet, CharacterTime(), *replyAt);
        else
            Write(wire.Packets);
    }
    // The bus is told of the stored cell only after the reply has been written or queued.
    if (outcome->ConfigStored) bus_.ConfigStored();
}

void PtyEndpoint::Write(const std::vector<Bytes>& packets) {
    Bytes stream;
    // Packets are joined so they leave in one write.
    for (const Bytes& packet : packets) stream.insert(stream.end(), packet.begin(), packet.end());
    Write(stream);
}

void PtyEndpoint::Write(const Bytes& stream) {
    // One write, so that a reader never sees a reply arrive in pieces. A
    // client that does not read fills the line's buffer; the rest is lost as
    // on a real line.
    [[maybe_unused]] const ssize_t written = write(master_, stream.data(), stream.size());
}

// From here on OnReady and OnDeadline take the paced path; a second call replaces the pacer,
// dropping whatever it had queued.
void PtyEndpoint::Pace(const PacedLine& settings) {
    pacer_ = std::make_unique<LinePacer>(settings);
}

std::chrono::nanoseconds PtyEndpoint::CharacterTime() const {
    termios tio{};
    const bool known = tcgetattr(master_, &tio) == 0;
    const unsigned baud = known ? BaudOfSpeed(cfgetospeed(&tio)) : 0;
    // The parity bit comes from the pacer's settings, not from the terminal; when the speed is
    // unknown, 9600 Bd is assumed.
    const unsigned stopBits = known && (tio.c_cflag & CSTOPB) != 0 ? 2 : 1;
    return zkwire::CharacterTime(baud > 0 ? baud : 9600, pacer_ && pacer_->ParityBit(), stopBits);
}

void PtyEndpoint::ServePaced(SimClock::time_point now) {
    for (const PacedRequest& arrived : pacer_->TakeRequests(now))
        Handle(arrived.Request, arrived.Complete + pacer_->Turnaround(CharacterTime()));
    if (const Bytes due = pacer_->TakeOutput(now); !due.empty()) Write(due);
}

}  // namespace zksim
