#include "support/rooms.h"

#include "adjust/state.h"
#include "bus/i2c.h"
#include "bus/lpt.h"
#include "bus/transport.h"
#include "model/files.h"
#include "platform/display.h"
#include "platform/keyboard.h"
#include "platform/keydecode.h"
#include "platform/port_registers.h"
#include "platform/screen.h"
#include "platform/syscalls.h"
#include "shell/menu.h"
#include "shell/textscreen.h"

void reset_system_state() {
    screen_reset();
    keyboard_reset();
    set_screen_view(nullptr);
    set_port_backend(nullptr);
    set_syscalls(nullptr);
    lpt_reset();
    i2c_reset();
    bus_transport_reset();
    mkeycheck_reset();
    menu_reset();
    adjust_state_reset();
    model_reset();
}
