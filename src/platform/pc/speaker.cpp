/*
 * Passes sound requests to the registered speaker; with none set, each request does nothing.
 */
#include "platform/pc/speaker.h"

namespace {
Speaker* g_speaker = nullptr;
}

void set_speaker(Speaker* s) { g_speaker = s; }
void sound(unsigned hz) {
    if (g_speaker) g_speaker->tone(hz);
}
void nosound() {
    if (g_speaker) g_speaker->silence();
}
void bell() {
    if (g_speaker) g_speaker->bell();
}
