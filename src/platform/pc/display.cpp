#include "platform/pc/display.h"

#include "platform/os/wait_hooks.h"

namespace {
ScreenView* g_view = nullptr;
}

// A view is brought up to date at every wait; with none, nothing shows the screen.
void set_screen_view(ScreenView* view) {
    g_view = view;
    if (view != nullptr)
        at_every_wait(&g_view, display_refresh);
    else
        drop_wait_hook(&g_view);
}

void display_refresh() {
    if (g_view != nullptr) g_view->refresh();
}

void display_progress() {
    if (g_view != nullptr) g_view->progress();
}
