#include "qtsupport/SharedPrinter.h"

#include <QPrinter>

namespace plc {

QPrinter& SharedPrinter() {
    // Made on first use and kept to the end: a printer torn down after the
    // application object may reach a print system that is already gone.
    static QPrinter* printer = new QPrinter(QPrinter::HighResolution);
    return *printer;
}

}  // namespace plc
