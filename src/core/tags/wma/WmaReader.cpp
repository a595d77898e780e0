/*
 * Reads the attributes of an ASF file into a WMATagRecord and, when asked, a MoreTags.
 * readHeaderLayout lists the header's objects. FoundAttributes parses the first content
 * description, every extended content description, and the metadata library in any header
 * extension, then answers lookups by attribute name. readAsfAttributes fills the record from those
 * lookups. ReadWmaTag tries that path first and falls back to parseWmaHeader when it gives nothing
 * or raises.
 */
#include <exception>
#include <utility>

#include "tags/TagInfo.h"
#include "tags/wma/AsfFormat.h"
#include "tags/wma/AsfHeader.h"
#include "tags/wma/WmaTag.h"

namespace varnel {
namespace {

using namespace asf;

// The largest track number TrackNumber can hold.
constexpr std::uint64_t kMaxTrack = 0xFFFF;

// The attributes of the content description and extended content description objects.
class FoundAttributes {
public:
    // Only the first content description is used. Descriptors from every extended content
    // description are appended in file order, so find returns the earliest with a given name.
    FoundAttributes(TagSource& file, const HeaderLayout& layout) {
        for (const ObjectRef& object : layout.objects) {
            if (object.id == kContentDescription && !hasDescription_) {
                description_ = parseContentDescription(readBody(file, object));
                hasDescription_ = true;
            } else if (object.id == kExtendedContentDescription) {
                ExtendedContentDescription more =
                    parseExtendedContentDescription(readBody(file, object));
                extended_.insert(extended_.end(), more.descriptors.begin(), more.descriptors.end());
            } else if (object.id == kHeaderExtension) {
                readLibrary(parseHeaderExtension(readBody(file, object)));
            }
        }
    }

    // A missing name, or a type descriptorText cannot render, gives an empty string.
    std::string text(std::string_view name) const {
        const Descriptor* found = find(name);
        std::optional<std::string> value = found ? descriptorText(*found) : std::nullopt;
        return value ? *value : std::string();
    }

    // Title, author and description belong in the content description; some
    // writers keep them among the extended attributes as well.
    std::string describedText(ContentDescription::Field field, std::string_view name) const {
        // A non-empty content description text wins, and the named attribute is used only when it
        // is empty.
        std::string value = decodeString(description_.texts[field]);
        return value.empty() ? text(name) : value;
    }

    // A track number that fits the record, else 0.
    std::uint16_t track(std::string_view name) const {
        // "5/12" gives 5; a missing name or a value above kMaxTrack such as 70000 gives 0.
        const Descriptor* found = find(name);
        const std::optional<std::uint64_t> value = found ? descriptorNumber(*found) : std::nullopt;
        return value && *value <= kMaxTrack ? static_cast<std::uint16_t>(*value) : 0;
    }

    // The fields beyond the record's; the front cover wins over other pictures.
    MoreTags more() const {
        MoreTags found;
        auto [disc, total] = splitNumberAndTotal(text(kPartOfSet));
        found.Disc = std::move(disc);
        found.DiscTotal = std::move(total);
        found.AlbumArtist = trimmedTagText(text(kAlbumArtist));
        found.Composer = trimmedTagText(text(kComposer));
        // Pointers into extended_ and libraryPictures_, which stay unchanged during this const
        // call.
        std::vector<const std::string*> values;
        for (const Descriptor& descriptor : extended_) {
            if (descriptor.type == kBytes && sameName(descriptor.name, kPicture)) {
                values.push_back(&descriptor.value);
            }
        }
        for (const std::string& value : libraryPictures_) {
            values.push_back(&value);
        }
        // Attribute pictures come before library pictures. The first readable picture is kept
        // until a front cover replaces it and ends the search, so a back cover followed by a front
        // cover yields the front cover.
        for (const std::string* value : values) {
            if (auto picture = parsePicture(*value)) {
                const bool front = picture->second == kFrontCover;
                if (front || !found.Picture) {
                    found.Picture = std::move(picture->first);
                }
                if (front) {
                    break;
                }
            }
        }
        return found;
    }

private:
    // Pictures too large for an attribute stand in the metadata library.
    void readLibrary(const HeaderExtension& extension) {
        // Each child of the extension is a whole object, header included, and only metadata
        // library objects are read.
        for (const std::string& object : extension.objects) {
            if (!isGuid(object, kMetadataLibrary)) {
                continue;
            }
            const MetadataLibrary library =
                parseMetadataLibrary(std::string_view(object).substr(kObjectHeaderSize));
            for (const LibraryRecord& record : library.records) {
                if (record.type == kBytes && sameName(record.name, kPicture)) {
                    libraryPictures_.push_back(record.value);
                }
            }
        }
    }

