/*
 * Converts between ThemeData and a theme folder. Each image is one file named after its entry,
 * with an extension chosen by content, and the integers, booleans and texts share one values file
 * of Name=value lines under sections. readThemeFolder sorts the folder's files, bounds their total
 * against the theme file limit both before and while reading, checks each image's content against
 * its extension and reads the values file through parseThemeValues. writeThemeFolder reports the
 * entries a folder cannot hold, opens an empty folder with openEmptyFolder and creates each file
 * exclusively through that folder's descriptor with writeNewFileIn. It then syncs once.
 * renderThemeValues and parseThemeValues are the two sides of the values format, and
 * valuesEntryProblem decides what that format can carry.
 */
#include "theme/ThemeFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <map>
#include <optional>

#include "base/Error.h"
#include "base/RegularFile.h"

namespace fs = std::filesystem;

namespace varnel::theme {

namespace {

constexpr std::string_view pngSignature = "\x89PNG\r\n\x1a\n";

// Also the index into parseThemeValues' `seen` array, so Integer, Boolean and Text must stay 0, 1
// and 2.
enum class ValueKind { Integer, Boolean, Text };

// Only spaces and tabs count; a line's trailing carriage return is removed separately.
bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// ASCII letters only, the same folding CaseInsensitiveLess does.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           lower(text.substr(text.size() - suffix.size())) == lower(suffix);
}

// Used for lines before any section header. For example, "ShowClockBool" is a boolean, "BackColor"
// an integer and "TitleFont" a text.
ValueKind kindByName(std::string_view name) {
    if (endsWithIgnoringCase(name, "Bool")) {
        return ValueKind::Boolean;
    }
    if (endsWithIgnoringCase(name, "Int") || endsWithIgnoringCase(name, "Color")) {
        return ValueKind::Integer;
    }
    return ValueKind::Text;
}

bool startsWith(const std::vector<std::uint8_t>& bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Opens `folder` for the files of a theme: a new folder is made, an existing
// one must be empty. A folder that this call makes is opened without
// following a link put in its place.
FileDescriptor openEmptyFolder(const fs::path& folder) {
    // A path ending in a separator has an empty filename, so "themes/dark/" is handled as
    // "themes/dark".
    const fs::path named = folder.filename().empty() ? folder.parent_path() : folder;
    int fd = ::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The folder is made only when it does not exist; any other open failure is reported below.
    if (fd < 0 && errno == ENOENT) {
        const fs::path parent = named.has_parent_path() ? named.parent_path() : fs::path(".");
        std::error_code error;
        // Errors here are ignored; opening the parent reports any failure that matters.
        fs::create_directories(parent, error);
        const FileDescriptor parentFd(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (parentFd.get() < 0) {
            throw FileError(parent, errnoText(errno));
        }
        const std::string leaf = named.filename().string();
        // EEXIST is accepted when the folder appeared meanwhile. The openat below still refuses it
        // if it is a link, and the emptiness check still applies.
        if (::mkdirat(parentFd.get(), leaf.c_str(), 0777) != 0 && errno != EEXIST) {
            throw FileError(folder, "cannot create the folder: " + errnoText(errno));
        }
        fd =
            ::openat(parentFd.get(), leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        throw FileError(folder, errno == ENOTDIR ? std::string("not a folder") : errnoText(errno));
    }
    FileDescriptor dir(fd);
    // Listed through its own descriptor: the folder whose files are made.
    DIR* listing = ::fdopendir(::dup(dir.get()));
    if (listing == nullptr) {
        throw FileError(folder, errnoText(errno));
    }
    bool empty = true;
    // Any entry other than "." and ".." makes the folder non-empty.
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            empty = false;
            break;
        }
    }
    ::closedir(listing);
    if (!empty) {
        throw FileError(folder, "not empty; a theme is written into a new or empty folder");
    }
    return dir;
}

// Makes a new file `name` in the folder `dir` (shown as `folder`) holding `size`
// bytes. A name that is taken, also by a link, is refused and left as it is; a
// file that cannot be written whole is removed.
void writeNewFileIn(const FileDescriptor& dir, const fs::path& folder, const std::string& name,
                    const void* data, std::size_t size) {
    const fs::path shown = folder / name;
    // O_EXCL with O_NOFOLLOW fails on any existing name, a link included, so nothing already there
    // is written through or replaced.
    const FileDescriptor file(::openat(dir.get(), name.c_str(),
                                       O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (file.get() < 0) {
        throw FileError(shown, "cannot create the file: " + errnoText(errno));
    }
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(file.get(), bytes, size);
        // A write interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            const int err = errno;
            // A cut file must not stand under the name as if it were whole.
            ::unlinkat(dir.get(), name.c_str(), 0);
            throw FileError(shown, "cannot write: " + errnoText(err));
        }
        // A partial write advances the position and the loop writes the rest.
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

// Each rule keeps a line that parseThemeValues reads back as the same entry. A "=" or line break
// would split the line, a leading "#" or "[" reads as a comment or section, and the parser trims
// names, so edge blanks would be lost. A text keeps leading and trailing spaces, since the parser
// does not trim texts.
std::string valuesEntryProblem(std::string_view name, std::string_view text) {
    if (name.find_first_of("=\r\n") != std::string_view::npos) {
        return "its name holds \"=\" or a line break";
    }
    if (!name.empty() && (name.front() == '#' || name.front() == '[')) {
        return "its name starts with \"#\" or \"[\"";
    }
    if (trim(name) != name) {
        return "its name starts or ends with a space";
    }
    if (text.find_first_of("\r\n") != std::string_view::npos) {
        return "its text holds a line break";
    }
    return {};
}

// Entries failing valuesEntryProblem are left out without a note here; writeThemeFolder reports
// them. Every entry stands under its kind's section, so reading back never depends on kindByName.
std::string renderThemeValues(const ThemeData& data) {
    std::string out =
        "# Theme values: one Name=value line each. Integers and colours (blue-green-red)\n"
        "# in decimal, booleans 1 or 0, texts as they are after the \"=\".\n";
    if (!data.integers.empty()) {
        out += "\n[Integers]\n";
        for (const auto& [name, value] : data.integers) {
            if (valuesEntryProblem(name).empty()) {
                out += name + "=" + std::to_string(value) + "\n";
            }
        }
    }
    if (!data.booleans.empty()) {
        out += "\n[Booleans]\n";
        for (const auto& [name, value] : data.booleans) {
            if (valuesEntryProblem(name).empty()) {
                out += name + (value ? "=1\n" : "=0\n");
            }
        }
    }
    if (!data.texts.empty()) {
        out += "\n[Texts]\n";
        for (const auto& [name, text] : data.texts) {
            if (valuesEntryProblem(name, text).empty()) {
                out += name + "=" + text + "\n";
            }
        }
    }
    return out;
}

ThemeData parseThemeValues(std::string_view text, const fs::path& file) {
    ThemeData data;
    std::optional<ValueKind> section;
    // Where each name was given, per kind, to refuse a second line for it.
    std::map<std::string, std::size_t, CaseInsensitiveLess> seen[3];
    std::size_t lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line counts even without a final line break.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const auto fail = [&](const std::string& cause) {
            return Error(describe("", file, "line " + std::to_string(lineNumber) + ": " + cause));
        };

        const std::string_view trimmed = trim(line);
        // A line is a comment only when "#" is its first non-blank character.
        if (trimmed.empty() || trimmed.front() == '#') {
            continue;
        }
        if (trimmed.front() == '[') {
            // The whole trimmed line must match, in any case. "[INTEGERS]" selects a section,
            // while "[Integers] x" is an unknown one.
            const std::string name = lower(trimmed);
            if (name == "[integers]") {
                section = ValueKind::Integer;
            } else if (name == "[booleans]") {
                section = ValueKind::Boolean;
            } else if (name == "[texts]") {
                section = ValueKind::Text;
            } else {
                throw fail("unknown section " + std::string(trimmed) +
                           " (there are [Integers], [Booleans] and [Texts])");
            }
            continue;
        }
        // Searched in the untrimmed line. The first "=" ends the name, so a value may itself hold
        // "=".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            throw fail("not a Name=value line");
        }
        const std::string name(trim(line.substr(0, equals)));
        // Left untrimmed: a text keeps every character after the "=", while integers and booleans
        // trim their values below.
        const std::string_view value = line.substr(equals + 1);
        if (const std::string problem = entryNameProblem(name); !problem.empty()) {
            throw fail(problem);
        }
        // A section decides the kind; before the first section, the name's ending does.
        const ValueKind kind = section.value_or(kindByName(name));
        const auto [previous, fresh] = seen[static_cast<int>(kind)].emplace(name, lineNumber);
        if (!fresh) {
            throw fail(name + " is given twice (also on line " + std::to_string(previous->second) +
                       ")");
        }

        switch (kind) {
            case ValueKind::Integer: {
                const std::string_view number = trim(value);
                std::int32_t parsed = 0;
                const char* first = number.data();
                // from_chars rejects a leading "+", so it is stepped over and "+7" reads as 7.
                if (!number.empty() && number.front() == '+') {
                    ++first;
                }
                const auto [at, error] =
                    std::from_chars(first, number.data() + number.size(), parsed);
                // The whole trimmed value must be one number in range. "12abc", an empty value and
                // 2147483648 all fail.
                if (number.empty() || error != std::errc() || at != number.data() + number.size()) {
                    throw fail("the integer " + name + " has the value \"" + std::string(number) +
                               "\", not a decimal number from -2147483648 to 2147483647");
                }
                data.integers.emplace(name, parsed);
                break;
            }
            case ValueKind::Boolean: {
                const std::string word = lower(trim(value));
                // Case is ignored, so "TRUE" and "False" are accepted.
                if (word == "1" || word == "true") {
                    data.booleans.emplace(name, true);
                } else if (word == "0" || word == "false") {
                    data.booleans.emplace(name, false);
                } else {
                    throw fail("the boolean " + name + " has the value \"" +
                               std::string(trim(value)) + "\", not 1, 0, true or false");
                }
                break;
            }
            case ValueKind::Text:
                data.texts.emplace(name, std::string(value));
                break;
        }
    }
    return data;
}

// Decided by content alone: the PNG signature, then "BM", and anything else is .bin.
std::string imageExtension(const std::vector<std::uint8_t>& image) {
    if (startsWith(image, pngSignature)) {
        return ".png";
    }
    if (startsWith(image, "BM")) {
        return ".bmp";
    }
    return ".bin";
}

ThemeData readThemeFolder(const fs::path& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        throw FileError(folder, error ? error.message() : "not a folder");
    }
    std::vector<fs::path> files;
    // Iterated with an error_code, so a listing failure becomes a FileError below rather than an
    // exception mid-loop.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        files.push_back(it->path());
    }
    if (error) {
        throw FileError(folder, error.message());
    }
    // A sorted order makes the reading and the duplicate-name messages the same on every run.
    std::sort(files.begin(), files.end());

