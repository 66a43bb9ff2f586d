#pragma once
// Model selection: the File View browser of the model files in the current directory.
#include <cstdint>
#include <string>
#include <vector>

// One model file found by the directory search: its name as the directory holds it, whole,
// and as its list row shows it.
struct str_data {
    std::string ch;
    std::string shown;  // empty: the name as it is (it fits the row)
};
// The found files in the order the directory gave them; a position in it is a node.
using FileList = std::vector<str_data>;

inline constexpr int kMaxListedFiles = 127;  // the entry counter is a signed 8-bit value
inline constexpr std::uint8_t kChoseFile = 13;
inline constexpr std::uint8_t kLeftList = 27;
inline constexpr std::uint8_t kNoFileFound = 0xFF;
inline constexpr int kNoNode = -1;

// Runs the browser for the model files and loads the chosen one. Returns 1.
int change_model();

// Saves the screen, draws the window with its corner at (x, y) and num list rows, runs
// search, then puts the screen back. The chosen name lands in filecopy.
void file_view(int x, int y, int num, const char* extend, std::string& filecopy);

// Lists the files matching extend, runs select and copies the chosen name into temp.
// 13: a file was chosen; 27: Esc; 0xFF: no file matched (temp untouched unless 13).
std::uint8_t search(int x, int y, int ylength, std::string& temp, const char* extend, std::uint8_t color1,
                    std::uint8_t color2);

// The key loop over list[0..count-1], drawn from row y. Returns the chosen node, or kNoNode
// on Esc; re becomes 13 on Enter.
int select(int x, int y, int ylength, const FileList& list, int count, std::uint8_t color1, std::uint8_t color2,
           std::uint8_t& re);

// Draws at most ylength+1 rows downward from node pt on row y.
void home_dn(int x, int y, int ylength, const FileList& list, int pt, std::uint8_t color1);
// Draws at most count rows upward from node pt on row end_y, up to the first node.
void end_up(int x, const FileList& list, int pt, int end_y, int count, std::uint8_t color1);

// True when the file `name` of the current directory can be the current model: its work name
// fits the work file and reads back from it whole, and the model file that work name means is
// this very file, so a save goes back into it and the next start loads it again.
bool usable_model_file(const std::string& name);

// Gives every name too long for a list row a short form that no other row shows: as much of
// the name as fits, a tail ~1, ~2, ... and the extension (LONGMO~1.SFD), numbered in list order.
void shorten_long_names(FileList& list);

// The regular, not hidden, usable model files of the current directory whose names match
// pattern (ignoring case), in directory order, at most kMaxListedFiles.
FileList list_matching_files(const char* pattern);
