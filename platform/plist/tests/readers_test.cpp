// The two readers of keyed archives, in place for binary lists and through libplist's tree, make
// the same of every fixture, of every saved input of the fuzz targets that read archives, and of
// damaged copies of the binary ones.
#include "archiveprobe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> archiveFiles() {
    const fs::path here(ZV_TEST_DATA_DIR);
    const fs::path corpus = here / "../../../fuzz/corpus";
    std::vector<fs::path> files;
    for (const fs::path& dir : {here / "data", corpus / "keyedarchive_fuzz",
                                corpus / "keyedarchive_readers_fuzz", corpus / "coreframe_node_fuzz",
                                corpus / "quillo_document_fuzz", corpus / "tallymere_document_fuzz"})
        for (const auto& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

platform::Bytes read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool isBinary(const platform::Bytes& bytes) {
    return bytes.size() >= 8 && std::memcmp(bytes.data(), "bplist00", 8) == 0;
}

TEST(ArchiveReadersTest, AgreeOnEveryFixtureAndSavedInput) {
    const std::vector<fs::path> files = archiveFiles();
    std::size_t binary = 0;
    std::size_t opened = 0;
    for (const fs::path& file : files) {
        const platform::Bytes bytes = read(file);
        binary += isBinary(bytes) ? 1 : 0;
        const auto [inPlace, tree] = archiveprobe::bothWays(bytes);
        EXPECT_EQ(inPlace, tree) << file;
        opened += inPlace.rfind("refused", 0) == 0 ? 0 : 1;
    }
    // The folders were found and hold real archives, not only refusals.
    EXPECT_GT(binary, 20u);
    EXPECT_GT(opened, 20u);
}

TEST(ArchiveReadersTest, AgreeOnDamagedCopies) {
    // Each binary input with one byte changed at positions spread over the whole file (the
    // trailer and the offset table included), three ways.
    for (const fs::path& file : archiveFiles()) {
        const platform::Bytes bytes = read(file);
        if (!isBinary(bytes))
            continue;
        const std::size_t step = std::max<std::size_t>(1, bytes.size() / 33);
        for (std::size_t at = 8; at < bytes.size(); at += step) {
            for (int how = 0; how < 3; ++how) {
                platform::Bytes damaged = bytes;
                damaged[at] = how == 0 ? 0x00 : how == 1 ? 0xff : static_cast<std::uint8_t>(damaged[at] + 1);
                const auto [inPlace, tree] = archiveprobe::bothWays(damaged);
                ASSERT_EQ(inPlace, tree) << file << " byte " << at << " way " << how;
            }
        }
    }
}

} // namespace
