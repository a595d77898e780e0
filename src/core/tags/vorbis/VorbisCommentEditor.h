#pragma once

#include <vorbis/codec.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace varnel {

// Edits the comment header of the first Vorbis stream in an Ogg file. It reads
// the stream's three header packets, hands out the comment block, and writes a
// copy of the whole input with the comment header rebuilt: the identification
// and setup headers keep their bytes, every other page and any bytes between
// pages are copied as they are. When the header takes a different number of
// pages, the later pages of the same stream get new sequence numbers and CRCs.
// Chained streams after the first are copied untouched.
//
// Calling order: open, comments, write; the destructor frees everything.
class VorbisCommentEditor {
public:
    // Shaped like fread/fwrite: answer the number of whole elements moved.
    using ReadFunction =
        std::function<std::size_t(void* buffer, std::size_t size, std::size_t count)>;
    using WriteFunction =
        std::function<std::size_t(const void* buffer, std::size_t size, std::size_t count)>;

    VorbisCommentEditor();
    ~VorbisCommentEditor();
    VorbisCommentEditor(const VorbisCommentEditor&) = delete;
    VorbisCommentEditor& operator=(const VorbisCommentEditor&) = delete;

    // Reads the input up to the end of the Vorbis headers. 0 on success; otherwise
    // lastError() says why.
    int open(ReadFunction read);

    // The comment block of the open stream, to read or to change before write().
    vorbis_comment& comments();

    // Writes the input, from its first byte to its last, with the comment header
    // made from comments(). 0 on success; otherwise lastError() says why.
    int write(const WriteFunction& write);

    // Empty when nothing went wrong.
    const std::string& lastError() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace varnel