    // Sizes first: files that could never fit in a theme are refused unread.
    std::uint64_t total = headerSize + recordSize;
    // A size that cannot be taken is not counted here; the bounded read below still limits it.
    for (const fs::path& file : files) {
        std::error_code sizeError;
        const std::uintmax_t size = fs::file_size(file, sizeError);
        if (!sizeError) {
            total += recordSize + size;
        }
    }
    const auto tooLarge = [&folder](std::uint64_t bytes) {
        return FileError(folder, "its files take " + std::to_string(bytes) +
                                     " bytes, more than a theme file may hold (" +
                                     byteSizeText(maxThemeFileSize) + ")");
    };
    if (total > maxThemeFileSize) {
        throw tooLarge(total);
    }

    ThemeData data;
    std::uint64_t read = headerSize + recordSize;
    std::map<std::string, fs::path, CaseInsensitiveLess> imageFiles;
    for (const fs::path& file : files) {
        // The values file sets the integers, booleans and texts only; images come from the other
        // files.
        if (file.filename() == valuesFileName) {
            const ThemeData values = parseThemeValues(readThemeFileBytes(file), file);
            data.integers = values.integers;
            data.booleans = values.booleans;
            data.texts = values.texts;
            continue;
        }
        // Lowered, so "Logo.PNG" is accepted as a .png file.
        const std::string extension = lower(file.extension().string());
        if (extension != ".png" && extension != ".bmp" && extension != ".bin") {
            throw FileError(file, "neither an image (.png, .bmp, .bin) nor " +
                                      std::string(valuesFileName) +
                                      "; a theme folder holds nothing else");
        }
        // The stem is the entry name, so "Logo.png" gives the image "Logo".
        const std::string name = file.stem().string();
        if (const std::string problem = entryNameProblem(name); !problem.empty()) {
            throw FileError(file, problem);
        }
        // Case-insensitive, so "logo.png" and "Logo.bmp" collide. The later file in sorted order
        // is the one refused.
        const auto [other, fresh] = imageFiles.emplace(name, file);
        if (!fresh) {
            throw FileError(file, "names the same image as " + other->second.filename().string());
        }
        // Bounded like a theme file: never more than a theme could hold.
        const std::string bytes = readThemeFileBytes(file);
        // The files may have grown since their sizes were taken.
        read += recordSize + bytes.size();
        if (read > maxThemeFileSize) {
            throw tooLarge(read);
        }
        std::vector<std::uint8_t> image(bytes.begin(), bytes.end());
        // A .bin file may hold anything. A .png or .bmp file must begin with that format's
        // signature, so a PNG saved as .bmp is refused.
        if (extension != ".bin" && imageExtension(image) != extension) {
            throw FileError(file, extension == ".png" ? "not a PNG image" : "not a BMP image");
        }
        data.images.emplace(name, std::move(image));
    }
    return data;
}

