/*
 * Reads and writes the Vorbis comments of Ogg streams through VorbisCommentEditor, with a
 * TagSource as input. readOggTag splits the comments into picture values, kept as views into the
 * editor's block, and other comments parsed by parseComment. Known keys fill the OGGTag fields,
 * and readMoreTags fills the rest. writeOggTag rebuilds the block empty: first the fields in
 * kWrittenFields order, then the more fields, the user texts and the picture, and then the editor
 * writes the stream to a TagSink. Source read errors are kept in SourceStream so they are raised
 * instead of the editor's end-of-input message.
 */
#include "tags/vorbis/OggTag.h"

#include <algorithm>

#include "base/AtomicFile.h"
#include "base/Error.h"
#include "tags/TagInfo.h"
#include "tags/TextEncoding.h"
#include "tags/vorbis/VorbisCommentEditor.h"

namespace varnel {
namespace {

// The writer's order and key texts.
struct WrittenField {
    std::string_view key;
    std::string OGGTag::*field;
};
// Each key ends in '=', which writeOggTag strips to get the name; the case is written as given
// here.
constexpr std::array<WrittenField, 7> kWrittenFields = {{{"Title=", &OGGTag::Title},
                                                         {"Artist=", &OGGTag::Artist},
                                                         {"Album=", &OGGTag::Album},
                                                         {"TrackNumber=", &OGGTag::TrackNumber},
                                                         {"Date=", &OGGTag::Date},
                                                         {"Genre=", &OGGTag::Genre},
                                                         {"Comment=", &OGGTag::Comment}}};

// A name may hold bytes 0x20 to 0x7D except '=', as the Vorbis comment rules allow. Text with any
// other byte before its first '=' is kept without a name.
bool isNameCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7D && byte != '=';
}

// Only ASCII letters change; UTF-8 bytes pass through unchanged.
std::string upperAscii(std::string_view view) {
    std::string text(view);
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return text;
}

std::string lowerAscii(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return text;
}

// Other programs' spellings of the same fields.
constexpr std::array<std::pair<std::string_view, std::string MoreTags::*>, 3> kOggOtherNames = {
    {{"totaltracks", &MoreTags::TrackTotal},
     {"totaldiscs", &MoreTags::DiscTotal},
     {"album artist", &MoreTags::AlbumArtist}}};

// lowerName must already be lowered. kOggMoreFields is matched first, then the other spellings,
// and a null member pointer means no match.
std::string MoreTags::*moreFieldNamed(const std::string& lowerName) {
    for (const auto& [name, field] : kOggMoreFields) {
        if (lowerAscii(std::string(name)) == lowerName) {
            return field;
        }
    }
    for (const auto& [name, field] : kOggOtherNames) {
        if (name == lowerName) {
            return field;
        }
    }
    return nullptr;
}

// The value of a picture comment, or nothing when the comment is another.
std::optional<std::string_view> pictureValue(std::string_view comment) {
    // The name is compared without case and must be followed directly by '='.
    const std::size_t nameSize = kOggPictureName.size();
    if (comment.size() <= nameSize || comment[nameSize] != '=' ||
        lowerAscii(std::string(comment.substr(0, nameSize))) !=
            lowerAscii(std::string(kOggPictureName))) {
        return std::nullopt;
    }
    return comment.substr(nameSize + 1);
}

// The picture of a picture comment's base64 value. To describe it, only the
// start is decoded: the block gives the picture's size.
std::optional<std::pair<TagPicture, unsigned>> pictureOfComment(std::string_view value,
                                                                PictureRead pictures) {
    // Whole groups of four characters, enough for the block's fields and the picture's start.
    constexpr std::size_t kHeadCharacters = (kPictureHeadBytes + 2) / 3 * 4;
    // Base64 turns 3 bytes into 4 characters, so the head is rounded up to whole groups: 100 bytes
    // would need 136 characters. A value no longer than the head is decoded whole below.
    if (pictures == PictureRead::Start && value.size() > kHeadCharacters) {
        const std::optional<std::string> head = base64Decode(value.substr(0, kHeadCharacters));
        if (auto picture = head ? parseFlacPictureStart(*head) : std::nullopt) {
            return picture;
        }
        // Its texts run past the start: decoded whole below.
    }
    // Reached for Whole, or when the start did not hold the block's fields. A value that does not
    // decode gives no picture.
    const std::optional<std::string> block = base64Decode(value);
    if (!block) {
        return std::nullopt;
    }
    return pictures == PictureRead::Start ? parseFlacPictureStart(*block)
                                          : parseFlacPicture(*block);
}

// Fills more from the comments beyond the seven, and its picture from the
// values of the picture comments; the front cover wins over other pictures.
void readMoreTags(const TStrComments& comments, const std::vector<std::string_view>& pictureValues,
                  PictureRead pictures, MoreTags& more) {
    // Built from empty and moved in at the end, so everything more held before is replaced,
    // Several and UserTexts included.
    MoreTags found;
    for (const TStrComment& comment : comments) {
        const std::string name = lowerAscii(comment.Name);
        if (std::string MoreTags::*field = moreFieldNamed(name)) {
            // A later comment for the same field overwrites an earlier one; nothing is joined
            // here.
            found.*field = trimmedTagText(comment.Value);
        }
    }
    // In file order, a front cover stops the search; otherwise the first picture that decodes
    // stays.
    for (const std::string_view value : pictureValues) {
        if (auto picture = pictureOfComment(value, pictures)) {
            const bool frontCover = picture->second == kFrontCover;
            if (frontCover || !found.Picture) {
                found.Picture = std::move(picture->first);
            }
            if (frontCover) {
                break;
            }
        }
    }
    // "1/2" in the disc number, as the track number may hold its total.
    if (found.Disc.find('/') != std::string::npos) {
        // Disc "1/2" with no DiscTotal gives "1" and "2". A DiscTotal from its own comment is kept
        // over the 2.
        auto [disc, total] = splitNumberAndTotal(found.Disc);
        found.Disc = disc;
        if (found.DiscTotal.empty()) {
            found.DiscTotal = total;
        }
    }
    more = std::move(found);
}

void addComment(vorbis_comment& block, std::string_view name, std::string_view value) {
    // The value is passed through sanitizeUtf8, but the name is not.
    const std::string comment = std::string(name) + "=" + text::sanitizeUtf8(value);
    vorbis_comment_add(&block, comment.c_str());
}

// One comment, or one a value when the field holds several.
void addComments(vorbis_comment& block, std::string_view name, const std::string& value,
                 const std::vector<std::string>* several) {
    // A null several means one comment holding the joined value.
    if (several == nullptr) {
        addComment(block, name, value);
        return;
    }
    for (const std::string& one : *several) {
        addComment(block, name, one);
    }
}

// The source as the editor reads it. A read error ends the input like its end
// does, so it is kept here to tell the two apart.
struct SourceStream {
    TagSource& file;
    std::string error;

