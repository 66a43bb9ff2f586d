#pragma once
// Every field of the model record by name, for the model commands: the member and index as
// the record spells them ("ADJ_Data[2][1]"), what it means where the system uses it
// ("H-SIZE max"), and where its bytes lie in the 1253-byte file image.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/sfd.h"

struct RecordField {
    enum class Kind { Byte, Int16, Float };
    std::string name;
    std::string meaning;  // empty for the members the system does not interpret
    std::size_t offset;
    Kind kind;
};

using RecordImage = std::span<const std::uint8_t, kSfdSize>;

// All fields in file order; together they cover every byte of the record once.
const std::vector<RecordField>& record_fields();

// The field's value in an image, as text: bytes in hexadecimal ("0x1F"), integers and
// floats in decimal.
std::string field_value(const RecordField& field, RecordImage image);
std::size_t field_size(RecordField::Kind kind);

// The title of adjustment item n (0-26) without its padding ("H-SIZE"); empty for the others.
std::string item_title(int n);
