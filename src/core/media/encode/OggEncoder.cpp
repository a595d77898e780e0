/*
 * Encodes interleaved float samples as Ogg Vorbis through libvorbisenc and libogg, writing pages
 * to an OutputFile. The constructor validates the format, picks one of three libvorbisenc setups,
 * starts analysis and the Ogg stream, then writes the three header packets. write() deinterleaves
 * chunks into libvorbis's analysis buffer and drains finished blocks into packets and full pages;
 * finish() signals end of input and flushes the last partial page before closing. State records
 * which libvorbis and libogg parts were initialised so that its destructor frees only those.
 */
#include "media/encode/OggEncoder.h"

#include <algorithm>
#include <random>
#include <string>

#include "base/Error.h"

namespace varnel::media {
namespace {

// Frames per analysis buffer request, which bounds how much one call hands to libvorbis.
constexpr std::int64_t kChunkFrames = 4096;

std::string bitrateText(int kbps) {
    return std::to_string(kbps) + " kbit/s";
}

// How the format asks libvorbisenc to spend bits, for messages.
std::string describeMode(const OggFormat& f) {
    const std::string where = std::to_string(f.sampleRate) + " Hz with " +
                              std::to_string(f.channels) +
                              (f.channels == 1 ? " channel" : " channels");
    // Quality mode is the case with no bit rate at all; an unset rate prints as "any". E.g.
    // bitrate 128 with max 160 reads "a bit rate of 128 kbit/s (any to 160 kbit/s) at 44100 Hz
    // with 2 channels".
    if (f.bitrate <= 0 && f.quality >= 0 && f.minBitrate <= 0 && f.maxBitrate <= 0) {
        return "quality " + std::to_string(f.quality) + " at " + where;
    }
    std::string text = "a bit rate of " + (f.bitrate > 0 ? bitrateText(f.bitrate) : "any");
    if (f.minBitrate > 0 || f.maxBitrate > 0) {
        text += " (" + (f.minBitrate > 0 ? bitrateText(f.minBitrate) : "any") + " to " +
                (f.maxBitrate > 0 ? bitrateText(f.maxBitrate) : "any") + ")";
    }
    return text + " at " + where;
}

}  // namespace

// Clears in reverse order of setUp(). The comment is cleared unconditionally because the
// constructor initialises it before anything that can throw.
OggEncoder::State::~State() {
    if (streamReady) {
        ogg_stream_clear(&stream);
    }
    if (dspReady) {
        vorbis_block_clear(&block);
        vorbis_dsp_clear(&dsp);
    }
    vorbis_comment_clear(&comment);
    if (infoReady) {
        vorbis_info_clear(&info);
    }
}

// state_ is a member and so fully constructed before the body runs; a throw from setUp() or
// writeHeaders() therefore still runs State's destructor.
OggEncoder::OggEncoder(const OggFormat& format, const std::filesystem::path& file,
                       const std::filesystem::path& target)
    : format_(format), file_(file, target) {
    vorbis_comment_init(&state_.comment);
    setUp();
    writeHeaders();
}

OggEncoder::~OggEncoder() = default;

void OggEncoder::setUp() {
    const OggFormat& f = format_;
    // Every refusal is a SettingsError naming the target the user sees, not the file being
    // written.
    const auto refuse = [this](const std::string& cause) {
        throw SettingsError(describe("Cannot create", file_.target(), cause));
    };
    // Only 1 to 8 channels and a positive sample rate go on to libvorbisenc.
    if (f.channels < 1 || f.channels > 8 || f.sampleRate <= 0) {
        refuse("Ogg Vorbis cannot encode " + std::to_string(f.sampleRate) + " Hz with " +
               std::to_string(f.channels) + " channels");
    }
    // Negative rates and a quality above 1000 are refused; a negative quality passes only when
    // some bit rate is given, since quality is then unused.
    if (f.bitrate < 0 || f.minBitrate < 0 || f.maxBitrate < 0 || f.quality > 1000 ||
        (f.bitrate == 0 && f.minBitrate == 0 && f.maxBitrate == 0 && f.quality < 0)) {
        refuse("no Ogg Vorbis bit rate or quality was given");
    }
    vorbis_info_init(&state_.info);
    state_.infoReady = true;
    int result = 0;
    // Quality mode: 0..1000 maps to libvorbis's 0.0..1.0, so 500 becomes 0.5.
    if (f.bitrate == 0 && f.minBitrate == 0 && f.maxBitrate == 0) {
        result = vorbis_encode_init_vbr(&state_.info, f.channels, f.sampleRate,
                                        static_cast<float>(f.quality) / 1000.0f);
    } else if (f.bitrate > 0 && f.minBitrate == 0 && f.maxBitrate == 0) {
        // Vorbis has no constant bit rate of its own. A bit rate alone is coded
        // the way oggenc -b does it: aimed at the nominal rate without the bit
        // rate manager, which would take four times as long to hold every
        // packet to the rate and sounds no better for it.
        result = vorbis_encode_setup_managed(&state_.info, f.channels, f.sampleRate, -1,
                                             f.bitrate * 1000L, -1);
        if (result == 0) {
            // This ctl with a null argument turns the bit rate manager off and must come between
            // the managed setup and vorbis_encode_setup_init, which fixes the setup.
            result = vorbis_encode_ctl(&state_.info, OV_ECTL_RATEMANAGE2_SET, nullptr);
        }
        if (result == 0) {
            result = vorbis_encode_setup_init(&state_.info);
        }
    } else {
        // Each given bound becomes bit/s and an absent one -1, which libvorbisenc takes as unset:
        // min 96 and max 192 with no nominal rate pass (192000, -1, 96000) as max, nominal, min.
        const auto bps = [](int kbps) { return kbps > 0 ? kbps * 1000L : -1L; };
        result = vorbis_encode_init(&state_.info, f.channels, f.sampleRate, bps(f.maxBitrate),
                                    bps(f.bitrate), bps(f.minBitrate));
    }
    if (result != 0) {
        refuse("Ogg Vorbis cannot encode " + describeMode(f));
    }
    // dspReady is set only once both the analysis state and the block exist, because State clears
    // them as a pair.
    if (vorbis_analysis_init(&state_.dsp, &state_.info) != 0) {
        refuse("the Ogg Vorbis encoder cannot start");
    }
    vorbis_block_init(&state_.dsp, &state_.block);
    state_.dspReady = true;
    std::random_device random;
    // The serial number is masked to 31 bits so the value stays non-negative as an int.
    ogg_stream_init(&state_.stream, static_cast<int>(random() & 0x7FFFFFFF));
    state_.streamReady = true;
}

void OggEncoder::writeHeaders() {
    ogg_packet identification;
    ogg_packet comments;
    ogg_packet codebooks;
    // The comment header goes out empty, since no tags are added to state_.comment.
    vorbis_analysis_headerout(&state_.dsp, &state_.comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&state_.stream, &identification);
    ogg_stream_packetin(&state_.stream, &comments);
    ogg_stream_packetin(&state_.stream, &codebooks);
    // The audio starts on a page of its own, as Ogg Vorbis requires.
    writePages(true);
}

void OggEncoder::write(const float* interleaved, std::int64_t frames) {
    const int channels = format_.channels;
    while (frames > 0) {
        const int n = static_cast<int>(std::min(frames, kChunkFrames));
        // libvorbis keeps one float array per channel, so each interleaved frame is split out: for
        // stereo, channel 1 of frame i is interleaved[2 * i + 1].
        float** buffer = vorbis_analysis_buffer(&state_.dsp, n);
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c) {
                buffer[c][i] = interleaved[static_cast<std::int64_t>(i) * channels + c];
            }
        }
        // Reports how many requested frames were filled, then drains finished blocks at once so
        // that encoded data does not pile up across chunks.
        vorbis_analysis_wrote(&state_.dsp, n);
        drain(false);
        interleaved += static_cast<std::int64_t>(n) * channels;
        frames -= n;
    }
}

