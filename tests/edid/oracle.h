/*
 * Writes EDID bytes to a temporary file, runs the edid-decode command on it and turns the printed
 * text into a Report. run() gets the text from report_text() and reads it line by line,
 * remembering in one variable whether it has reached the failures or warnings and in another which
 * timing list the current lines belong to. The parsing depends on the wording and indentation of
 * the report, so a field whose line is not recognised keeps its default. The command has to be
 * installed and on the path for these tests.
 */
#pragma once
// edid-decode, the field's reference decoder, run on a block and its report read back into
// plain fields the tests compare with the room's own decoding.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/matches.h"

namespace oracle {

struct Timing {
    unsigned w = 0, h = 0;
    double hz = 0;
    bool interlaced = false;
    double clock_mhz = 0;
};

// Fields that are optional stay empty when edid-decode prints no such line. The two verdicts start
// on opposite sides: conformant needs a PASS line to become true, while checksum_ok turns false
// only when a checksum line says what the sum should be.
struct Report {
    std::string text;  // the whole report
    std::string version, vendor;
    unsigned product = 0;
    std::uint32_t serial = 0;
    std::optional<unsigned> week;  // absent: a model year or an unknown week
    std::optional<int> year, model_year;
    bool digital = false;
    std::optional<std::pair<unsigned, unsigned>> image_cm;
    std::optional<double> gamma;
    std::vector<std::string> dpms;
    std::vector<Timing> established, standard, detailed;
    std::string name, serial_text;
    // In order: lowest and highest vertical rate in Hz, lowest and highest line rate in kHz, and
    // the highest pixel clock in MHz.
    std::optional<std::array<unsigned, 5>> range;
    unsigned extensions = 0;
    bool checksum_ok = true;
    bool conformant = false;
    std::vector<std::string> failures, warnings;
};

// What edid-decode prints for the bytes with these options (bounded by timeout).
inline std::string report_text(const std::vector<std::uint8_t>& bytes, const std::string& options) {
    // Together with the process id, the counter gives each call its own file name, so test
    // processes running at the same time do not overwrite each other's input.
    static int counter = 0;
    const auto path = std::filesystem::temp_directory_path() /
                      ("iicadj-edid-" + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".bin");
    {
        // The inner scope closes the stream, which flushes the bytes to disk before edid-decode
        // opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    std::string text;
    // Error output is merged into the text, so if the command cannot be run, the reason appears in
    // the report that failing tests print.
    const std::string cmd = "timeout 10 edid-decode " + options + " '" + path.string() + "' 2>&1";
    // If the pipe cannot be opened the text stays empty. The exit status is not looked at; the
    // verdict is taken from the printed text.
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf{};
        std::size_t n = 0;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) text.append(buf.data(), n);
        ::pclose(p);
    }
    std::filesystem::remove(path);
    return text;
}

// The whole report as a technician sees it, the hex dump first.
inline std::string run_report(const std::vector<std::uint8_t>& bytes) { return report_text(bytes, "-c"); }

