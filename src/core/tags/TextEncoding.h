#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::text {

// Tag texts are UTF-8 inside the program; each tag format converts to and from
// its own encodings here. Invalid input never throws: a malformed UTF-8
// sequence or an unpaired surrogate becomes U+FFFD.

std::string latin1ToUtf8(std::string_view latin1);
// Whether every character of the text has an ISO-8859-1 code.
bool fitsLatin1(std::string_view utf8);
// Characters without an ISO-8859-1 code become '?'.
std::string utf8ToLatin1(std::string_view utf8);

// UTF-16 as bytes, little or big endian, no byte order mark.
std::string utf8ToUtf16(std::string_view utf8, bool bigEndian = false);
// Decodes UTF-16 bytes; a leading byte order mark, if present, decides the
// byte order and is dropped. An odd last byte is ignored.
std::string utf16ToUtf8(std::string_view bytes, bool bigEndian = false);

// The longest prefix of the text that fits in maxBytes bytes without cutting a character.
std::string truncateUtf8(std::string_view utf8, std::size_t maxBytes);

// Replaces invalid sequences with U+FFFD.
std::string sanitizeUtf8(std::string_view bytes);

}  // namespace varnel::text