std::vector<std::string> writeThemeFolder(const fs::path& folder, const ThemeData& data) {
    std::vector<std::string> leftOut;
    const auto leaveOut = [&leftOut](std::string_view kind, std::string_view name,
                                     const std::string& why) {
        leftOut.push_back(std::string(kind) + " \"" + printableName(name) + "\" left out: " + why);
    };
    std::vector<std::pair<std::string, const std::vector<std::uint8_t>*>> images;
    for (const auto& [name, image] : data.images) {
        // A "/" would make the file name a path into another folder.
        if (name.find('/') != std::string::npos) {
            leaveOut("image", name, "its name holds \"/\"");
            continue;
        }
        // The extension comes from the content, so readThemeFolder accepts the file back.
        images.emplace_back(name + imageExtension(image), &image);
    }
    // One file besides the images is the values file, which is why the limit counts it.
    if (images.size() + 1 > maxThemeFolderFiles) {
        throw FileError(folder, "the theme has " + std::to_string(images.size()) +
                                    " images; a theme folder holds at most " +
                                    std::to_string(maxThemeFolderFiles - 1));
    }
    // These loops only report; renderThemeValues leaves the same entries out.
    for (const auto& entry : data.integers) {
        if (std::string why = valuesEntryProblem(entry.first); !why.empty()) {
            leaveOut("integer", entry.first, why);
        }
    }
    for (const auto& entry : data.booleans) {
        if (std::string why = valuesEntryProblem(entry.first); !why.empty()) {
            leaveOut("boolean", entry.first, why);
        }
    }
    for (const auto& [name, text] : data.texts) {
        if (std::string why = valuesEntryProblem(name, text); !why.empty()) {
            leaveOut("text", name, why);
        }
    }

    // Every file is made through the folder's descriptor and never follows a
    // link, so that no one else who may write into the folder can redirect a
    // file elsewhere meanwhile.
    const FileDescriptor dir = openEmptyFolder(folder);
    for (const auto& [fileName, image] : images) {
        writeNewFileIn(dir, folder, fileName, image->data(), image->size());
    }
    // The values file comes after the images; a failure on any file stops before the rest are
    // made.
    const std::string values = renderThemeValues(data);
    writeNewFileIn(dir, folder, std::string(valuesFileName), values.data(), values.size());
    // Once for all files, not a wait on the disk for each.
    if (::syncfs(dir.get()) != 0) {
        throw FileError(folder, "cannot write: " + errnoText(errno));
    }
    // One line per entry that the folder could not hold, for the caller to show.
    return leftOut;
}

}  // namespace varnel::theme
