/*
 * Draws a service question from a ServiceWindow, outer box first so that the title and the inner
 * box land on top of it, and reads its answer key.
 */
#include "service/service_window.h"

#include "platform/pc/screen.h"
#include "shell/screen/textscreen.h"

using namespace service_colours;

int read_service_key() {
    const int key = mkeycheck();
    if (key != service_keys::kNone) return key;
    mkeycheck();  // the scan code, which is no character
    return service_keys::kNone;
}

void write_at(const PlacedText& t, std::uint8_t attr) {
    if (t.text == nullptr) return;
    GotoXY(t.x, t.y);
    set_attr(attr);
    put_text(t.text);
}

void draw_service_window(const ServiceWindow& w) {
    box(kWhite, kBlue, w.outer.left, w.outer.top, w.outer.right, w.outer.bottom);
    write_at(w.title, kTitleAttr);
    box(kWhite, kLightGrey, w.inner.left, w.inner.top, w.inner.right, w.inner.bottom);
    write_at(w.question, kQuestionAttr);
    // A window with one key line can leave the other text null, since write_at skips it.
    for (const PlacedText& line : w.key_lines) write_at(line, kKeyLineAttr);
}

void clear_service_window(const ServiceWindow& w) {
    clear_area(w.clear.left, w.clear.top, w.clear.right, w.clear.bottom, kLightGrey);
}
