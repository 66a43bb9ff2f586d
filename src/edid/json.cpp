#include "edid/json.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "edid/decode.h"
#include "edid/image.h"

namespace edid {
namespace {

using Json = nlohmann::ordered_json;

// 59.9402 becomes 5994.02, rounds to 5994 and gives 59.94.
double two_decimals(double v) { return std::round(v * 100.0) / 100.0; }

Json mode_json(const Mode& m) { return Json{{"w", m.width}, {"h", m.height}, {"hz", m.hz}}; }

// A model year has no week, so that key is left out and its absence tells the two forms apart.
Json made_json(const Made& m) {
    if (m.model_year()) return Json{{"model_year", m.year}};
    return Json{{"week", m.week}, {"year", m.year}};
}

Json optional_text(const std::optional<std::string>& s) { return s ? Json(*s) : Json(nullptr); }

}  // namespace

Json identity_json(const Decoded& e) {
    Json j;
    j["vendor"] = e.vendor.letters;
    j["product"] = e.product;
    j["name"] = optional_text(e.name());
    j["serial"] = e.serial;
    j["serial_text"] = optional_text(e.serial_text());
    j["made"] = made_json(e.made);
    return j;
}

Json to_json(const Decoded& e, const std::vector<Problem>& problems, std::span<const Block> extensions) {
    Json j;
    j["version"] = std::to_string(e.version.major) + "." + std::to_string(e.version.minor);
    j["vendor"] = e.vendor.letters;
    j["product"] = e.product;
    j["serial"] = e.serial;
    j["serial_text"] = optional_text(e.serial_text());
    j["made"] = made_json(e.made);
    j["input"] = e.digital ? "digital" : "analog";
    j["image_size_cm"] = e.has_image_size() ? Json::array({e.width_cm, e.height_cm}) : Json(nullptr);
    j["gamma"] = e.gamma ? Json(two_decimals(*e.gamma)) : Json(nullptr);
    Json dpms = Json::array();
    if (e.features.standby) dpms.push_back("standby");
    if (e.features.suspend) dpms.push_back("suspend");
    if (e.features.active_off) dpms.push_back("off");
    j["dpms"] = dpms;
    Json est = Json::array();
    for (const Mode& m : e.established) est.push_back(mode_json(m));
    j["established"] = est;
    Json std_timings = Json::array();
    for (const StandardTiming& s : e.standard)
        if (s.used) std_timings.push_back(mode_json(s.mode));
    j["standard"] = std_timings;
    Json detailed = Json::array();
    for (const DetailedTiming* t : e.detailed())
        detailed.push_back(Json{{"w", t->h_active},
                                {"h", t->frame_height()},
                                {"hz", two_decimals(t->refresh_hz())},
                                {"pixel_clock_khz", t->pixel_clock_khz},
                                {"interlaced", t->interlaced}});
    j["detailed"] = detailed;
    j["name"] = optional_text(e.name());
    if (const RangeLimits* r = e.range())
        j["range"] = Json{{"v_min_hz", r->v_min_hz}, {"v_max_hz", r->v_max_hz}, {"h_min_khz", r->h_min_khz},
                          {"h_max_khz", r->h_max_khz}, {"max_clock_mhz", r->max_clock_mhz}};
    else
        j["range"] = nullptr;
    j["extensions"] = e.extensions;
    Json blocks = Json::array();
    for (std::size_t i = 0; i < extensions.size(); ++i)
        blocks.push_back(Json{{"block", i + 1}, {"tag", extensions[i][0]}, {"name", extension_name(extensions[i])}});
    j["extension_blocks"] = blocks;
    j["checksum_ok"] = e.checksum_ok;
    Json list = Json::array();
    for (const Problem& p : problems) list.push_back(Json{{"severity", severity_name(p.severity)}, {"text", p.text}});
    j["problems"] = list;
    return j;
}

Json to_json(BlockView block) {
    Image image;
    std::copy(block.begin(), block.end(), image.base.begin());
    return to_json(decode(block), check(image));
}

}  // namespace edid
