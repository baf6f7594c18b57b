// Cost of database cell reads through Database::ReadNumber and ReadString, against plain nested
// vector index reads of the same cells in the same run. "ratio" = cell read time / reference time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "data/database.h"
#include "bench/ratio_report.h"

namespace {

// The same generated values are held twice, in a Database and in plain nested vectors, together
// with 4096 random picks of type, row and column. Each benchmark iteration reads the picked cells
// first through the Database and then from the vectors, and adds up the two times separately. Both
// benchmarks share one set of cells, built before timing starts.
constexpr int kTypes = 10;
constexpr int kRows = 600;
// Fields: 0 text, 1-3 numbers, 4 text, as a typical item type.
const std::vector<int32_t> kSlotKinds{2000, 1000, 1001, 1002, 2001};

struct Cells {
    Database db;
    std::vector<std::vector<std::vector<int32_t>>> plainNumbers;
    std::vector<std::vector<std::vector<std::string>>> plainTexts;
    std::vector<int> types, rows, fields;
    Cells() {
        db.kind = 0;
        plainNumbers.assign(kTypes, {});
        plainTexts.assign(kTypes, {});
        for (int t = 0; t < kTypes; ++t) {
            DatabaseTypeTable table;
            table.slotKinds = kSlotKinds;
            table.rows.assign(kRows, DatabaseRow());
            for (int d = 0; d < kRows; ++d) {
                // numbers holds fields 1 to 3 and strings holds fields 0 and 4, so a number's
                // index is its field less one. Row 5 has the numbers 5, 10 and 15, and its field 2
                // is numbers[1] = 10.
                table.rows[d].numbers = {d, d * 2, d * 3};
                table.rows[d].strings = {"アイテム" + std::to_string(d), "説明"};
                plainNumbers[t].push_back(table.rows[d].numbers);
                plainTexts[t].push_back(table.rows[d].strings);
            }
            db.types.push_back(table);
            db.typeDefs.push_back(DatabaseTypeDef());
        }
        // The fixed seed repeats the same picks in each run. The remainders below keep each index
        // within its table, which the unchecked vector reads rely on.
        std::mt19937 random(7);
        for (int i = 0; i < 4096; ++i) {
            types.push_back(static_cast<int>(random() % kTypes));
            rows.push_back(static_cast<int>(random() % kRows));
            fields.push_back(static_cast<int>(random() % 3));
        }
    }
};

Cells& TheCells() {
    static Cells cells;
    return cells;
}

void BM_NumberCellReadRatio(benchmark::State& state) {
    Cells& cells = TheCells();
    const size_t count = cells.types.size();
    using Clock = std::chrono::steady_clock;
    // The braces set both sums to zero; a duration declared without them would start with an
    // indeterminate value.
    Clock::duration cellTime{}, referenceTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(cells.db.ReadNumber(cells.types[i], cells.rows[i], cells.fields[i] + 1));
        }
        auto t1 = Clock::now();
        for (size_t i = 0; i < count; ++i) {
            benchmark::DoNotOptimize(cells.plainNumbers[cells.types[i]][cells.rows[i]][cells.fields[i]]);
        }
        auto t2 = Clock::now();
        cellTime += t1 - t0;
        referenceTime += t2 - t1;
    }
    // Dividing by iterations times 4096 picks turns the sums into time per cell read.
    ReportRatio(state, {"cell_ns", "vector_ns"}, cellTime, referenceTime,
                static_cast<double>(state.iterations()) * count);
}
BENCHMARK(BM_NumberCellReadRatio);

// Text reads return a copy, as the interpreter takes them; the reference copies the same text.
void BM_TextCellReadRatio(benchmark::State& state) {
    Cells& cells = TheCells();
    const size_t count = cells.types.size();
    using Clock = std::chrono::steady_clock;
    Clock::duration cellTime{}, referenceTime{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (size_t i = 0; i < count; ++i) {
            // Columns 0, 1 and 2 become fields 0, 4 and 0, the two text fields, so field 0 is read
            // about twice as often as field 4. The reference takes strings 0, 1 and 0 for the same
            // picks.
            std::string text = cells.db.ReadString(cells.types[i], cells.rows[i], (cells.fields[i] % 2) * 4);
            benchmark::DoNotOptimize(text.data());
        }
        auto t1 = Clock::now();
        for (size_t i = 0; i < count; ++i) {
            std::string text = cells.plainTexts[cells.types[i]][cells.rows[i]][cells.fields[i] % 2];
            // The copy is destroyed at the end of each pass, so both sides also pay for freeing
            // it.
            benchmark::DoNotOptimize(text.data());
        }
        auto t2 = Clock::now();
        cellTime += t1 - t0;
        referenceTime += t2 - t1;
    }
    ReportRatio(state, {"cell_ns", "vector_ns"}, cellTime, referenceTime,
                static_cast<double>(state.iterations()) * count);
}
BENCHMARK(BM_TextCellReadRatio);

}  // namespace

BENCHMARK_MAIN();