    explicit SourceStream(TagSource& source) : file(source) {}

    // Works like fread: it returns whole items read, and 0 both at the end and on a failure, whose
    // text goes into error.
    VorbisCommentEditor::ReadFunction reader() {
        return [this](void* buffer, std::size_t size, std::size_t count) -> std::size_t {
            if (size == 0 || count == 0) {
                return 0;
            }
            try {
                // Dividing by size drops a partly read last item from the count.
                return file.read(buffer, size * count) / size;
            } catch (const std::exception& e) {
                error = e.what();
                return 0;
            }
        };
    }
};

// A source read error comes first: the editor only saw the input end, and its message would not
// name the cause.
[[noreturn]] void raiseOpenError(const SourceStream& source, const VorbisCommentEditor& editor) {
    if (!source.error.empty()) {
        throw FileError(source.error);
    }
    throw FileError(describe("Cannot open", source.file.path(), editor.lastError()));
}

}  // namespace

// Splits at the first '='. "ARTIST=Abc" gives name ARTIST and value Abc. Text without '=', or
// whose name holds a byte outside the allowed range, gets no name and keeps all of it as the
// value.
TStrComment parseComment(std::string_view bytes) {
    TStrComment comment;
    const std::size_t equals = bytes.find('=');
    const bool named =
        equals != std::string_view::npos &&
        std::all_of(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(equals),
                    isNameCharacter);
    if (named) {
        comment.Name = std::string(bytes.substr(0, equals));
        comment.Value = text::sanitizeUtf8(bytes.substr(equals + 1));
    } else {
        comment.Value = text::sanitizeUtf8(bytes);
    }
    comment.Full = comment.Name.empty() ? comment.Value : comment.Name + "=" + comment.Value;
    return comment;
}

