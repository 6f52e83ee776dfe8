// The panes' lists without a toolkit: one refresh of a watch of N rows
// (1,000 by default) from a value store holding each of them, rebuilding a
// worksheet of M records (10,000) and sorting it by a text, a number and a
// date column. Each figure is the best of several runs.
//
//   bench_panes [--watch N] [--sheet M]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BestOf.h"
#include "compiler/IdCounters.h"
#include "link/MonitoredValueRecord.h"
#include "workbench/ValueList.h"
#include "workspace/CompileService.h"

using namespace plc;

int main(int argc, char** argv) {
    int watchRows = 1000, sheetRows = 10000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--watch") == 0) watchRows = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--sheet") == 0) sheetRows = std::atoi(argv[++i]);
    }

    // The watch: every row's name in the store, half of them changed each tick.
    CIdCounters counters;
    CCompileService store(&counters);
    CValueList watch(kWatchListMode);
    std::vector<ProjectVarRecord> chosen;
    for (int i = 0; i < watchRows; ++i) chosen.push_back({"v" + std::to_string(i), "REAL", "Heater"});
    watch.AddWatchVariables(chosen);
    int tick = 0;
    auto fill = [&] {
        ++tick;
        std::vector<MonitoredValueRecord> values;
        for (int i = 0; i < watchRows; ++i)
            values.push_back(MonitoredValueRecord::Real("Heater.v" + std::to_string(i), i % 2 ? tick : 1.0));
        store.AddValues(values.data(), static_cast<int>(values.size()));
    };
    const double refreshMs = bench::BestMs(20, fill, [&] {
        watch.RefreshWatchValues([&](const std::string& name, char* text) { return store.FormatValue(name, text); });
    });

    // The worksheet: mixed texts, as a project's owners, names and types are.
    std::mt19937 pick(7);
    std::vector<ProjectVarRecord> records;
    for (int i = 0; i < sheetRows; ++i) {
        records.push_back({"var" + std::to_string(pick() % 100000), i % 3 ? "REAL" : "INT",
                           i % 5 ? "Program" + std::to_string(i % 50) : kGlobalOwner});
    }
    CValueList sheet(kWorksheetListMode);
    const double rebuildMs = bench::BestMs(5, {}, [&] { sheet.RebuildWorksheet(records); });
    const double sortNameMs = bench::BestMs(5, [&] { sheet.RebuildWorksheet(records); }, [&] { sheet.Sort(0, true); });
    // A column of digit texts compares by value, one of dates by year.
    for (int row = 0; row < sheet.RowCount(); ++row) {
        sheet.SetCellText(row, 2, std::to_string(pick() % 1000000));
        char date[16];
        std::snprintf(date, sizeof date, "%02u/%02u/%04u", static_cast<unsigned>(1 + pick() % 28),
                      static_cast<unsigned>(1 + pick() % 12), static_cast<unsigned>(1990 + pick() % 40));
        sheet.SetCellText(row, 4, date);
    }
    const double sortDigitsMs = bench::BestMs(5, {}, [&] { sheet.Sort(2, true); });
    const double sortDatesMs = bench::BestMs(5, {}, [&] { sheet.Sort(4, false); });

    std::printf("watch refresh, %d rows from the store: %.2f ms\n", watchRows, refreshMs);
    std::printf("worksheet rebuild, %d records: %.2f ms\n", sheetRows, rebuildMs);
    std::printf("worksheet sort, %d rows: names %.2f ms, digit texts %.2f ms, dates %.2f ms\n", sheetRows, sortNameMs,
                sortDigitsMs, sortDatesMs);
    return 0;
}
