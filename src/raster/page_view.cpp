// The live view as a page: the newest picture as a PNG file beside a page that loads it
// again by itself.
#include <poll.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <span>

#include "platform/os/atomic_file.h"
#include "platform/os/html_text.h"
#include "raster/file_watch.h"
#include "raster/live_view.h"

namespace raster {

namespace {

// The page asks again at this pace whether or not a new picture was written, so a change can take
// about half a second longer to show.
constexpr int kReloadMilliseconds = 500;

// A file name as a relative URL: every byte but the unreserved ones percent-encoded.
std::string url_escaped(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        // Made unsigned first: a plain char above 0x7F may be negative, which isalnum does not
        // accept and which would index kHex before its start. A space, 0x20, comes out as %20.
        const auto b = static_cast<unsigned char>(c);
        if (std::isalnum(b) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        }
    }
    return out;
}

// On failure the error names the path before the reason; on success it is left untouched.
bool write_file(const std::string& path, std::span<const std::uint8_t> bytes, std::string& error) {
    std::string why;
    if (write_via_temp(path, bytes, new_file_mode(), static_cast<uid_t>(-1), static_cast<gid_t>(-1), &why)) return true;
    error = "cannot write " + path + ": " + why;
    return false;
}

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

std::string page_picture_path(const std::string& html_path) {
    // Just the last extension is replaced: a/crt.v2.html gives a/crt.v2.png, and a name without
    // one gains .png.
    return std::filesystem::path(html_path).replace_extension(".png").string();
}

std::string page_html(const std::string& title, const std::string& png_name) {
    // Percent-encoding comes first, so a ? or # in the name cannot end the path early and the
    // script can append its own ?t= query. The HTML escape then fits the result into the
    // attribute.
    const std::string src = html_escape(url_escaped(png_name));
    // The script loads each new picture into a detached image and swaps it in on load, so a failed
    // fetch leaves the old one on show. The time in the query makes each address new, which keeps
    // the browser from answering out of its cache.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + html_escape(title) +
           "</title>\n<style>\nhtml, body { margin: 0; height: 100%; background: #000; }\n"
           "body { display: flex; align-items: center; justify-content: center; }\n"
           "img { max-width: 100%; max-height: 100%; object-fit: contain; }\n</style>\n</head>\n"
           "<body data-loads=\"0\">\n<img id=\"raster\" src=\"" + src +
           "\" alt=\"The simulated monitor's raster\">\n<script>\n"
           "// The newest picture, fetched in the background and shown once it is whole.\n"
           "(function () {\n"
           "  var shown = document.getElementById('raster');\n"
           "  var name = shown.getAttribute('src');\n"
           "  shown.addEventListener('load', function () {\n"
           "    document.body.dataset.loads = String(Number(document.body.dataset.loads) + 1);\n"
           "  });\n"
           "  setInterval(function () {\n"
           "    var next = new Image();\n"
           "    next.onload = function () { shown.src = next.src; };\n"
           "    next.src = name + '?t=' + Date.now();\n"
           "  }, " + std::to_string(kReloadMilliseconds) + ");\n"
           "})();\n</script>\n</body>\n</html>\n";
}

int run_page_view(const LiveSource& source, const std::string& html_path, Size size,
                  const std::function<void(const std::string& png_path)>& on_ready, std::string& error) {
    const std::string png_path = page_picture_path(html_path);
    // The watch is set up before the first read, so that a change made while the first picture is
    // being drawn can still wake the loop below.
    FileWatch watch(source.files);
    if (!watch.ok()) {
        error = watch.error();
        return 2;
    }
    bool first = true;
    for (;;) {
        RasterInput input;
        std::string why;
        // Values that cannot be read now leave the last picture in place until the next change.
        if (source.read(input, why)) {
            const std::vector<std::uint8_t> png = Picture(input, size).png();
            // A failed write ends the view at any time, whereas failed values end it just before
            // the first picture.
            if (!write_file(png_path, png, error)) return 2;
            if (first) {
                // The page comes after its first picture, so it never shows a missing one.
                const std::string page = page_html(source.title, std::filesystem::path(png_path).filename().string());
                if (!write_file(html_path, bytes_of(page), error)) return 2;
                // Called once, when both the picture and the page are in place.
                on_ready(png_path);
            }
            first = false;
        } else if (first) {
            // With no earlier picture to keep, there would be nothing to show, so the reason goes
            // to the caller.
            error = why;
            return 2;
        }
        for (;;) {
            pollfd wait{watch.fd(), POLLIN, 0};
            // The timeout of -1 sleeps until the descriptor is readable. An interrupting signal
            // (EINTR) is no error and falls through to take().
            if (::poll(&wait, 1, -1) < 0 && errno != EINTR) {
                error = std::string("cannot wait for changes: ") + std::strerror(errno);
                return 2;
            }
            // A wake-up that take() does not confirm goes back to waiting; a confirmed one leads
            // to a fresh read and drawing.
            if (watch.take()) break;
        }
    }
}

}  // namespace raster
