/*
 * Calls the reset functions of the modules that keep global state, one after another, so that a
 * test or fuzz run does not inherit what the previous one left behind.
 */
#include "support/rooms.h"

#include "adjust/state.h"
#include "bus/line/i2c.h"
#include "bus/line/lpt.h"
#include "bus/transport.h"
#include "bus/waits.h"
#include "journal/journal.h"
#include "model/files.h"
#include "platform/os/exit.h"
#include "platform/os/wait_hooks.h"
#include "platform/pc/display.h"
#include "platform/pc/keyboard.h"
#include "platform/term/keydecode.h"
#include "platform/hw/port_registers.h"
#include "platform/pc/screen.h"
#include "platform/hw/syscalls.h"
#include "shell/help.h"
#include "shell/menu.h"
#include "shell/screen/textscreen.h"

void reset_system_state() {
    wait_hooks_reset();
    exit_hooks_reset();
    screen_reset();
    keyboard_reset();
    // Null drops the installed object, such as the view of a ViewByteCounter or the port of a
    // SimBus.
    set_screen_view(nullptr);
    set_port_backend(nullptr);
    set_syscalls(nullptr);
    lpt_reset();
    i2c_reset();
    bus_transport_reset();
    bus_waits_reset();
    mkeycheck_reset();
    menu_reset();
    adjust_state_reset();
    model_reset();
    journal::reset_recorder();
    reset_records_notice();
}
