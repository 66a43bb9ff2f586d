// Finding the painting module and its table.
#include "raster/painter.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

namespace raster {

namespace {

using PainterFn = const Painter* (*)();

// The folders the module may lie in: the program's own (a build tree) and the library
// folder of the installation the program belongs to.
std::vector<std::filesystem::path> module_places() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    const std::filesystem::path dir = program.parent_path();
    return {dir / kPainterModule, dir.parent_path() / "lib" / "iicadj" / "modules" / kPainterModule};
}

struct Loaded {
    const Painter* painter = nullptr;
    std::string why;
};

Loaded load() {
    // Linked into this program already (a test of the drawing): nothing to open.
    if (void* own = ::dlsym(RTLD_DEFAULT, kPainterSymbol); own != nullptr)
        return {reinterpret_cast<PainterFn>(own)(), ""};
    std::string why = std::string("the raster's drawing module ") + kPainterModule + " is not installed";
    for (const std::filesystem::path& place : module_places()) {
        std::error_code ec;
        if (!std::filesystem::exists(place, ec)) continue;
        // Kept open for the rest of the run: the table points into it.
        void* module = ::dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            const char* error = ::dlerror();
            return {nullptr, error != nullptr ? error : "cannot load " + place.string()};
        }
        if (void* table = ::dlsym(module, kPainterSymbol); table != nullptr)
            return {reinterpret_cast<PainterFn>(table)(), ""};
        why = place.string() + " is not the raster's drawing module";
    }
    return {nullptr, why};
}

}  // namespace

const Painter* painter(std::string& why) {
    static const Loaded loaded = load();
    if (loaded.painter == nullptr) why = loaded.why;
    return loaded.painter;
}

}  // namespace raster
