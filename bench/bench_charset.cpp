// Why decoding no longer dominates the forward conversion: the system
// converter costs a good deal per call and per character, while a converter
// that has learnt the code page's characters converts through a table.
// Usage: bench_charset [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "import/nscr/charset.h"

namespace {

// Lines of Japanese story text mixed with ASCII commands, as in a scenario.
std::vector<std::string> scriptLines() {
    const std::string japanese = nscr::toShiftJis("今日はいい天気ですね(世界/せかい)彼女は小さく頷いた@");
    std::vector<std::string> lines;
    for (int i = 0; i < 20000; ++i)
        lines.push_back(i % 3 == 0 ? "bg \"bg\\b" + std::to_string(i % 97) + ".png\",10\r\n" : japanese + "\r\n");
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line;
    return text;
}

// The whole text through one converter, as the forward driver decodes it.
void DecodeWithLearntTable(benchmark::State& state) {
    const std::string text = joined(scriptLines());
    for (auto _ : state) {
        nscr::CharsetConverter converter(nscr::CharsetConverter::Direction::fromShiftJis);
        std::string out;
        converter.append(out, text);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(DecodeWithLearntTable);

// The same text a line at a time through fresh converters, each short
// enough never to learn: every line goes to the system converter.
void DecodeWithSystemConverter(benchmark::State& state) {
    const std::vector<std::string> lines = scriptLines();
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            std::string out = nscr::fromShiftJis(line);
            benchmark::DoNotOptimize(out.data());
            bytes += line.size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(DecodeWithSystemConverter);

// Script lines encoded one by one into one text, as the reverse visitor
// writes them, through one converter that learns.
void EncodeLinesWithLearntTable(benchmark::State& state) {
    std::vector<std::string> lines;
    for (const std::string& line : scriptLines()) lines.push_back(nscr::fromShiftJis(line));
    std::size_t bytes = 0;
    for (auto _ : state) {
        nscr::CharsetConverter converter(nscr::CharsetConverter::Direction::toShiftJis);
        std::string out;
        for (const std::string& line : lines) {
            converter.append(out, line);
            bytes += line.size();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(EncodeLinesWithLearntTable);

void EncodeLinesWithSystemConverter(benchmark::State& state) {
    std::vector<std::string> lines;
    for (const std::string& line : scriptLines()) lines.push_back(nscr::fromShiftJis(line));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string out;
        for (const std::string& line : lines) {
            out += nscr::toShiftJis(line);
            bytes += line.size();
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(EncodeLinesWithSystemConverter);

}  // namespace
