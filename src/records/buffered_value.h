#pragma once
// One JSON value held in memory exactly as read: numbers keep the kind the reader gave them, and
// an object keeps every member in input order, a repeated key twice. The members of a sync payload
// read before its `kind` are held this way, so that decoding them later still sees a repeated key.

#include <cstdint>
#include <string>
#include <vector>

namespace tesmora::records {

struct BufferedMember;

struct BufferedValue
{
    enum class Kind { null, boolean, unsigned_integer, signed_integer, floating, string, array, object };

    Kind kind = Kind::null;
    bool boolean = false;
    uint64_t unsigned_integer = 0; // an integer that is not negative
    int64_t signed_integer = 0;    // a negative integer
    double floating = 0;           // any other number
    std::string string;
    std::vector<BufferedValue> items;    // an array
    std::vector<BufferedMember> members; // an object
};

struct BufferedMember
{
    std::string key;
    BufferedValue value;
};

} // namespace tesmora::records
