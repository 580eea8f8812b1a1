#pragma once

#include <QString>
#include <string>

namespace zk {

// The platform services that every window host shares.
void ProcessQtEvents();
void SleepMilliseconds(unsigned milliseconds);
// Waits on the event loop: windows are painted meanwhile, user input waits
// until the next pass over pending events.
void PauseWithoutInput(unsigned milliseconds);
std::string SystemDecimalSeparator();

// A UTF-8 text for a widget. U+0000 (a character code 0 in a module's
// identification) is left out, so it never cuts off the rest of the text.
QString DisplayText(const std::string& utf8);
std::string Utf8Of(const QString& text);

}  // namespace zk
