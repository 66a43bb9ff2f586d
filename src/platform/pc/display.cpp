#include "platform/pc/display.h"

namespace {
ScreenView* g_view = nullptr;
}

void set_screen_view(ScreenView* view) { g_view = view; }

void display_refresh() {
    if (g_view != nullptr) g_view->refresh();
}

void display_progress() {
    if (g_view != nullptr) g_view->progress();
}
