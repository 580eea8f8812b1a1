// A close request while a handler runs takes effect when the outermost
// handler has ended; handlers may nest through a pass over pending events.
#include <gtest/gtest.h>

#include "RecordingDriver.h"
#include "TestHost.h"
#include "comm/DriverLayer.h"
#include "ui/ConnectionWindowLogic.h"

namespace {

// The smallest window: one handler that lets pending events run.
class PumpingWindow : public zk::WindowLogic {
public:
    PumpingWindow(zk::WindowHost& host, zk::TData* data) : WindowLogic(host, data) {}
    std::vector<std::string> Trace;
    void Button1Click() {
        HandlerGuard guard(*this);
        Trace.push_back("enter");
        host_.ProcessPendingEvents();
        Trace.push_back("leave");
    }
    void Button2Click() {
        HandlerGuard guard(*this);
        Trace.push_back("cancel");
        RequestClose();
    }
};

TEST(WindowGuard, CloseRequestsWaitForTheOutermostHandler) {
    zktest::TestHost host;
    zk::TData data;
    PumpingWindow window(host, &data);
    std::vector<std::string> closedAfter;
    host.OnClose = [&] { closedAfter = window.Trace; };

    int depth = 0;
    host.OnPendingEvents = [&] {
        // The user presses the button again, then Cancel, then the close box.
        if (depth++ == 0) window.Button1Click();
        window.Button2Click();
        EXPECT_FALSE(window.RequestClose());
    };
    window.Button1Click();

    EXPECT_EQ(host.CloseCount, 1);
    EXPECT_EQ(closedAfter,
              (std::vector<std::string>{"enter", "enter", "cancel", "leave", "cancel", "leave"}));
    EXPECT_FALSE(window.HandlerRunning());
    EXPECT_TRUE(window.RequestClose());
}

TEST(WindowGuard, ConnectionWindowClosesOnlyAfterTheSetUpHasFinished) {
    zk::SetDriverSearchFolder(zktest::kRecordingFolder);
    zktest::RecordingDriver com("ZKCOM.DLL");
    zktest::TestHost host;
    zk::TData data;
    zk::ConnectionWindowLogic window(host, &data);
    window.FormShow();

    // The close box is pressed while "set-up in progress" is painted.
    bool refused = false;
    host.OnStatus = [&](const zktest::TestHost::Status& s) {
        if (s.Text == "Probíhá inicializace připojení") refused = !window.RequestClose();
    };
    bool completeAtClose = false;
    host.OnClose = [&] {
        completeAtClose = data.Connected && data.ConnectionStatusText == "V pořádku";
    };
    window.Button1Click();

    EXPECT_TRUE(refused);
    EXPECT_EQ(host.CloseCount, 1);
    EXPECT_TRUE(completeAtClose);
    // Closing the window leaves the connection alone.
    EXPECT_EQ(com.Sequence(),
              (std::vector<std::string>{"Init", "SetConfig", "Send", "Send", "Send"}));

    std::uint32_t handle = data.DriverHandle;
    zk::DriverClose(data.InterfaceType, handle);
    zk::SetDriverSearchFolder({});
}

}  // namespace
