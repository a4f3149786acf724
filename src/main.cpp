#include <clocale>
#include <csignal>
#include <fcntl.h>
#include <iostream>
#include <langinfo.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "command_line.h"

namespace {

// A standard stream that was closed is held by /dev/null opened the wrong way
// round: a file the run opens never takes its number (the console's output
// would land in that file), and writing to it still fails as writing to a
// closed stream does, so the failure is reported.
void holdClosedStandardStreams() {
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (::fcntl(fd, F_GETFD) != -1) continue;
        const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        if (held != fd && held >= 0) ::close(held);
    }
}

// The console speaks the user's locale: UTF-8 where its character set is
// UTF-8, Shift_JIS otherwise (the "C" locale among them).
sceneport::ConsoleEncoding consoleEncodingOfLocale() {
    if (!std::setlocale(LC_CTYPE, "")) return sceneport::ConsoleEncoding::shiftJis;
    return sceneport::consoleEncodingOf(nl_langinfo(CODESET));
}

}  // namespace

int main(int argc, char** argv) {
    holdClosedStandardStreams();
    // A reader that goes away (`sceneport -p a.txt | head`) would otherwise
    // end the program silently with the result half printed; the failed write
    // is reported instead.
    std::signal(SIGPIPE, SIG_IGN);
    std::vector<std::string> args(argv, argv + argc);
    return sceneport::runCommandLine(args, std::cout, std::cerr, sceneport::defaultConversions(), std::nullopt,
                                     consoleEncodingOfLocale());
}
