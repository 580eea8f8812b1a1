#pragma once

#include <gtest/gtest.h>

#include "FakeModuleLink.h"
#include "TestHost.h"
#include "core/TData.h"

namespace zktest {

// A live-value window's logic over a connected record, talking to a fake
// module through the test host.
template <typename Window>
class LiveWindowFixture : public ::testing::Test {
protected:
    LiveWindowFixture() {
        data.Connected = true;
        data.DriverHandle = 1;
        window.UseLink(link);
    }

    // Exchanges made since the mark.
    std::vector<FakeModuleLink::Call> ExchangesSince(std::size_t mark) const {
        return {link.Exchanges.begin() + static_cast<std::ptrdiff_t>(mark), link.Exchanges.end()};
    }

    TestHost host;
    zk::TData data;
    FakeModuleLink link;
    Window window{host, &data};
};

}  // namespace zktest
