#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "DelayedReplies.h"
#include "Endpoint.h"
#include "LinePacer.h"
#include "NameLock.h"
#include "SerialFramer.h"
#include "SharedBus.h"

namespace zksim {

// A pseudo-terminal playing a serial line on which both Trelbus-2 and Modbus
// RTU requests arrive, published as a link to its slave side. The simulator
// keeps the slave open itself, so the master never sees a hang-up when a
// client closes the line. A request is answered only when the speed the
// client set on the line is the module's. The link's name is locked
// (NameLock) while the endpoint lives: a second simulator is refused it.
class PtyEndpoint final : public Endpoint {
public:
    static std::unique_ptr<PtyEndpoint> Open(const std::string& linkPath, unsigned initialBaud,
                                             SharedBus& bus, std::string& reason);
    ~PtyEndpoint() override;
    PtyEndpoint(const PtyEndpoint&) = delete;
    PtyEndpoint& operator=(const PtyEndpoint&) = delete;

    std::string Description() const override;
    int Fd() const override { return master_; }
    bool OnReady(bool fault) override;
    std::optional<SimClock::time_point> Deadline() const override;
    void OnDeadline(SimClock::time_point now) override;
    const std::string& SlavePath() const { return slavePath_; }
    // From now on the line keeps a real line's timing (see PacedLine).
    void Pace(const PacedLine& settings);

private:
    PtyEndpoint(int master, int slave, std::string slavePath, std::string linkPath,
                std::unique_ptr<NameLock> lock, SharedBus& bus);
    std::optional<unsigned> LineBaud() const;
    std::chrono::milliseconds SilenceGap() const;
    // The reply leaves at once, or with a paced line at `replyAt`.
    void Handle(const SerialRequest& request, std::optional<SimClock::time_point> replyAt = {});
    void Write(const std::vector<Bytes>& packets);
    void Write(const Bytes& stream);
    std::chrono::nanoseconds CharacterTime() const;
    void ServePaced(SimClock::time_point now);

    int master_;
    int slave_;
    std::string slavePath_;
    std::string linkPath_;
    std::unique_ptr<NameLock> lock_;
    bool linkPublished_ = false;
    SharedBus& bus_;
    SerialFramer framer_;
    std::optional<SimClock::time_point> silenceDue_;  // a partial frame is dropped then
    Bytes previousReply_;
    DelayedReplies delayed_;
    std::uint64_t noiseSeed_ = 0;
    std::unique_ptr<LinePacer> pacer_;  // a paced line only
};

}  // namespace zksim