void readOggTag(TagSource& file, OGGTag& tag, PictureRead pictures) {
    SourceStream source(file);
    VorbisCommentEditor editor;
    if (editor.open(source.reader()) != 0) {
        raiseOpenError(source, editor);
    }
    const vorbis_comment& block = editor.comments();
    TStrComments comments;
    // Pictures are large: their values are kept apart, not copied.
    std::vector<std::string_view> pictureValues;
    for (int i = 0; i < block.comments; ++i) {
        // The stored lengths are used, so a value may hold zero bytes.
        const std::string_view raw(block.user_comments[i],
                                   static_cast<std::size_t>(block.comment_lengths[i]));
        if (const std::optional<std::string_view> value = pictureValue(raw)) {
            pictureValues.push_back(*value);
        } else {
            comments.push_back(parseComment(raw));
        }
    }
    // values is indexed like kOggReadKeys and kOggFields, so those arrays must stay in the same
    // order. With a duplicated key the last comment wins.
    std::array<std::string, kOggReadKeys.size()> values;
    for (const TStrComment& comment : comments) {
        const std::string name = lowerAscii(comment.Name);
        const auto key = std::find(kOggReadKeys.begin(), kOggReadKeys.end(), name);
        if (key != kOggReadKeys.end()) {
            values[static_cast<std::size_t>(key - kOggReadKeys.begin())] = comment.Value;
        }
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Every field is set, to empty when its key was absent, so older values in tag do not
        // survive.
        tag.*kOggFields[i] = trimmedTagText(values[i]);
    }
    readMoreTags(comments, pictureValues, pictures, tag.More);
}

void writeOggTag(TagSource& file, TagSink& out, const OGGTag& tag) {
    SourceStream source(file);
    VorbisCommentEditor editor;
    if (editor.open(source.reader()) != 0) {
        raiseOpenError(source, editor);
    }
    vorbis_comment& block = editor.comments();
    // Cleared and set up empty, so the block holds only what follows; comments that tag does not
    // produce are dropped.
    vorbis_comment_clear(&block);
    vorbis_comment_init(&block);
    for (const WrittenField& written : kWrittenFields) {
        const std::string& value = tag.*written.field;
        if (!value.empty()) {
            // "Title=" gives the name Title. severalFor is asked with the upper-case TITLE, while
            // the comment keeps the written case.
            const std::string_view name = written.key.substr(0, written.key.size() - 1);
            addComments(block, name, value, severalFor(tag.More.Several, upperAscii(name), value));
        }
    }
    for (const auto& [name, field] : kOggMoreFields) {
        const std::string& value = tag.More.*field;
        if (!value.empty()) {
            addComments(block, name, value, severalFor(tag.More.Several, std::string(name), value));
        }
    }
    // User texts go in as single comments with their names unchanged.
    for (const auto& [name, value] : tag.More.UserTexts) {
        addComment(block, name, value);
    }
    if (tag.More.Picture) {
        // The picture is rendered as a FLAC picture block and base64-encoded into one comment.
        addComment(block, kOggPictureName, base64Encode(renderFlacPicture(*tag.More.Picture)));
    }

    std::string writeError;
    // Works like fwrite: it returns count on success, and 0 on failure with the cause kept in
    // writeError.
    const auto writer = [&out, &writeError](const void* buffer, std::size_t size,
                                            std::size_t count) -> std::size_t {
        if (size == 0) {
            return static_cast<std::size_t>(-1);
        }
        try {
            out.write(buffer, size * count);
            return count;
        } catch (const std::exception& e) {
            writeError = e.what();
            return 0;
        }
    };
    const int written = editor.write(writer);
    // A source read error is checked first, because it can make the editor stop early, and its
    // cause is the one to report.
    if (!source.error.empty()) {
        throw FileError(source.error);
    }
    if (written != 0) {
        // The write callback's cause is preferred over the editor's own message.
        const std::string cause = writeError.empty() ? editor.lastError() : writeError;
        throw FileError(cause.empty() ? "Cannot write comments"
                                      : "Cannot write comments: " + cause);
    }
}

void ReadOggTag(const std::filesystem::path& path, OGGTag& tag, PictureRead pictures) {
    TagSource file(path);
    readOggTag(file, tag, pictures);
}

// Failures are raised as exceptions, so the result is true whenever the call returns.
bool WriteOggTag(int sourceFd, int targetFd, const std::filesystem::path& shownName, OGGTag tag) {
    TagSource source = TagSource::onDescriptor(sourceFd, shownName);
    DescriptorSink out(targetFd, shownName);
    writeOggTag(source, out, tag);
    return true;
}

bool WriteOggTag(const std::filesystem::path& path, OGGTag tag) {
    TagSource source(path);
    AtomicFile out(path, AtomicFile::Mode::Replace);
    DescriptorSink sink(out.fd(), path);
    writeOggTag(source, sink, tag);
    // commit runs only after writeOggTag returned, so a thrown error skips it.
    out.commit();
    return true;
}

}  // namespace varnel
