/*
 * Keeps a mirror folder of a library. A manifest in the mirror's root records each output: its
 * source path relative to the library, its output path relative to the mirror, and the
 * modification time in nanoseconds and the size of both files. upToDate compares the current files
 * against that record, and recordOutput adds a record after a conversion. removeOutput deletes
 * only an output whose stamp still matches its record and that lies inside the mirror. copyCover
 * copies a cover picture when the target is older or differs in size. MirrorLock holds an
 * exclusive lock on the mirror folder while it lives, so two syncs cannot write into it at once.
 */
#include "convert/LibrarySync.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <set>
#include <sstream>
#include <utility>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "base/Extension.h"
#include "base/FolderWalk.h"
#include "base/RegularFile.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;

namespace varnel {
namespace {

constexpr const char* kManifestName = ".varnel-manifest";
// The manifest's first line must be exactly this header; anything else is rejected as a whole.
constexpr const char* kManifestHeader = "varnel-mirror 1";
// Some hundred bytes a file: room for millions of files.
constexpr std::uint64_t kMaxManifestBytes = 512ull << 20;
// Cover pictures are read whole, up to 64 MiB.
constexpr std::uint64_t kMaxCoverBytes = 64ull << 20;

// Escapes backslash, tab, newline and carriage return, so no name can split a field or a line. A
// tab in a name is written as a backslash followed by t.
std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// The inverse of escaped. It returns false for a trailing lone backslash or an unknown escape such
// as a backslash followed by x.
bool unescaped(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) {
            return false;
        }
        switch (text[i]) {
            case '\\':
                out += '\\';
                break;
            case 't':
                out += '\t';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            default:
                return false;
        }
    }
    return true;
}

// Only plain digits pass, so "-5", "+5" and "" are all rejected.
bool number(const std::string& text, std::int64_t& value) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    // A number beyond the type's range makes the line one that makes no sense.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size();
}

std::int64_t nanoseconds(const struct timespec& time) {
    // tv_sec 2 with tv_nsec 5 gives 2000000005.
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

// A relative path that stays below its folder.
bool staysBelow(const std::string& relative) {
    // An empty path, or one containing NUL, is rejected before it becomes a path.
    if (relative.empty() || relative.find('\0') != std::string::npos) {
        return false;
    }
    const fs::path path(relative);
    if (path.is_absolute()) {
        return false;
    }
    // Rejects paths such as "a/../b" and "./a", and "a/" with its empty last part.
    return std::none_of(path.begin(), path.end(), [](const fs::path& part) {
        return part == ".." || part == "." || part.empty();
    });
}

bool isCoverName(const fs::path& file) {
    // Case-insensitive, so "Cover.JPG" matches.
    static constexpr std::array<std::string_view, 6> names = {
        "cover.jpg", "folder.jpg", "front.jpg", "cover.png", "folder.png", "front.png"};
    std::string name = file.filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

fs::path manifestPath(const fs::path& mirror) {
    return mirror / kManifestName;
}

MirrorManifest readManifest(const fs::path& mirror) {
    MirrorManifest manifest;
    const std::optional<std::string> text =
        readRegularFileIfPresent(manifestPath(mirror), kMaxManifestBytes, "a mirror's manifest");
    // When no manifest text comes back, the mirror starts with an empty manifest.
    if (!text) {
        return manifest;
    }
    std::istringstream lines(*text);
    std::string line;
    if (!std::getline(lines, line) || line != kManifestHeader) {
        throw FileError(manifestPath(mirror), "not a manifest of this program's mirrors");
    }
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::size_t from = 0;
        for (;;) {
            // The last field runs from the last tab to the end of the line: "a\tb" splits into "a"
            // and "b", and a line with no tab gives one field.
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) {
                break;
            }
            from = tab + 1;
        }
        MirrorEntry entry;
        // A line with the wrong field count, a bad escape, a non-numeric stamp or a path that
        // leaves its folder is dropped, and the rest of the file is still read.
        if (fields.size() != 6 || !unescaped(fields[0], entry.source) ||
            !unescaped(fields[1], entry.output) || !number(fields[2], entry.sourceTime) ||
            !number(fields[3], entry.sourceSize) || !number(fields[4], entry.outputTime) ||
            !number(fields[5], entry.outputSize) || !staysBelow(entry.source) ||
            !staysBelow(entry.output)) {
            continue;
        }
        // Records are keyed by output path, so a later line for the same output replaces an
        // earlier one.
        manifest[entry.output] = entry;
    }
    return manifest;
}

void writeManifest(const fs::path& mirror, const MirrorManifest& manifest) {
    std::string text = std::string(kManifestHeader) + "\n";
    for (const auto& [output, entry] : manifest) {
        text += escaped(entry.source) + '\t' + escaped(entry.output) + '\t' +
                std::to_string(entry.sourceTime) + '\t' + std::to_string(entry.sourceSize) + '\t' +
                std::to_string(entry.outputTime) + '\t' + std::to_string(entry.outputSize) + '\n';
    }
    writeFileAtomically(manifestPath(mirror), text.data(), text.size());
}

