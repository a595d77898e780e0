// ASF building blocks written out byte by byte, independent of the code under test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace wmatest {

using namespace std::string_literals;

inline const std::string kHeaderGuid =
    "\x30\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s;
inline const std::string kDataGuid =
    "\x36\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s;
inline const std::string kFilePropertiesGuid =
    "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65"s;
inline const std::string kContentDescriptionGuid =
    "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C"s;
inline const std::string kExtendedGuid =
    "\x40\xA4\xD0\xD2\x07\xE3\xD2\x11\x97\xF0\x00\xA0\xC9\x5E\xA8\x50"s;
inline const std::string kPaddingGuid =
    "\x74\xD4\x06\x18\xDF\xCA\x09\x45\xA4\xBA\x9A\xAB\xCB\x96\xAA\xE8"s;
inline const std::string kOldHeaderGuid =
    "\xD1\x29\xE2\xD6\xDA\x35\xD1\x11\x90\x34\x00\xA0\xC9\x03\x49\xBE"s;
inline const std::string kOldDescriptionGuid =
    "\xD5\x29\xE2\xD6\xDA\x35\xD1\x11\x90\x34\x00\xA0\xC9\x03\x49\xBE"s;

inline std::string le(std::uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return out;
}

// ASCII text as UTF-16LE, without a terminator.
inline std::string wide(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// ASCII text as UTF-16LE with its terminator, as ASF stores texts.
inline std::string wideZ(const std::string& ascii) {
    return wide(ascii) + "\0\0"s;
}

inline std::string object(const std::string& guid, const std::string& body) {
    return guid + le(24 + body.size(), 8) + body;
}

inline std::string contentDescription(const std::vector<std::string>& fiveTexts) {
    std::string lengths;
    std::string texts;
    for (const std::string& text : fiveTexts) {
        lengths += le(text.size(), 2);
        texts += text;
    }
    return object(kContentDescriptionGuid, lengths + texts);
}

struct Attribute {
    std::string name;   // ASCII
    int type;           // 0 string, 3 DWORD, 5 WORD...
    std::string value;  // as stored
};

inline std::string extendedDescription(const std::vector<Attribute>& attributes) {
    std::string body = le(attributes.size(), 2);
    for (const Attribute& a : attributes) {
        body += le(wideZ(a.name).size(), 2) + wideZ(a.name) + le(a.type, 2) +
                le(a.value.size(), 2) + a.value;
    }
    return object(kExtendedGuid, body);
}

// A File Properties Object (104 bytes) that claims the given file size.
inline std::string fileProperties(std::uint64_t fileSize) {
    std::string body = std::string(16, '\x11') + le(fileSize, 8) + std::string(56, '\x22');
    return object(kFilePropertiesGuid, body);
}

inline std::string header(const std::vector<std::string>& objects) {
    std::string children;
    for (const std::string& o : objects) {
        children += o;
    }
    return kHeaderGuid + le(30 + children.size(), 8) + le(objects.size(), 4) + "\x01\x02"s +
           children;
}

// A Data Object with a few packet bytes, standing in for the audio.
inline std::string dataObject() {
    return object(kDataGuid, std::string(16, '\x33') + le(1, 8) + "\x01\x01"s +
                                 "packet bytes \x00\xFF\x80 end"s);
}

}  // namespace wmatest
