/*
 * Reads a skin from zip bytes held in memory or in a file, and writes such zips. Reading opens the
 * zip with libzip's consistency checks, caps the number of entries, reads and parses the
 * description, then reads every picture it names plus an optional "@2x" twin. Reader bounds each
 * entry and the running total of unpacked bytes before allocating, and PixelBudget bounds decoded
 * pixels from the PNG headers alone, before any decoding. Every failure, including a libzip error
 * or a file error, becomes a SkinFormatError whose text starts with the source name.
 */
#include "skinfile/model/SkinArchive.h"

#include <zip.h>

#include <cstdio>
#include <memory>

#include "base/Error.h"
#include "base/RegularFile.h"

namespace varnel::skinfile {
namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;
using ZipFilePtr = std::unique_ptr<zip_file_t, ZipFileCloser>;

[[noreturn]] void fail(const std::string& source, const std::string& cause) {
    throw SkinFormatError(source + ": " + cause);
}

std::string zipMessage(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Reads whole entries by name from one open zip and sums their sizes; source_ is held by
// reference, so a Reader must not outlive the string it was given.
class Reader {
public:
    Reader(zip_t* zip, const std::string& source) : zip_(zip), source_(source) {}

    bool has(const std::string& name) const { return zip_name_locate(zip_, name.c_str(), 0) >= 0; }

    Bytes read(const std::string& name) {
        const zip_int64_t index = zip_name_locate(zip_, name.c_str(), 0);
        if (index < 0) {
            fail(source_, "\"" + name + "\" is not in the skin");
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip_, static_cast<zip_uint64_t>(index), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE)) {
            fail(source_, "cannot read the size of \"" + name + "\": " + zip_strerror(zip_));
        }
        // The entry's own size is checked before it is added to the total, and both checks come
        // before the buffer is allocated.
        if (st.size > ArchiveLimits::maxEntryBytes) {
            fail(source_, "\"" + name + "\" is larger than " +
                              std::to_string(ArchiveLimits::maxEntryBytes) + " bytes");
        }
        // Every call adds, so reading the same entry twice counts it twice.
        total_ += st.size;
        if (total_ > ArchiveLimits::maxTotalBytes) {
            fail(source_, "the skin unpacks to more than " +
                              std::to_string(ArchiveLimits::maxTotalBytes) + " bytes");
        }
        ZipFilePtr file(zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0));
        if (!file) {
            fail(source_, "cannot open \"" + name + "\": " + zip_strerror(zip_));
        }
        Bytes data(static_cast<std::size_t>(st.size));
        std::size_t got = 0;
        while (got < data.size()) {
            const zip_int64_t n = zip_fread(file.get(), data.data() + got, data.size() - got);
            if (n < 0) {
                fail(source_, "\"" + name + "\" is damaged: " + zip_file_strerror(file.get()));
            }
            // A zero-length read means the data ended early; the loop stops and the check below
            // reports the shortfall.
            if (n == 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        // For a 500-byte entry that yields 480 bytes the message ends "it holds less than its
        // stated size (500 bytes)".
        const std::string stated = " than its stated size (" + std::to_string(st.size) + " bytes)";
        if (got != data.size()) {
            fail(source_, "\"" + name + "\" is damaged: it holds less" + stated);
        }
        // Reading past the end makes libzip check the checksum of what it gave.
        std::uint8_t extra = 0;
        const zip_int64_t more = zip_fread(file.get(), &extra, 1);
        if (more > 0) {
            fail(source_, "\"" + name + "\" is damaged: it holds more" + stated);
        }
        if (more < 0) {
            fail(source_, "\"" + name + "\" is damaged: " + zip_file_strerror(file.get()));
        }
        return data;
    }

private:
    zip_t* zip_;
    const std::string& source_;
    std::uint64_t total_ = 0;
};

// Reads four bytes, most significant first; the caller must make sure at + 3 is inside the buffer.
std::uint32_t bigEndian32(const Bytes& b, std::size_t at) {
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
           (std::uint32_t{b[at + 2]} << 8) | std::uint32_t{b[at + 3]};
}

}  // namespace

void PixelBudget::add(const std::string& name, int width, int height) {
    // Multiplies in 64 bits: a 4096 x 4096 picture passes pngSize's side limit, yet its 16,777,216
    // pixels exceed maxImagePixels, so add raises.
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    const std::string picture =
        "\"" + name + "\" is " + std::to_string(width) + " x " + std::to_string(height) + " pixels";
    if (pixels > ArchiveLimits::maxImagePixels) {
        fail(source_, picture + ", larger than a picture may be (" +
                          std::to_string(ArchiveLimits::maxImagePixels) + " pixels)");
    }
    total_ += pixels;
    if (total_ > ArchiveLimits::maxTotalPixels) {
        fail(source_, picture + "; with the pictures before it the skin holds more than " +
                          std::to_string(ArchiveLimits::maxTotalPixels) + " pixels");
    }
}

std::pair<int, int> pngSize(const Bytes& png, const std::string& source, const std::string& entry) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The header is the 8-byte signature, the first chunk's length (13) and type "IHDR", then
    // width at byte 16 and height at byte 20; 33 bytes is 8 + 4 + 4 + 13 + a 4-byte CRC.
    if (png.size() < 33 || !std::equal(signature, signature + 8, png.begin()) ||
        bigEndian32(png, 8) != 13 || std::string(png.begin() + 12, png.begin() + 16) != "IHDR") {
        fail(source, "\"" + entry + "\" is not a PNG picture");
    }
    const std::uint32_t width = bigEndian32(png, 16);
    const std::uint32_t height = bigEndian32(png, 20);
    const auto side = static_cast<std::uint32_t>(ArchiveLimits::maxImageSide);
    // Rejecting zero and anything above maxImageSide also keeps both values within int for the
    // casts below.
    if (width == 0 || height == 0 || width > side || height > side) {
        fail(source, "\"" + entry + "\" is " + std::to_string(width) + " x " +
                         std::to_string(height) + " pixels (at most " + std::to_string(side) +
                         " on a side)");
    }
    return {static_cast<int>(width), static_cast<int>(height)};
}

