#include <gtest/gtest.h>

#include "ConvertFixture.h"
#include "joblist/JobTexts.h"

namespace fs = std::filesystem;
using namespace varnel;
using namespace varnel::test;

// A file cut inside its headers, between good files, through the readers the
// program uses: the add names the damaged file and lists every good one, as it
// does for any reader. A video is listed unmeasured; its rendering tells.
TEST(AddDamaged, EveryReaderRefusesOnlyItsFileAndTheAddGoesOn) {
    TempDir sources;
    writeToneWav(sources / "a.wav", 8000, 1, 1.0);
    writeToneWav(sources / "z.wav", 8000, 1, 1.0);
    const struct {
        std::string name;
        bool listed;
    } cases[] = {
        {"cut.wav", false}, {"cut.mp3", false}, {"cut.ogg", false},
        {"cut.wma", false}, {"cut.avi", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path damaged = sources / c.name;
        writeCutMediaFile(damaged, 100);
        for (const bool asFolder : {false, true}) {
            SCOPED_TRACE(asFolder ? "folder" : "files");
            ConvertFixture f;
            if (asFolder) {
                const fs::path folder = f.dir / "in";
                fs::create_directories(folder);
                for (const fs::path& file : {sources / "a.wav", damaged, sources / "z.wav"}) {
                    fs::copy_file(file, folder / file.filename());
                }
                f.jobs().addFolder(folder.string());
            } else {
                f.jobs().addFiles(
                    {(sources / "a.wav").string(), damaged.string(), (sources / "z.wav").string()});
            }
            std::vector<std::string> captions;
            for (int row = 0; row < f.jobs().count(); ++row) {
                captions.push_back(f.jobs().row(row).caption);
                EXPECT_EQ(f.jobs().row(row).status, kStatusUnconvert);
            }
            // A folder lists by name, so the damaged file is between the good ones there too.
            std::vector<std::string> expected = {"a.wav", "z.wav"};
            if (c.listed) {
                expected.insert(expected.begin() + 1, c.name);
            }
            EXPECT_EQ(captions, expected);
            if (c.listed) {
                EXPECT_TRUE(f.messages.empty());
            } else {
                ASSERT_EQ(f.messages.size(), 1u);
                EXPECT_EQ(f.messages[0].rfind(c.name + " this File is not supported. (", 0), 0u)
                    << f.messages[0];
                EXPECT_NE(f.messages[0].find(c.name + ": "), std::string::npos) << f.messages[0];
            }
        }
    }
}
