#include "eeprom/erase_check.h"

#include <vector>

#include "bus/memory_frame.h"
#include "bus/transport.h"
#include "eeprom/block_write.h"

std::string EraseCheck::line() const {
    if (!answered) return bus_result_line(" The monitor did not answer !");
    return " Not erased: " + std::to_string(still_set) + (still_set == 1 ? " byte" : " bytes") + " still set !";
}

std::string EraseCheck::note() const {
    if (!answered) return "not read back";
    if (still_set == 0) return "erased";
    return std::to_string(still_set) + (still_set == 1 ? " byte" : " bytes") + " still set";
}

EraseCheck read_back_erased(std::span<const std::uint8_t> blocks) {
    std::vector<std::uint8_t> back;
    EraseCheck check;
    // A negative result means the whole read succeeded. Otherwise still_set stays 0, so test
    // answered first.
    check.answered = read_blocks_back(blocks, blocks.size() * kEepromBlockSize, back) < 0;
    if (!check.answered) return check;
    for (std::uint8_t b : back) check.still_set += b != kErasedByte;
    return check;
}