namespace {

SkinPackage readSkinPackage(const std::uint8_t* data, std::size_t size, const std::string& source) {
    if (size == 0) {
        fail(source, "the file is empty");
    }
    zip_error_t error;
    zip_error_init(&error);
    // The source only borrows data, so the bytes must stay alive until the zip is discarded, which
    // happens before this function returns.
    zip_source_t* src = zip_source_buffer_create(data, size, 0, &error);
    if (!src) {
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail(source, "cannot read the zip container: " + text);
    }
    ZipPtr zip(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    // A failed open leaves the source with the caller, so it is freed here.
    if (!zip) {
        zip_source_free(src);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        fail(source, "not a skin file (a zip container): " + text);
    }
    zip_error_fini(&error);
    const zip_int64_t entries = zip_get_num_entries(zip.get(), 0);
    // A negative count, meaning libzip failed, is reported the same way as too many entries.
    if (entries < 0 || static_cast<std::uint64_t>(entries) > ArchiveLimits::maxEntries) {
        fail(source,
             "the skin holds more than " + std::to_string(ArchiveLimits::maxEntries) + " files");
    }

    Reader reader(zip.get(), source);
    PixelBudget pixels(source);
    if (!reader.has(kDescriptionEntry)) {
        fail(source, std::string("the skin has no description \"") + kDescriptionEntry + "\"");
    }
    const Bytes text = reader.read(kDescriptionEntry);
    SkinPackage package;
    package.desc = parseSkinDescription(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), source);

    // images() lists each name once; emplace reports false when a name is already in the map, as
    // when a listed picture is also another one's "@2x" twin, so its pixels are counted only once.
    for (const ImageRef& ref : package.desc.images()) {
        if (!reader.has(ref.name)) {
            throw SkinFormatError(source + ": line " + std::to_string(ref.line) + ": image \"" +
                                  ref.name + "\" is not in the skin");
        }
        Bytes single = reader.read(ref.name);
        const auto [w, h] = pngSize(single, source, ref.name);
        if (package.images.emplace(ref.name, std::move(single)).second) {
            pixels.add(ref.name, w, h);
        }
        const std::string twice = doubleResolutionName(ref.name);
        if (reader.has(twice)) {
            Bytes dbl = reader.read(twice);
            const auto [w2, h2] = pngSize(dbl, source, twice);
            // The twin must be exactly double: a 20 x 16 picture needs a 40 x 32 twin.
            if (w2 != 2 * w || h2 != 2 * h) {
                fail(source, "\"" + twice + "\" must be twice the size of \"" + ref.name + "\" (" +
                                 std::to_string(2 * w) + " x " + std::to_string(2 * h) + ")");
            }
            if (package.images.emplace(twice, std::move(dbl)).second) {
                pixels.add(twice, w2, h2);
            }
        }
    }
    return package;
}

}  // namespace

SkinPackage readSkinPackage(const Bytes& bytes, const std::string& source) {
    return readSkinPackage(bytes.data(), bytes.size(), source);
}

SkinPackage readSkinPackageFile(const std::string& fileName) {
    std::string bytes;
    try {
        bytes = readRegularFile(fileName, ArchiveLimits::maxFileBytes, "a skin file");
    } catch (const FileError& e) {
        throw SkinFormatError(e.what());
    }
    return readSkinPackage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                           fileName);
}

void writeSkinZip(const std::string& fileName, const std::map<std::string, Bytes>& entries) {
    int code = 0;
    zip_t* zip = zip_open(fileName.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) {
        fail(fileName, "cannot create the zip: " + zipMessage(code));
    }
    ZipPtr guard(zip);
    for (const auto& [name, data] : entries) {
        // The source borrows the entry's bytes without copying them; they stay in entries until
        // zip_close writes them out.
        zip_source_t* src = zip_source_buffer(zip, data.data(), data.size(), 0);
        if (!src) {
            fail(fileName, "cannot add \"" + name + "\": " + zip_strerror(zip));
        }
        const zip_int64_t index = zip_file_add(zip, name.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            fail(fileName, "cannot add \"" + name + "\": " + zip_strerror(zip));
        }
        // PNG data is already compressed, so it is stored as is; every other entry is deflated,
        // and a name of four characters or fewer never counts as PNG.
        const bool png = name.size() > 4 && name.substr(name.size() - 4) == ".png";
        zip_set_file_compression(zip, static_cast<zip_uint64_t>(index),
                                 png ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        // A fixed time keeps the built skin the same from build to build.
        zip_file_set_mtime(zip, static_cast<zip_uint64_t>(index), 1262304000, 0);
    }
    if (zip_close(zip) != 0) {
        fail(fileName, std::string("cannot write the zip: ") + zip_strerror(zip));
    }
    // A successful zip_close frees the handle itself, so the guard lets go of it; on any earlier
    // failure the guard discards the unfinished zip.
    guard.release();
}

}  // namespace varnel::skinfile
