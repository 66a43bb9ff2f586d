#include "platform/terminal.h"
#include "platform/screen.h"
TerminalSession::TerminalSession() { g_screen.video_mode = 0; }
TerminalSession::~TerminalSession() = default;
