#pragma once
// Text made safe inside an HTML page, for the pages the program writes.
#include <string>
#include <string_view>

// & < > " ' as entities.
std::string html_escape(std::string_view text);
