#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Value.h"

namespace engine {

// XML property lists to and from Values.
//
// Reading treats the bytes as hostile: anything that is not a well-formed
// property list (bad XML, misplaced elements, a <dict> whose keys and values
// do not alternate, nesting deeper than kMaxDepth) fails as a whole with a
// reason, never with a partial result. A value that cannot be read where the
// structure around it is sound (an integer that is not a decimal number, a
// real that is no number, bad base64 in <data>, a malformed <date>, an
// unknown element) fails the whole list too, unless the caller asks for the
// entries left out: then only that dictionary entry or array element is
// left out, described for the caller to name, and the rest is read.
// Reals are read as the common readers read them: a number beyond a double's
// range is an infinity, one below it a zero. A date may have a fraction of a
// second. An integer outside the 32-bit range is kept as its digits
// (WIDE_INTEGER), written back as it was read.
// Binary property lists are refused as such ("binary property lists are not
// read"), and so is a <plist> of another version than 1.0: it is not known
// what such a file means, and it could not be written back as it came. A
// <string> or <key> of white space alone keeps that white space, whether it
// was written as it is or as character references.
//
// The text is read in the encoding that its byte-order mark or XML
// declaration names: UTF-8 (also with no declaration), ISO-8859-1, US-ASCII
// and UTF-16 in either byte order (with a byte-order mark, or without one
// when the text starts with "<" or white space). Any other encoding, UTF-32
// among them, is refused with its name; so are a mark and a declaration
// that disagree, UTF-16 that does not convert, a byte above 127 in
// US-ASCII and a malformed declaration. Values hold UTF-8 text whatever the
// file's encoding was. UTF-8 itself is taken as it is, not checked.
//
// Element mapping when reading: <string> STRING; <integer> INTEGER; <real>
// DOUBLE; <dict> MAP; <array> VECTOR; the rest as the Reading asks.
//
// Writing: STRING, INTEGER and WIDE_INTEGER, FLOAT and DOUBLE (as <real>),
// BOOLEAN, DATA (as base64), DATE, MAP (keys sorted, so equal maps give equal bytes) and
// VECTOR, in UTF-8 with version 1.0; NONE, BYTE and integer-keyed maps
// are left out together with their key. A DATE whose text is not a date is
// refused, since the file would not read back.
class PropertyList {
public:
    // Containers nested deeper than this are refused both ways.
    static constexpr int kMaxDepth = 64;

    // How the elements read that have more than one Value form.
    enum class Reading {
        // Each element keeps a type of its own: <true/> and <false/> BOOLEAN,
        // <data> DATA (the decoded bytes), <date> DATE (its text). Written
        // back, such a value gives the element it came from: the save store
        // reads so.
        EXACT,
        // The file utilities' rules: <true/> and <false/> INTEGER 1 and 0;
        // <data> and <date> are checked and then dropped (their key or array
        // slot is left out).
        FLAT,
    };

    // Parses the bytes; on success *out holds the root value (any type) and
    // true is returned; on failure *error says why and *out is NONE.
    // With entriesLeftOut, a value that cannot be read costs its own entry
    // alone, described there ("entry \"Key\": bad <real> \"0x10\" (line 4)").
    static bool parse(const char* bytes, std::size_t size, Value* out, std::string* error,
                      Reading reading = Reading::EXACT, std::vector<std::string>* entriesLeftOut = nullptr);

    // Serialises a MAP or VECTOR root; false (with *error) for another root
    // type or nesting deeper than kMaxDepth.
    static bool serialize(const Value& root, std::string* out, std::string* error);
    // The same for a map, without copying it into a Value first.
    static bool serialize(const ValueMap& root, std::string* out, std::string* error);

    PropertyList() = delete;
};

}  // namespace engine
