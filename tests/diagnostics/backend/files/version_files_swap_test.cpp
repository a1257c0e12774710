// The version folder swapped for a link while passes run: what the folder's owner can do to a
// shared folder such as /tmp/frc_versions. No pass may write through the link.
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "diagnostics/backend/files/version_files.h"

namespace {

using namespace zorv::aldrith::diagnostics;
namespace fs = std::filesystem;

TEST(VersionFilesSwap, AFolderSwappedForALinkMidPassIsNeverWrittenThrough) {
    char pattern[] = "/tmp/za-version-swap-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path folder = root / "versions";
    const fs::path parked = root / "parked";
    const fs::path elsewhere = root / "elsewhere";  // where the swapper wants the files to land
    fs::create_directory(folder);
    fs::create_directory(elsewhere);

    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        // folder <-> a link to elsewhere, over and over, each step one rename or symlink.
        while (!stop.load()) {
            if (::rename(folder.c_str(), parked.c_str()) != 0) continue;
            ::symlink(elsewhere.c_str(), folder.c_str());
            ::unlink(folder.c_str());
            ::rename(parked.c_str(), folder.c_str());
            swaps.fetch_add(1);
        }
    });

    DeviceEntry entry{};
    entry.keyId = 0x02040003;
    SetEntryText(entry.model, "Morvo QRK");
    uint32_t written = 0;
    // Until some pass wrote, too: on a loaded machine the swapper may keep the folder away from
    // thousands of passes in a row.
    for (int pass = 0; pass < 4000 || swaps.load() < 1000 || written == 0; ++pass) {
        SetEntryText(entry.firmwareVersion, std::to_string(pass));  // every pass has something to write
        WriteVersionFiles(written, &entry, 1, folder.string());
        if (pass > 400000) break;  // bounds a machine on which the swapper never runs
    }
    stop = true;
    swapper.join();

    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(written, 0u);
    EXPECT_TRUE(fs::is_empty(elsewhere)) << fs::begin(fs::directory_iterator(elsewhere))->path();
    fs::remove_all(root);
}

}  // namespace
