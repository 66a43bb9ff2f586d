/*
 * Buffers key codes from the installed source in one queue, so the tests, the reads and the
 * discards all see the same keys in the order typed. Each of them first moves over what the source
 * has ready, without blocking. The wait hooks run only when nothing is queued and a real wait
 * follows. An extended key read as a character leaves its scan code pending, and that half goes
 * out before the queue is looked at again.
 */
#include "platform/pc/keyboard.h"

#include <deque>

#include "platform/os/exit.h"
#include "platform/os/wait_hooks.h"

namespace {
KeySource* g_source = nullptr;
std::deque<KeyCode> g_queue;  // keys taken from the source and not yet read
// -1 means none; 0 is a valid scan code, so tests use >= 0.
int g_pending_scan = -1;      // second half of an extended key taken by the character read

// Move every key the source has now into the queue.
void drain_source() {
    while (g_source != nullptr && g_source->wait_key(0)) g_queue.push_back(g_source->take_key());
}

KeyCode take_blocking() {
    drain_source();
    if (g_queue.empty()) {
        run_wait_hooks();
        if (g_source == nullptr) exit_program(1);
        // A wait that ends without a key is simply started again.
        while (!g_source->wait_key(-1)) {
        }
        g_queue.push_back(g_source->take_key());
    }
    KeyCode k = g_queue.front();
    g_queue.pop_front();
    return k;
}
}  // namespace

void set_key_source(KeySource* source) { g_source = source; }

void keyboard_reset() {
    g_queue.clear();
    g_pending_scan = -1;
}

bool key_waiting() {
    if (g_pending_scan >= 0) return true;
    drain_source();
    return !g_queue.empty();
}

bool key_within(int ms) {
    if (key_waiting()) return true;
    if (g_source == nullptr || ms <= 0) return false;
    run_wait_hooks();
    if (!g_source->wait_key(ms)) return false;
    g_queue.push_back(g_source->take_key());
    return true;
}

int discard_keys() {
    drain_source();
    // A half-read extended key counts as one: a pending scan code and two queued keys give 3.
    const int n = static_cast<int>(g_queue.size()) + (g_pending_scan >= 0 ? 1 : 0);
    g_queue.clear();
    g_pending_scan = -1;
    return n;
}

bool take_waiting_key(KeyCode k) {
    drain_source();
    for (auto it = g_queue.begin(); it != g_queue.end(); ++it) {
        if (*it == k) {
            // The first match ends the search: with A, Esc, B, Esc queued, B and the second Esc
            // stay.
            g_queue.erase(g_queue.begin(), it + 1);
            return true;
        }
    }
    return false;
}

int take_repeats(KeyCode k) {
    if (g_pending_scan >= 0) return 0;  // the key just read is not finished yet
    drain_source();
    int taken = 0;
    while (!g_queue.empty() && g_queue.front() == k) {
        g_queue.pop_front();
        ++taken;
    }
    return taken;
}

KeyCode read_keycode() {
    if (g_pending_scan >= 0) {
        // The character half, 0, was already handed out, so a pending 0x48 comes back as the whole
        // code 0x4800.
        KeyCode k = static_cast<KeyCode>(g_pending_scan << 8);
        g_pending_scan = -1;
        return k;
    }
    return take_blocking();
}

bool scan_code_next() { return g_pending_scan >= 0; }

int read_char() {
    if (g_pending_scan >= 0) {
        int scan = g_pending_scan;
        g_pending_scan = -1;
        return scan;
    }
    KeyCode k = take_blocking();
    int ch = k & 0xFF;
    // 0x4800 returns 0 now and 0x48 on the next read; 0x1C0D returns 0x0D and its scan code is
    // dropped.
    if (ch == 0) g_pending_scan = (k >> 8) & 0xFF;
    return ch;
}

void wait_any_key() {
    if (read_char() == 0) read_char();
}