void OggEncoder::finish() {
    // No more samples: libvorbis marks its last packet end of stream.
    vorbis_analysis_wrote(&state_.dsp, 0);
    drain(true);
    file_.close();
}

// Each finished block is analysed and passed to the bit rate stage, which may hold packets back;
// every packet it releases goes into the stream, and complete pages are written as they form.
void OggEncoder::drain(bool flush) {
    ogg_packet packet;
    while (vorbis_analysis_blockout(&state_.dsp, &state_.block) == 1) {
        vorbis_analysis(&state_.block, nullptr);
        vorbis_bitrate_addblock(&state_.block);
        while (vorbis_bitrate_flushpacket(&state_.dsp, &packet) == 1) {
            ogg_stream_packetin(&state_.stream, &packet);
            writePages(false);
        }
    }
    if (flush) {
        writePages(true);
    }
}

// pageout returns only full pages, while flush also returns a partly filled one; either way the
// loop runs until no page is left, writing each page's header before its body.
void OggEncoder::writePages(bool flush) {
    ogg_page page;
    while ((flush ? ogg_stream_flush(&state_.stream, &page)
                  : ogg_stream_pageout(&state_.stream, &page)) != 0) {
        file_.append(page.header, static_cast<std::size_t>(page.header_len));
        file_.append(page.body, static_cast<std::size_t>(page.body_len));
    }
}

}  // namespace varnel::media
