// Writes a deterministic NScripter script of about the requested size, mixed
// like a real scenario: mostly Japanese text lines with ruby, click waits and
// page ends, comments, labels, pictures, sound, waits, variables, jumps,
// choices and input, after a definition section with aliases and effects.
// Usage: make_script <megabytes> <output file> [seed]
// The size may be a fraction (0.01 is about 10 KB); another seed gives
// another script of the same mix.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "import/nscr/charset.h"

namespace {

// A small linear congruential generator: the same script on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint32_t next(std::uint32_t bound) {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 33) % bound;
    }

private:
    std::uint64_t state_;
};

const char* const phrases[] = {
    "今日はいい天気ですね", "どこへ行くの？", "「待って、まだ話は終わっていない」", "静かな夜だった",
    "彼女は小さく頷いた", "遠くで鐘の音が鳴っている", "それは、ずっと前のことだ", "窓の外を見つめる",
};
const char* const rubies[] = {"(世界/せかい)", "(約束/やくそく)", "(記憶/きおく)", "(桜/さくら)"};

std::string definitionSection() {
    return "*define\r\n"
           "caption \"ベンチマーク\"\r\n"
           "stralias tb_head_title,\"長い物語\"\r\n"
           "stralias tb_body_title,\"第一章\"\r\n"
           "stralias tb_body_ch1,\"はじまり\"\r\n"
           "stralias room,\"bg\\room.png\"\r\n"
           "numalias gold,10\r\n"
           "numalias limit,5\r\n"
           "numalias voice,3\r\n"
           "effect 10,10,500\r\n"
           "effect 11,10,1000\r\n"
           "game\r\n"
           "*start\r\n";
}

std::string textLine(Random& random) {
    std::string line = phrases[random.next(8)];
    if (random.next(3) == 0) line += rubies[random.next(4)];
    line += phrases[random.next(8)];
    switch (random.next(4)) {
        case 0: line += "@"; break;
        case 1: line += "\\"; break;
        case 2: line += "所持金は%gold円だ"; break;
        default: break;
    }
    return line;
}

std::string commandLine(Random& random, std::uint64_t n) {
    const std::string k = std::to_string(n % 97);
    switch (random.next(16)) {
        case 0: return ";場面 " + k + " の始まり";
        case 1: return "*scene" + std::to_string(n);
        case 2: return "bg \"bg\\b" + k + ".png\",10";
        case 3: return "bg room,1,300";
        case 4: return "ld c,\":a;chr\\c" + k + ".png\",11";
        case 5: return "cl a,10";
        case 6: return "bgm \"bgm\\m" + k + ".mp3\"";
        case 7: return "wave \"se\\s" + k + ".wav\":dwave voice,\"voice\\v" + k + ".ogg\"";
        case 8: return "wait 500";
        case 9: return "mov %1,gold + 5 * (2 - 1)";
        case 10: return "mov $2,\"名前\"";
        case 11: return "inc %1";
        case 12: return "if %1 >= limit goto *scene" + std::to_string(n > 0 ? n - 1 : 0);
        case 13: return "goto *scene" + std::to_string(n > 0 ? n - 1 : 0);
        case 14: return "どちらにする？\r\nselect \"はい\",*scene" + std::to_string(n) + ",\"いいえ\",*scene" + std::to_string(n);
        default: return "input $3,\"名前は？\",\"太郎\",10,0";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: make_script <megabytes> <output file> [seed]\n";
        return 1;
    }
    const auto target = static_cast<std::uint64_t>(std::strtod(argv[1], nullptr) * 1000 * 1000);
    Random random(argc == 4 ? std::strtoull(argv[3], nullptr, 10) : 20261214);
    std::string utf8 = definitionSection();
    std::string script;
    for (std::uint64_t n = 0; script.size() < target; ++n) {
        std::string chunk;
        for (int i = 0; i < 64; ++i) {
            chunk += random.next(3) == 0 ? commandLine(random, n * 64 + i) : textLine(random);
            chunk += "\r\n";
            if (random.next(20) == 0) chunk += "\r\n";
        }
        script += nscr::toShiftJis(utf8 + chunk);
        utf8.clear();
    }
    std::ofstream(argv[2], std::ios::binary) << script;
    return 0;
}
