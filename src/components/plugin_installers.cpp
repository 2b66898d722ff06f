#include <stdexcept>

#include "components/installers.hpp"

namespace qv {

void install_qrcode(ComponentManager&) { throw std::runtime_error("qrcode: not built yet"); }
void install_mysql(ComponentManager&) { throw std::runtime_error("mysql: not built yet"); }

}  // namespace qv