// Runs edid-decode -c on the bytes and parses what it printed.
inline Report run(const std::vector<std::uint8_t>& bytes) {
    Report r;
    r.text = report_text(bytes, "-c --skip-hex-dump");

    std::istringstream in(r.text);
    std::string line, section, list;
    // The groups are width, height, an optional i for interlaced, rate in Hz and clock in MHz; the
    // line rate must be there but is not captured. "1920x1080i 60.000 Hz 16:9 33.750 kHz 74.250
    // MHz" gives 1920, 1080, i, 60 and 74.25.
    const std::string timing_re = R"(([0-9]+)x([0-9]+)(i?)\s+([0-9.]+) Hz\s+\S+\s+[0-9.]+ kHz\s+([0-9.]+) MHz)";
    while (std::getline(in, line)) {
        // Gives what follows the key in the current line, wherever the key stands, or nothing if
        // it is absent. Spaces at the start of a key tie it to an indented line.
        auto after = [&](const std::string& key) -> std::optional<std::string> {
            const auto at = line.find(key);
            if (at == std::string::npos) return std::nullopt;
            return line.substr(at + key.size());
        };
        if (line.rfind("Failures:", 0) == 0) { section = "failures"; continue; }
        if (line.rfind("Warnings:", 0) == 0) { section = "warnings"; continue; }
        // Tested before the section check below, which skips the rest of the loop and would hide a
        // verdict printed after the failures or warnings.
        if (line.find("EDID conformity: PASS") != std::string::npos) r.conformant = true;
        // Once a section has begun, no later line is read as a field, so a message that quotes a
        // field's name cannot overwrite its value. Lines indented by two or three spaces are kept
        // as messages; deeper ones and the "Block 0" heading are left out.
        if (!section.empty()) {
            if (line.rfind("  ", 0) == 0 && line.rfind("    ", 0) != 0 && line.find("Block 0") == std::string::npos)
                (section == "failures" ? r.failures : r.warnings).push_back(line.substr(2));
            continue;
        }
        // The first key that matches wins, so order matters: "Made in: week " has to come before
        // the shorter "Made in: ", or the word "week" would be passed to stoi.
        if (auto v = after("EDID Structure Version & Revision: ")) r.version = *v;
        else if (auto v = after("Manufacturer: ")) r.vendor = *v;
        else if (auto v = after("    Model: ")) r.product = static_cast<unsigned>(std::stoul(*v));
        else if (auto v = after("    Serial Number: ")) r.serial = static_cast<std::uint32_t>(std::stoul(*v));
        else if (auto v = after("Made in: week ")) {
            r.week = static_cast<unsigned>(std::stoul(*v));
            // From "44 of 2001" the week is read up to the space, and the year starts four
            // characters after the position of " of ".
            r.year = std::stoi(v->substr(v->find(" of ") + 4));
        } else if (auto v = after("Made in: ")) r.year = std::stoi(*v);
        else if (auto v = after("Model year: ")) r.model_year = std::stoi(*v);
        else if (line == "    Digital display") r.digital = true;
        else if (auto v = after("Maximum image size: ")) {
            unsigned w = 0, h = 0;
            std::sscanf(v->c_str(), "%u cm x %u cm", &w, &h);
            r.image_cm = std::pair{w, h};
        } else if (auto v = after("    Gamma: ")) r.gamma = std::stod(*v);
        else if (auto v = after("DPMS levels:")) {
            std::istringstream words(*v);
            for (std::string w; words >> w;) r.dpms.push_back(w);
        } else if (line.find("Established Timings I & II") != std::string::npos) list = "established";
        else if (line.find("  Standard Timings") == 0) list = "standard";
        else if (line.find("Detailed Timing Descriptors") != std::string::npos) list = "detailed";
        else if (auto v = after("Display Product Name: '")) r.name += v->substr(0, v->rfind('\''));
        else if (auto v = after("Display Product Serial Number: '")) r.serial_text += v->substr(0, v->rfind('\''));
        else if (auto v = after("Monitor ranges (")) {
            // Skips the kind of range in brackets and reads the numbers after "): ". Limits that
            // do not match the format stay 0.
            std::array<unsigned, 5> a{};
            std::sscanf(v->substr(v->find("): ") + 3).c_str(), "%u-%u Hz V, %u-%u kHz H, max dotclock %u MHz", &a[0], &a[1],
                        &a[2], &a[3], &a[4]);
            r.range = a;
        } else if (auto v = after("Extension blocks: ")) r.extensions = static_cast<unsigned>(std::stoul(*v));
        else if (line.rfind("Checksum: ", 0) == 0) r.checksum_ok = line.find("should be") == std::string::npos;
        else if (line.find("Standard Timing Identifications") != std::string::npos ||
                 line.find("Established timings III") != std::string::npos)
            list = "";
        else if (line.find("Display Range Limits") != std::string::npos) list = list == "detailed" ? "detailed" : "";

        // Detailed timings are recognised by "DTD ", the other two lists by an indent of four or
        // five spaces, so deeper lines are not taken for modes. The list name is cleared at the
        // standard timing and established timings III descriptors, which keeps their modes out of
        // the lists compared with the base block's own.
        const bool top_level_timing = (list == "detailed" && line.find("DTD ") != std::string::npos) ||
                                      ((list == "established" || list == "standard") && line.rfind("    ", 0) == 0 &&
                                       line.rfind("      ", 0) != 0);
        // The pattern is tried only on lines that may hold a timing; one that does not match, such
        // as a heading, adds nothing.
        if (const std::optional<Match> m = top_level_timing ? first_match(line, timing_re) : std::nullopt) {
            Timing t{static_cast<unsigned>(std::stoul((*m)[1])), static_cast<unsigned>(std::stoul((*m)[2])),
                     std::stod((*m)[4]), (*m)[3] == "i", std::stod((*m)[5])};
            (list == "established" ? r.established : list == "standard" ? r.standard : r.detailed).push_back(t);
        }
    }
    return r;
}

}  // namespace oracle
