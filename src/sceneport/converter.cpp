#include "sceneport/converter.h"

#include <stdexcept>

namespace sceneport {

int convertScript(const Options&, std::string_view, std::ostream&) {
    throw std::runtime_error("forward conversion: not implemented yet");
}

}  // namespace sceneport
