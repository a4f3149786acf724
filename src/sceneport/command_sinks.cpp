#include "sceneport/command_sinks.h"

namespace sceneport {

void TextSink::start(talebook::Talebook settings) { writer_.writeStart(settings); }

void TextSink::add(talebook::CommandPtr command) {
    writer_.write(*command);
    if (text_.size() >= flushBytes) flush();
}

void TextSink::finish() {
    writer_.writeEnd();
    flush();
}

void TextSink::flush() {
    bytes_.write(text_);
    text_.clear();
}

}  // namespace sceneport