    const Descriptor* find(std::string_view name) const {
        // Returns the first descriptor in file order whose name matches, ignoring case.
        for (const Descriptor& descriptor : extended_) {
            if (sameName(descriptor.name, name)) {
                return &descriptor;
            }
        }
        return nullptr;
    }

    ContentDescription description_;
    // Keeps later content description objects from replacing the first.
    bool hasDescription_ = false;
    std::vector<Descriptor> extended_;
    std::vector<std::string> libraryPictures_;
};

}  // namespace

// Opening the file can raise; that gives nothing.
std::optional<WMATagRecord> readAsfAttributes(const std::filesystem::path& path) {
    try {
        TagSource file(path);
        return readAsfAttributes(file);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<WMATagRecord> readAsfAttributes(TagSource& file) {
    return readAsfAttributes(file, nullptr);
}

// more is written only when it is not null and the file has an ASF header.
std::optional<WMATagRecord> readAsfAttributes(TagSource& file, MoreTags* more) {
    try {
        const std::optional<HeaderLayout> layout = readHeaderLayout(file);
        if (!layout) {
            return std::nullopt;
        }
        const FoundAttributes found(file, *layout);
        WMATagRecord record;
        record.Valid = -1;
        setWmaField(record.Title, found.describedText(ContentDescription::Title, kTitle));
        setWmaField(record.Artist, found.describedText(ContentDescription::Author, kAuthor));
        setWmaField(record.Album, found.text(kAlbumTitle));
        const std::string year = found.text(kYear);
        // The year falls back to the date attribute when the year attribute is empty or missing.
        setWmaField(record.Year, year.empty() ? found.text(kDate) : year);
        record.TrackNumber = found.track(kTrackNumber);
        // Zero counts as no track, so the track attribute is tried next.
        if (record.TrackNumber == 0) {
            record.TrackNumber = found.track(kTrack);
        }
        setWmaField(record.Description,
                    found.describedText(ContentDescription::Description, kDescription));
        setWmaField(record.Genre, found.text(kGenre));
        if (more != nullptr) {
            *more = found.more();
        }
        return record;
    } catch (const std::exception&) {
        // An unreadable file has no attributes to give.
        return std::nullopt;
    }
}

bool ReadWmaTag(const std::filesystem::path& path, WMATagRecord& record) {
    MoreTags more;
    return ReadWmaTag(path, record, more);
}

// When the ASF read raises or finds no ASF header, the old-style parse opens the file again by
// path.
bool ReadWmaTag(const std::filesystem::path& path, WMATagRecord& record, MoreTags& more) {
    std::optional<WMATagRecord> found;
    try {
        TagSource file(path);
        found = readAsfAttributes(file, &more);
    } catch (const std::exception&) {
        // Read by the old-style parse below, or not at all.
    }
    if (!found) {
        found = parseWmaHeader(path);
    }
    if (!found) {
        return false;
    }
    // record is assigned only on success, so on false it keeps what it held.
    record = *found;
    return true;
}

}  // namespace varnel
