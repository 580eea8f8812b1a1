// The analog inputs' signals and skews: their text form, their shapes over
// time, and setting them while the simulator runs, over its control socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "AnalogInputs.h"
#include "ControlClient.h"
#include "InProcessSimulator.h"
#include "SignalText.h"
#include "WireClient.h"
#include "platform/RuntimeFolder.h"
#include "protocol/CommandSet.h"

namespace zksim {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// Each text must parse to its expected signal, and the text that SignalText prints for that signal
// must parse back to the same signal. The cases show the settings' defaults: a bare number after
// the colon is the offset, a missing amp is 0 and a missing period is 10. For example,
// "square:1e-3,amp=2e-3" becomes offset 0.001, amp 0.002 and period 10.
TEST(SignalText, EveryShapeWithItsSettingsAndBack) {
    struct Case {
        const char* Text;
        AnalogSignal Signal;
    };
    const Case cases[] = {
        {"const:4.5", {SignalShape::Constant, 4.5}},
        {"const", {SignalShape::Constant, 0}},
        {"const:offset=-2.5,noise=0.01", {SignalShape::Constant, -2.5, 0, 10, 0.01}},
        {"ramp:0,amp=5,period=20", {SignalShape::Ramp, 0, 5, 20}},
        {"sine:amp=5,period=10,offset=0,noise=0.01", {SignalShape::Sine, 0, 5, 10, 0.01}},
        {"square:1e-3,amp=2e-3", {SignalShape::Square, 0.001, 0.002, 10}},
        {"sine:period=0.25,amp=-1", {SignalShape::Sine, 0, -1, 0.25}},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto parsed = ParseSignal(c.Text, error);
        ASSERT_TRUE(parsed) << c.Text << ": " << error;
        EXPECT_EQ(*parsed, c.Signal) << c.Text;
        const std::string text = SignalText(*parsed);
        EXPECT_EQ(ParseSignal(text, error), c.Signal) << text;
    }
    // A constant prints only its offset. A sine prints its amp and period and adds noise only when
    // it is set; the socket tests expect "sine:2,amp=0,period=10", so amp and period appear even
    // at 0 and 10.
    EXPECT_EQ(SignalText({SignalShape::Sine, 1.5, 2, 20, 0.01}),
              "sine:1.5,amp=2,period=20,noise=0.01");
    EXPECT_EQ(SignalText({SignalShape::Constant, 4.5}), "const:4.5");

    // Among the refused inputs are an empty text, an unknown shape, "const:" with nothing after
    // it, a second bare value, a period of zero or below, negative noise, an unknown key, inf and
    // nan, an empty value, a trailing space and an upper-case shape name.
    for (const char* bad : {"", "triangle", "const:", "const:x", "const:4.5,5", "sine:period=0",
                            "sine:period=-1", "const:noise=-0.1", "const:gain=2", "const:inf",
                            "const:nan", "sine:amp=", "const:4.5 ", "CONST:1"}) {
        // A fresh string on each pass, so that a message left by an earlier case cannot make the
        // empty check pass.
        std::string error;
        EXPECT_FALSE(ParseSignal(bad, error)) << '"' << bad << '"';
        EXPECT_FALSE(error.empty()) << bad;
    }
}

// A missing gain defaults to 1, so "offset=5" gives {1, 5}. The gain must be above 0, and a bare
// number, an unknown key or a non-number is refused. A target is an input from 0 to 11 with an
// optional "@module" from 0 to 255; a sign or an empty part on either side is refused.
TEST(SignalText, SkewsAndInputs) {
    std::string error;
    // The braced InputSkew is put in parentheses, because its comma would otherwise split the
    // macro's arguments.
    EXPECT_EQ(ParseSkew("gain=1.002,offset=-3", error), (InputSkew{1.002, -3}));
    EXPECT_EQ(ParseSkew("offset=5", error), (InputSkew{1, 5}));
    EXPECT_EQ(ParseSkew(SkewText({0.97, 12.5}), error), (InputSkew{0.97, 12.5}));
    for (const char* bad : {"gain=0", "gain=-1", "1.5", "gain=1,zero=2", "gain=x"})
        EXPECT_FALSE(ParseSkew(bad, error)) << bad;

    const auto three = ParseInputTarget("3", error);
    ASSERT_TRUE(three);
    EXPECT_EQ(three->Input, 3u);
    // Without "@", the target has no module, and the socket tests show that such a target reaches
    // that input on every module.
    EXPECT_FALSE(three->Module);
    const auto last = ParseInputTarget("11@255", error);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->Input, 11u);
    EXPECT_EQ(last->Module, 255);
    for (const char* bad : {"12", "-1", "3@", "3@256", "@1", "a", "3@-1", "+3"})
        EXPECT_FALSE(ParseInputTarget(bad, error)) << bad;
}

