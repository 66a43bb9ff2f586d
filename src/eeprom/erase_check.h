#pragma once
// The read-back after an EEPROM is erased (the clear command, the initialisation): every byte
// of the blocks should now be 0xFF. One line for the screen, one for an interrupted run.
#include <cstdint>
#include <span>
#include <string>

inline constexpr std::uint8_t kErasedByte = 0xFF;

struct EraseCheck {
    bool answered = false;  // every read of the blocks was answered
    int still_set = 0;      // bytes that read back other than 0xFF

    bool erased() const { return answered && still_set == 0; }
    // The screen's result line when not erased: " Not erased: 37 bytes still set !" or that
    // the monitor did not answer.
    std::string line() const;
    // "erased", "37 bytes still set", "not read back".
    std::string note() const;
};

// Reads the blocks back, two 128-byte reads each, and counts the bytes not erased.
EraseCheck read_back_erased(std::span<const std::uint8_t> blocks);