bool fileStamp(const fs::path& file, std::int64_t& time, std::int64_t& size, bool followLinks) {
    struct stat status {};
    // With followLinks false, lstat makes a symbolic link count as not regular, so the function
    // returns false for it; directories and devices return false too.
    if ((followLinks ? ::stat(file.c_str(), &status) : ::lstat(file.c_str(), &status)) != 0 ||
        !S_ISREG(status.st_mode)) {
        return false;
    }
    time = nanoseconds(status.st_mtim);
    size = status.st_size;
    return true;
}

LibraryScan scanLibrary(const fs::path& library, const fs::path& skip) {
    LibraryScan scan;
    walkFolder(
        library, true,
        [&](const fs::path& entry) {
            const std::string relative = entry.lexically_relative(library).string();
            // Cover names are checked first, so a picture with a cover name is always listed as a
            // cover.
            if (isCoverName(entry)) {
                scan.covers.push_back(relative);
            } else if (isFolderExtension(lowerExtension(entry))) {
                scan.media.push_back(relative);
            }
        },
        skip);
    return scan;
}

bool upToDate(const fs::path& library, const fs::path& mirror, const MirrorEntry& entry) {
    std::int64_t time = 0;
    std::int64_t size = 0;
    // A source that is gone, or whose time or size differs from the record, makes the output out
    // of date.
    if (!fileStamp(library / entry.source, time, size) || time != entry.sourceTime ||
        size != entry.sourceSize) {
        return false;
    }
    std::int64_t outputTime = 0;
    std::int64_t outputSize = 0;
    return fileStamp(mirror / entry.output, outputTime, outputSize, false) &&
           outputTime == entry.outputTime && outputSize == entry.outputSize && outputTime >= time;
}

std::optional<MirrorEntry> recordOutput(const fs::path& library, const fs::path& mirror,
                                        const std::string& source, const fs::path& output,
                                        MirrorManifest& manifest) {
    MirrorEntry entry;
    entry.source = source;
    // Both paths are normalized first; an output outside the mirror gives a path starting with
    // "..", which staysBelow rejects.
    entry.output = output.lexically_normal().lexically_relative(mirror.lexically_normal()).string();
    if (!staysBelow(entry.output) ||
        !fileStamp(library / source, entry.sourceTime, entry.sourceSize) ||
        !fileStamp(output, entry.outputTime, entry.outputSize, false)) {
        return std::nullopt;
    }
    // Replaces any earlier record for the same output.
    manifest[entry.output] = entry;
    return entry;
}

bool copyCover(const fs::path& picture, const fs::path& target) {
    std::int64_t pictureTime = 0;
    std::int64_t pictureSize = 0;
    std::int64_t targetTime = 0;
    std::int64_t targetSize = 0;
    if (!fileStamp(picture, pictureTime, pictureSize)) {
        throw FileError(picture, "not a regular file");
    }
    // The copy is skipped when the target is a regular file, not a link, no older than the picture
    // and of the same size.
    if (fileStamp(target, targetTime, targetSize, false) && targetTime >= pictureTime &&
        targetSize == pictureSize) {
        return false;
    }
    // The picture is read whole before the target is touched.
    const std::string bytes = readRegularFile(picture, kMaxCoverBytes, "a cover picture");
    AtomicFile copy(target, AtomicFile::Mode::CreateNew);
    copy.write(bytes.data(), bytes.size());
    copy.replaceAs(target.filename());
    return true;
}

bool removeOutput(const fs::path& mirror, const MirrorEntry& entry) {
    if (!staysBelow(entry.output)) {
        return false;
    }
    const fs::path file = mirror / entry.output;
    std::error_code ec;
    const fs::path realMirror = fs::canonical(mirror, ec);
    const fs::path realFolder = fs::canonical(file.parent_path(), ec);
    if (ec) {
        return false;
    }
    // A link among its folders may lead elsewhere: only files inside the mirror go.
    const fs::path inside = realFolder.lexically_relative(realMirror);
    // A folder outside the mirror gives a relative path starting with "..", and an empty result
    // means no relative path exists; both leave the file in place. The mirror itself gives ".",
    // which passes.
    if (inside.empty() || *inside.begin() == "..") {
        return false;
    }
    std::int64_t time = 0;
    std::int64_t size = 0;
    // A file changed since its record was written is left in place.
    if (!fileStamp(file, time, size, false) || time != entry.outputTime ||
        size != entry.outputSize) {
        return false;
    }
    if (::unlink(file.c_str()) != 0) {
        throw FileError(file, "cannot remove: " + errnoText(errno));
    }
    // Removes folders that are now empty, moving upward until it reaches the mirror or an rmdir
    // fails, for example on a folder that still has files in it.
    for (fs::path folder = file.parent_path();
         folder.lexically_normal() != mirror.lexically_normal() &&
         !folder.lexically_relative(mirror).empty() && ::rmdir(folder.c_str()) == 0;
         folder = folder.parent_path()) {
    }
    return true;
}

MirrorLock::MirrorLock(const fs::path& mirror) {
    fd_ = ::open(mirror.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        throw FileError(mirror, "cannot open the folder: " + errnoText(errno));
    }
    // LOCK_NB makes a second sync fail at once instead of waiting; the lock lasts until fd_ is
    // closed.
    if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd_);
        fd_ = -1;
        throw FileError(mirror, "another sync is writing into this folder");
    }
}

MirrorLock::~MirrorLock() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

}  // namespace varnel
