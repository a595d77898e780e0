// Feeds arbitrary bytes to the reader of the kept job list, as they are and
// with a checksum that matches so that the rows are read too. Whatever it
// reads is written and read back unchanged, and never holds more text than
// the bytes it came from.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Error.h"
#include "joblist/JobListFile.h"

namespace {

void check(std::string_view bytes) {
    std::vector<varnel::SavedRow> rows;
    try {
        rows = varnel::decodeJobList(bytes, "joblist");
    } catch (const varnel::Error&) {
        return;  // a refused file is an answer too
    }
    std::size_t texts = 0;
    for (const varnel::SavedRow& row : rows) {
        texts += row.row.caption.size() + row.row.path.size() + row.info.Title.size();
    }
    if (texts > bytes.size()) {
        std::abort();
    }
    const std::string written = varnel::encodeJobList(rows, "joblist");
    if (varnel::decodeJobList(written, "joblist") != rows) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    check(bytes);
    if (size >= 4) {
        // The last four bytes stand for the checksum: put the right one there.
        std::string sealed(bytes.substr(0, size - 4));
        const std::uint32_t crc = varnel::jobListChecksum(sealed);
        for (int i = 0; i < 4; ++i) {
            sealed += static_cast<char>((crc >> (8 * i)) & 0xff);
        }
        check(sealed);
    }
    return 0;
}
