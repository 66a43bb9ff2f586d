#pragma once
// The model record: the 1253-byte image of a model file, member for member, with no
// padding. Every member is made of bytes, so the layout is the same on any compiler and
// machine; 16-bit integers and floats are stored little-endian.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// A little-endian signed 16-bit integer stored as two bytes.
struct le16 {
    std::array<std::uint8_t, 2> b{};
    constexpr operator std::int16_t() const {
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[0] | (b[1] << 8)));
    }
    constexpr le16& operator=(int v) {
        b[0] = static_cast<std::uint8_t>(v & 0xFF);
        b[1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
        return *this;
    }
};

// A little-endian IEEE 754 single-precision float stored as four bytes.
struct lef32 {
    std::array<std::uint8_t, 4> b{};
    operator float() const {
        std::uint32_t u = static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
                          (static_cast<std::uint32_t>(b[2]) << 16) |
                          (static_cast<std::uint32_t>(b[3]) << 24);
        return std::bit_cast<float>(u);
    }
    lef32& operator=(float f) {
        std::uint32_t u = std::bit_cast<std::uint32_t>(f);
        for (int i = 0; i < 4; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
        return *this;
    }
};

inline constexpr int kModeCount = 30;
inline constexpr int kAdjItems = 40;      // columns of ADJ_Data
inline constexpr int kSavedItems = 30;    // entries of SaveADJData
inline constexpr int kEdidSize = 128;

// One display-mode entry, 13 bytes.
struct Mode_Save {
    std::array<std::uint8_t, 2> Address;
    std::array<lef32, 2> Frequency;
    std::uint8_t Polarity;
    std::uint8_t Fac_Usr;
    std::uint8_t Work;  // 0: the mode does not work
};

// The EDID block, 128 bytes.
struct DDC {
    std::array<std::uint8_t, kEdidSize> DATA;
};

struct SFD {
    std::array<std::array<le16, 6>, kModeCount> Cal_Mnt;
    std::array<std::array<std::uint8_t, kAdjItems>, 3> ADJ_Data;  // [0] VCP code, [1] max MSB, [2] max
    std::array<std::array<std::uint8_t, 3>, 15> Sys_Data;
    std::array<Mode_Save, kModeCount> MData;
    DDC DDC_Data;
    std::array<std::array<std::uint8_t, 2>, 15> Color_Data;
    std::array<std::array<std::uint8_t, 2>, 8> MANUFAC_Data;
    std::array<std::array<std::uint8_t, 22>, 3> TAMOSYNC_Data;
    std::array<std::uint8_t, 2> TAMO_Data;
    std::array<std::array<std::uint8_t, 22>, 3> Video_Data;
    std::array<std::uint8_t, kSavedItems> SaveADJData;
};

inline constexpr std::size_t kSfdSize = 1253;
static_assert(sizeof(Mode_Save) == 13);
static_assert(sizeof(DDC) == 128);
static_assert(sizeof(SFD) == kSfdSize, "the model record must be the 1253-byte file image");
static_assert(alignof(SFD) == 1);
// Where the EDID block stands in a model file's image.
inline constexpr std::size_t kModelEdidOffset = offsetof(SFD, DDC_Data);

// The one model record, all zero at start.
extern SFD FDATA;
