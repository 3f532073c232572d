// Start-up measurement: with ZV_EXIT_AFTER_FIRST_FRAME set in the environment, a program prints
// "first frame" on stdout as soon as its first window has been drawn, and ends there. The start-up
// benchmarks time a program from its start to that line, the same way for every program and for
// the plain Qt window they are measured against.
#pragma once

class QGuiApplication;

namespace platform {

// Watches for the first drawn window when the variable is set; does nothing otherwise.
void exitAfterFirstFrameWhenAsked(QGuiApplication& app);

} // namespace platform
