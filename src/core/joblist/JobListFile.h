#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "joblist/AudioFileinfo.h"
#include "joblist/JobList.h"

namespace varnel {

// The job list as it is kept between runs: a file of our own, "VARNELJL",
// a format version, the rows, and a CRC-32 of all that. Each row holds its
// columns, the folder it was added from and its whole record; a picture the
// user chose is kept as the path of its file, not its bytes, and is read from
// there again when an output is tagged.
struct SavedRow {
    JobRow row;
    AudioFileinfo info;

    bool operator==(const SavedRow&) const = default;
};

inline constexpr std::uint32_t kJobListFormat = 1;
// A list file larger than this is refused unread; one that would grow past
// it is not written.
inline constexpr std::uint64_t kMaxJobListBytes = 512ull << 20;
// The longest text a row may hold.
inline constexpr std::uint32_t kMaxSavedText = 1u << 20;

// Puts rows into the file's bytes, one at a time, so that a long list is not
// copied first. A row that is converting is written as not converted: its
// output was never published. A row not yet measured (no path) is left out.
class JobListWriter {
public:
    // expectedBytes: room made at once (the size of the last list written).
    explicit JobListWriter(std::size_t expectedBytes = 0);
    // Raises Error naming `file` when a text is longer than kMaxSavedText.
    void add(const JobRow& row, const AudioFileinfo& info, const std::filesystem::path& file);
    // The whole file; Error naming `file` when it would pass kMaxJobListBytes.
    std::string finish(const std::filesystem::path& file);
    // The file without its checksum, for sealJobList to finish elsewhere.
    std::string takeBody(const std::filesystem::path& file);

private:
    std::string bytes_;
    std::uint32_t rows_ = 0;
};

std::string encodeJobList(const JobList& jobs, const std::filesystem::path& file,
                          std::size_t expectedBytes = 0);
std::string encodeJobList(const std::vector<SavedRow>& rows, const std::filesystem::path& file);

// Reads the bytes of a list file. Anything that is not exactly what the
// writer makes (another magic or version, a wrong checksum, a count or
// length past the end, bytes left over) raises FileError naming `file` and
// the cause; nothing is allocated for a count before the bytes it promises
// are known to be there.
std::vector<SavedRow> decodeJobList(std::string_view bytes, const std::filesystem::path& file);

// Appends the checksum that ends a list file to the bytes before it.
void sealJobList(std::string& body);

// The CRC-32 (as zlib's) of some bytes; the file ends with the one of all
// bytes before it.
std::uint32_t jobListChecksum(std::string_view bytes);

}  // namespace varnel
