/*
 * Checks the table of settings keys. Each section and key pair must be unique regardless of case,
 * and integer defaults must pass their own range check. Writing every default must give one exact
 * file, and range-checked reads must fall back as expected. The display texts of the value lists
 * must match their numbers. Keys come as AnyKey variants and are dispatched with std::get_if or
 * std::visit.
 */
#include "settings/SettingsKeys.h"

#include <gtest/gtest.h>

#include <set>

#include "TestSupport.h"
#include "base/Paths.h"
#include "settings/FileSettingsStore.h"
#include "settings/MemorySettingsStore.h"

using namespace varnel;

TEST(SettingsKeys, EachKeyIsStoredOnceUnderItsOwnName) {
    std::set<std::pair<std::string, std::string>> seen;
    for (const AnyKey& key : keys::kAllKeys) {
        std::string section(keySection(key));
        std::string name(keyName(key));
        // Both names are lowercased in place because the store matches sections and keys without
        // regard to case, so "Mp3"/"BITRATE" and "mp3"/"bitrate" would be the same entry.
        for (std::string* text : {&section, &name}) {
            for (char& c : *text) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        // emplace gives false in .second when the pair was already seen, and the message names the
        // duplicate.
        EXPECT_TRUE(seen.emplace(section, name).second) << section << " " << name;
    }
}

TEST(SettingsKeys, EveryDefaultLiesInItsRange) {
    for (const AnyKey& key : keys::kAllKeys) {
        // Only integer keys have a range; boolean and string keys are passed over.
        if (const auto* integer = std::get_if<const IntegerKey*>(&key)) {
            EXPECT_TRUE((*integer)->accepts((*integer)->defaultValue)) << keyName(key);
        }
    }
}

// Every key with its default, written through the table: the file a first
// "Ok" and a first close produce, byte for byte.
TEST(SettingsKeys, DefaultsWrittenOutGiveTheseLines) {
    test::TempDir dir;
    FileSettingsStore store(dir / "Varnel.ini");
    for (const AnyKey& key : keys::kAllKeys) {
        // The store starts with no file, so each read returns the key's default and each write
        // adds it. Every line below is therefore a default, and the order of sections and keys
        // follows from the order of kAllKeys.
        std::visit([&](const auto* k) { store.write(*k, store.read(*k)); }, key);
    }
    // The Path line is computed by musicFolder() at run time rather than written out.
    EXPECT_EQ(test::readFile(dir / "Varnel.ini"),
              "[Main]\nPath=" + musicFolder().string() +
                  "\nJobs=0\nCoverFiles=0\nKeepGoing=1\nNamePattern={title}\nExisting=0\n"
                  "RememberList=1\n"
                  "\n[Fade]\nIn=0\nOut=0\nIntime=17\nOuttime=17\n"
                  "\n[Rm]\nformat=0\n"
                  "\n[mp3]\nbitrate=9\nchannel=1\nfrequency=7\nquality=5\n"
                  "\n[MP3VBR]\nCoding Method=0\nvbr bitrate=9\nvbr quality=5\nvbrck=1\nsemb=0\n"
                  "\n[MP3Filt]\nchHFilt=0\nchLFilt=0\nudHFiltF=30\nudHFiltW=5\nudLFiltF=15160\n"
                  "udLFiltW=750\n"
                  "\n[MP3Expert]\nBit=1\nshort=1\nallow=0\ncomply=0\ncrc=0\nath=0\nde=0\n"
                  "\n[MP3Prest]\npreset=0\nalt=0\nrg_prest=0\nrg_alt=0\n"
                  "\n[wav]\nmode=0\nbit=1\nchannel=1\nfrequency=7\n"
                  "\n[wma]\nformat=9\n"
                  "\n[ogg]\nchannel=1\nfrequency=7\nbitrate=9\nmax bitrate=9\nmin bitrate=9\n"
                  "quality=300\noggvbr=0\noggquality=0\n"
                  "\n[flac]\nlevel=5\n\n[opus]\nbitrate=128\nmode=0\n\n[aac]\nbitrate=192\n"
                  "\n[Loudness]\nTags=0\nPeak=0\nNormalise=0\nTarget=-18\nAlbum=0\nCeiling=-10\n");
}

TEST(SettingsKeys, OutputFolderDefaultsToTheMusicFolder) {
    const MemorySettingsStore empty;
    EXPECT_EQ(empty.read(keys::kMainPath), musicFolder().string());
    // Section and key are found without regard to case, so "[main]" and "path" still give the
    // stored value.
    EXPECT_EQ(MemorySettingsStore("[main]\npath=/x\n").read(keys::kMainPath), "/x");
}

TEST(SettingsKeys, ReadInRangeFallsBackToTheDefault) {
    // Traced: bitrate 14 lies in its range and is kept, channel 5 lies outside and gives the
    // default 1, quality -1 gives the default 5, and Rm format 7 is kept because that range
    // reaches up to 2147483647.
    const MemorySettingsStore store("[mp3]\nbitrate=14\nchannel=5\nquality=-1\n[Rm]\nformat=7\n");
    EXPECT_EQ(store.readInRange(keys::kMp3Bitrate), 14);
    EXPECT_EQ(store.readInRange(keys::kMp3Channel), 1);
    EXPECT_EQ(store.read(keys::kMp3Channel), 5);  // the dialog still sees what is stored
    EXPECT_EQ(store.readInRange(keys::kMp3Quality), 5);
    EXPECT_EQ(store.readInRange(keys::kRmCodec), 7);
}

TEST(ValueLists, TextsNameTheirNumbers) {
    for (std::size_t i = 0; i < kSampleRates.size(); ++i) {
        EXPECT_EQ(kSampleRateTexts[i], std::to_string(kSampleRates[i]) + " Hz");
    }
    for (std::size_t i = 0; i < kBitrates.size(); ++i) {
        EXPECT_EQ(kBitrateTexts[i], std::to_string(kBitrates[i]) + " Kbps");
    }
    for (std::size_t i = 0; i < kBitsPerSample.size(); ++i) {
        EXPECT_EQ(kBitsPerSampleTexts[i], std::to_string(kBitsPerSample[i]) + " bps");
    }
    // Fade time texts count from one second: index 0 must read "1s" and index 16 "17s".
    for (std::size_t i = 0; i < kFadeTimeTexts.size(); ++i) {
        EXPECT_EQ(kFadeTimeTexts[i], std::to_string(i + 1) + "s");
    }
}

TEST(ValueLists, WmaProfilesKeepTheirExactTexts) {
    EXPECT_EQ(kWmaProfileTexts[9], "WMA9 44KHz, 128Kbps, Stereo, CBR");
    EXPECT_EQ(kWmaProfileTexts[20], kWmaProfileTexts[22]);
    EXPECT_EQ(kWmaProfileTexts[33], "WMA9 11KHz, 8Kbps, Mono, CBR");
    // Indices 34 to 37 share a prefix with two blanks after the comma, which must stay exactly as
    // stored.
    for (std::size_t i = 34; i <= 37; ++i) {
        EXPECT_TRUE(kWmaProfileTexts[i].starts_with("WMA9 8KHz,  ")) << i;
    }
    EXPECT_EQ(kWmaProfileTexts[38], "WMA9 48KHz, Stereo, VBR Quality 98");
    EXPECT_EQ(kWmaProfileTexts[46], "WMA9 44KHz, Stereo, Lossless");
    // Every other text is one profile only.
    std::set<std::string_view> distinct(kWmaProfileTexts.begin(), kWmaProfileTexts.end());
    // Exactly one pair of equal texts, the 20 and 22 checked above, leaves the set one smaller
    // than the list.
    EXPECT_EQ(distinct.size(), kWmaProfileTexts.size() - 1);
}
