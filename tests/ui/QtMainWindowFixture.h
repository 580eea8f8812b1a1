#pragma once

// A test of the real windows: the simulator, a settings folder of the test's
// own, and the main window shown. The window goes before the settings folder,
// so that what it saves lands in the test's folder.

#include <memory>

#include "SimulatorFixture.h"
#include "TempFolder.h"
#include "core/SettingsFile.h"
#include "ui/qt/MainWindow.h"

namespace zktest {

class QtMainWindowFixture : public SimulatorFixture {
protected:
    void SetUp() override {
        SimulatorFixture::SetUp();
        zk::SetSettingsFolder(settings.Path());
        window = std::make_unique<zk::MainWindow>();
        window->show();
    }
    void TearDown() override {
        window.reset();
        zk::SetSettingsFolder({});
        SimulatorFixture::TearDown();
    }

    TempFolder settings;
    std::unique_ptr<zk::MainWindow> window;
};

}  // namespace zktest
