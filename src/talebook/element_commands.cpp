/*
 * Turns an element name into the enum value that the reader's end action switches on, by a linear
 * search through a small constant table. The match is exact and case-sensitive, so "IMG" gives
 * none.
 */
#include "talebook/element_commands.h"

#include <utility>

namespace talebook {

CommandElement commandElement(std::string_view name) {
    static constexpr std::pair<std::string_view, CommandElement> table[] = {
        {"tb_stopbgm", CommandElement::tbStopbgm}, {"img", CommandElement::img},
        {"fg", CommandElement::fg},               {"audio", CommandElement::audio},
        {"br", CommandElement::br},               {"tb_close", CommandElement::tbClose},
        {"tb_wait", CommandElement::tbWait},      {"video", CommandElement::video},
        {"tb_let", CommandElement::tbLet},        {"tb_trace", CommandElement::tbTrace},
        {"tb_nop", CommandElement::tbNop},        {"tb_stop_allse", CommandElement::tbStopAllse},
        {"input", CommandElement::input},         {"a", CommandElement::a},
    };
    for (const auto& [elementName, element] : table)
        if (elementName == name) return element;
    // Names that open a level of their own, such as "p", "nav" and "ruby", are not in the table
    // and end here too.
    return CommandElement::none;
}

}  // namespace talebook
