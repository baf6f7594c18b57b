// Feeds arbitrary ".dat" and ".project" bytes to the database loader. The input is split at the
// position its first two bytes give; the files are served from memory through the file layer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/process_settings.h"
#include "data/database.h"
#include "data/load_result.h"
#include "tools/gamedata/database_writer.h"
#include "fuzz/input_files.h"
#include "fuzz/writer_seeds.h"

namespace {
std::vector<uint8_t> datBytes;
std::vector<uint8_t> projectBytes;
}  // namespace

// The input form: two bytes that give where the ".dat" bytes end, then both files.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    DatabaseFiles files = DescribeDatabase(
        {DatabaseTypeDesc{"type", {{"number"}, {"text", true}}, {{"row", {7, std::string("seven")}}}}});
    files.form = ScrambledSeedForm();
    const std::vector<uint8_t> dat = DatabaseDatBytes(files);
    const std::vector<uint8_t> project = DatabaseProjectBytes(files);
    std::vector<uint8_t> seed = {static_cast<uint8_t>(dat.size()), static_cast<uint8_t>(dat.size() >> 8)};
    seed.insert(seed.end(), dat.begin(), dat.end());
    seed.insert(seed.end(), project.begin(), project.end());
    AddSeedsToCorpus(*argc, *argv, {seed});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_LoadMessages.clear();  // the last input's reports: nobody is there to see them
    if (size < 2) return 0;
    size_t split = 2 + ((data[0] | (data[1] << 8)) % (size - 1));
    datBytes.assign(data + 2, data + split);
    projectBytes.assign(data + split, data + size);
    static bool installed = false;
    if (!installed) {
        installed = true;
        g_DataFolderName = "fuzz/";
        ServeFilesFromMemory({{"fuzz/db.dat", &datBytes}, {"fuzz/db.project", &projectBytes}});
    }
    Database db;
    if (db.LoadFiles("db") == kLoadRead) {
        for (int t = 0; t < 3; ++t) {
            db.GetDataName(t, 0, 0);
            db.EnsureRows(t, 2);
        }
    }
    return 0;
}