// Each shape against its definition, from the moment it was put on; the
// input's skew on top. Range 0 (+/- 10 V): counts of 1 mV.
TEST(AnalogShapes, FollowTimeFromWhenTheyWerePutOn) {
    // A fixed power-on time makes every instant below exact and repeatable.
    const SimClock::time_point powerOn{seconds(1000)};
    // There are twelve default skews, one per input (so input 12 is out of range). The exact 2500
    // counts of the constant case show that these skews add nothing.
    AnalogInputs inputs(Model::ZK4410, {}, std::vector<InputSkew>(12), powerOn, 7);
    // Signals are put on 33 s after power on. The shapes must count from this moment, so the ramp
    // reads -1 at zero here and not at power on.
    const SimClock::time_point on = powerOn + seconds(33);
    const auto at = [&](double s) {
        return on +
               std::chrono::duration_cast<SimClock::duration>(std::chrono::duration<double>(s));
    };
    struct Point {
        double Seconds, Volts;
    };
    struct Case {
        const char* Name;
        AnalogSignal Signal;
        std::vector<Point> Points;
    };
    // Ramp {offset 1, amp 2, period 4} climbs from 1-2 = -1 to 1+2 = 3 over 4 s: at 1 s it reads
    // -1 + 4*(1/4) = 0, at 4 s it wraps back to -1, and at 9 s it is at 9 mod 4 = 1 s, so 0. The
    // sine reads 1 + 2*sin(2*pi*t/4), giving 3 at 1 s and -1 at 3 s. The square holds 3 for the
    // first half of each period and -1 for the second.
    const Case cases[] = {
        {"constant", {SignalShape::Constant, 2.5}, {{0, 2.5}, {17, 2.5}}},
        {"ramp from -1 to 3 in 4 s",
         {SignalShape::Ramp, 1, 2, 4},
         {{0, -1}, {1, 0}, {3, 2}, {3.999, 2.999}, {4, -1}, {9, 0}}},
        {"sine", {SignalShape::Sine, 1, 2, 4}, {{0, 1}, {1, 3}, {2, 1}, {3, -1}, {5, 3}}},
        {"square", {SignalShape::Square, 1, 2, 4}, {{0, 3}, {1.9, 3}, {2, -1}, {3.9, -1}, {4, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case puts its signal on afresh at `on`, replacing the previous case's signal on
        // input 5.
        ASSERT_TRUE(inputs.SetSignal(5, c.Signal, on));
        for (const Point& p : c.Points)
            EXPECT_NEAR(inputs.RawCounts(5, 0, at(p.Seconds)), 1000 * p.Volts, 0.051) << p.Seconds;
    }

    // A noise of 0.1 V around 1 V. Over 400 samples one second apart, the readings must stay
    // within 900 to 1100 counts and spread across more than 150 of them.
    ASSERT_TRUE(inputs.SetSignal(5, {SignalShape::Constant, 1, 0, 10, 0.1}, on));
    double low = 1e9, high = -1e9;
    for (int i = 0; i < 400; ++i) {
        const double counts = inputs.RawCounts(5, 0, at(i));
        low = std::min(low, counts);
        high = std::max(high, counts);
    }
    EXPECT_GE(low, 900);
    EXPECT_LE(high, 1100);
    EXPECT_GT(high - low, 150) << "the noise spreads over its band";

    ASSERT_TRUE(inputs.SetSignal(5, {SignalShape::Constant, 2.5}, on));
    // The skew works on counts: 2500 * 1.01 - 3 = 2522.
    ASSERT_TRUE(inputs.SetSkew(5, {1.01, -3}));
    EXPECT_DOUBLE_EQ(inputs.RawCounts(5, 0, on), 2525 - 3.0);
    // Input 12 is one past the last input, so both setters refuse it.
    EXPECT_FALSE(inputs.SetSignal(12, {}, on));
    EXPECT_FALSE(inputs.SetSkew(12, {}));
}

// A simulator of two modules with the control socket in its own runtime
// folder; the inputs are read back over UDP.
class ControlSocket : public ::testing::Test {
protected:
    // Two modules: the default one, which the tests reach at address 1, and a ZK4412 at address 2.
    // There are no COM ports and no cards, so only UDP and the control socket serve them.
    static SimulatorOptions Options() {
        SimulatorOptions options;
        ModuleSpec second;
        second.Address = 2;
        second.Model = Model::ZK4412;
        options.Modules = {ModuleSpec{}, second};
        options.ComPorts.clear();
        options.Cards = false;
        return options;
    }
    // The simulator member starts when the fixture is built; SetUp only checks that it runs and
    // reports why it didn't.
    void SetUp() override { ASSERT_TRUE(sim.Running()) << sim.StartError(); }

    // `zkmodsim ctl` with these words: exit code, standard output, error.
    struct Outcome {
        int Code;
        std::string Out, Err;
    };
    // The control client runs in this process on one command line, with its two streams captured.
    static Outcome Ctl(const std::string& line) {
        std::ostringstream out, err;
        const int code = RunControlClient(line, out, err);
        return {code, out.str(), err.str()};
    }
    // AIN `input` of module `module` without its calibration, in counts.
    double Uncalibrated(std::uint8_t module, unsigned input) {
        // Each input has its own register, counted on from regAinUncalibratedValue. Reply bytes 4
        // to 7, led by a zero byte, form the scaled value. A missing reply yields -1e9, so that
        // the caller's comparison fails too.
        auto client = zksimtest::DatagramClient::Udp("127.0.0.1", false, sim.Sim().UdpPort());
        const auto reply = client.Exchange(zksimtest::MakeFrame(
            module, zk::cmdRead, static_cast<std::uint8_t>(zk::regAinUncalibratedValue + input)));
        EXPECT_TRUE(reply);
        return reply ? zk::ScaledValueOf({0, (*reply)[4], (*reply)[5], (*reply)[6], (*reply)[7]})
                     : -1e9;
    }
    std::string SocketPath() const { return zkplatform::RuntimeFolderPath() + "/control.sock"; }

    zktest::InProcessSimulator sim{Options()};
};

TEST_F(ControlSocket, SetsSignalsAndSkewsOfEveryModuleOrOne) {
    // Every input starts with its own non-neutral skew (for example gain=1.002,offset=2 on 4@1),
    // so the skew is reset on both modules before any exact reading.
    EXPECT_EQ(Ctl("skew 3 gain=1,offset=0").Code, 0);
    EXPECT_EQ(Ctl("signal 3 const:4.5").Code, 0);
    // AIN3 is a voltage input of the ZK-4411 (mV) and a current input of the ZK-4412 (uA).
    EXPECT_DOUBLE_EQ(Uncalibrated(1, 3), 4500);
    EXPECT_DOUBLE_EQ(Uncalibrated(2, 3), 4500);

    EXPECT_EQ(Ctl("signal 3@2 const:12").Code, 0);
    EXPECT_EQ(Ctl("skew 3@1 gain=1.01,offset=-3").Code, 0);
    // Only module 1 gets the new skew: 4500 * 1.01 - 3 = 4542. Module 2 keeps gain 1 and offset 0,
    // so 12 reads 12000.
    EXPECT_DOUBLE_EQ(Uncalibrated(1, 3), 4545 - 3.0);
    EXPECT_DOUBLE_EQ(Uncalibrated(2, 3), 12000);

    const Outcome shown = Ctl("show 3");
    EXPECT_EQ(shown.Code, 0) << shown.Err;
    // "show" gives one line per module holding that input: the target, the signal text and the
    // skew text.
    EXPECT_EQ(shown.Out,
              "3@1 const:4.5 skew gain=1.01,offset=-3\n"
              "3@2 const:12 skew gain=1,offset=0\n");
    const std::string all = Ctl("show").Out;
    // With no target, "show" lists 12 inputs on each of 2 modules, 24 lines in all.
    EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 2 * 12) << "every input of both modules";
    const Outcome help = Ctl("help");
    EXPECT_EQ(help.Code, 0);
    EXPECT_NE(help.Out.find("signal N[@ADDR] SIGNAL"), std::string::npos);
}

// Each refused line exits with 1, writes nothing to standard output, and names the trouble on
// standard error. Afterwards input 4 of module 1 still has its signal and the skew it started
// with.
TEST_F(ControlSocket, RefusesWhatItCannotDoAndChangesNothing) {
    ASSERT_EQ(Ctl("signal 4 const:1.25").Code, 0);
    struct Case {
        const char* Line;
        const char* Error;
    };
    const Case cases[] = {
        {"signal 12 const:1", "input \"12\""},
        {"signal 4@9 const:1", "no module at address 9"},
        {"signal 4 triangle", "the shape is const, ramp, sine or square"},
        {"signal 4", "signal N[@ADDR] SIGNAL"},
        {"skew 4 gain=0", "the gain is above 0"},
        {"calibrate 4", "unknown command \"calibrate\""},
        {"show 4@9", "no module at address 9"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Ctl(c.Line);
        EXPECT_EQ(outcome.Code, 1) << c.Line;
        EXPECT_TRUE(outcome.Out.empty()) << c.Line;
        EXPECT_NE(outcome.Err.find(c.Error), std::string::npos) << c.Line << ": " << outcome.Err;
    }
    EXPECT_EQ(Ctl("show 4@1").Out, "4@1 const:1.25 skew gain=1.002,offset=2\n");
}

// Several commands on one connection, each answered in turn; a blank line
// gets no answer, a last line without its break does.
TEST_F(ControlSocket, OneConnectionManyLines) {
    // A raw connection, so that several lines can go in one write, which Ctl cannot do.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is zeroed first and the copy stops one byte short, so sun_path always ends in a
    // terminator.
    std::strncpy(address.sun_path, SocketPath().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    // The lines are, in order: a command; a blank line; a "show" with surrounding spaces and a
    // carriage return, which must be trimmed; an unknown word; and a last command with no line
    // break.
    const std::string lines = "signal 0 const:1\n\n  show 0@2  \r\nbogus\nsignal 1 sine:2";
    ASSERT_EQ(send(fd, lines.data(), lines.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(lines.size()));
    // Closing the write side lets the simulator see the end of the input. The read loop ends only
    // when the simulator closes its side after answering.
    shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[256];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
        reply.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    EXPECT_EQ(reply,
              "ok\n"
              "0@2 const:1 skew gain=1.001,offset=-2\nok\n"
              "error: unknown command \"bogus\" (signal, skew, show, help)\n"
              "ok\n");
    // A sine given only its offset gets amp 0 and period 10. Input 1 of module 1 keeps its
    // starting skew.
    EXPECT_EQ(Ctl("show 1@1").Out, "1@1 sine:2,amp=0,period=10 skew gain=1.002,offset=-1\n");
}

// A second simulator on the same folder serves its modules without a control
// socket and says so; the first one keeps its socket.
TEST_F(ControlSocket, ASecondSimulatorGoesWithoutOne) {
    SimulatorOptions options = Options();
    options.UdpPort = 0;
    std::string error;
    const auto second = Simulator::Start(options, error);
    ASSERT_TRUE(second) << error;
    const auto warnings = second->Warnings();
    // The second start succeeds with exactly one warning, which names the socket path that the
    // first simulator holds.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], "no control socket: " + SocketPath() + ": another simulator serves it");
    // Stopping the second simulator must leave the first one's socket in place: its module 1,
    // input 0 then reads 3000 * 1.001 - 2 = 2001 counts.
    second->Stop();
    EXPECT_EQ(Ctl("signal 0 const:3").Code, 0);
    EXPECT_DOUBLE_EQ(Uncalibrated(1, 0), 3000 * 1.001 - 2);
}

TEST_F(ControlSocket, WithoutASimulatorCtlSaysSo) {
    // Once the simulator has stopped, ctl exits with 1 and names the socket, and the socket file
    // has been removed.
    sim.Stop();
    const Outcome outcome = Ctl("show");
    EXPECT_EQ(outcome.Code, 1);
    EXPECT_NE(outcome.Err.find("control.sock"), std::string::npos) << outcome.Err;
    EXPECT_FALSE(std::filesystem::exists(SocketPath()));
}

}  // namespace
}  // namespace zksim
