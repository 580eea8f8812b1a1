#pragma once

#include <QWidget>

#include "core/TData.h"
#include "ui/MainWindowHost.h"

namespace zk {

// The windows that exist in this build; the main menu enables only these.
bool MenuWindowAvailable(MenuWindow window);

// Creates the window anew over the record, runs it modally and destroys it.
// Does nothing for a window that does not exist.
void RunMenuWindow(MenuWindow window, TData& data, QWidget* parent);

}  // namespace zk
