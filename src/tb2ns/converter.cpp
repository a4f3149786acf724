#include "tb2ns/converter.h"

#include <stdexcept>

namespace tb2ns {

int convertDocument(const sceneport::Options&, std::string_view, std::ostream&) {
    throw std::runtime_error("reverse conversion: not implemented yet");
}

}  // namespace tb2ns
