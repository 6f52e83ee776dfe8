#pragma once
// The runtime's pictures, drawn in code: icon 128 (the window and the
// notification area) and the three buttons of toolbar 128.

#include <QIcon>

namespace plc::tarvo {

QIcon TarvoIcon();
QIcon StartButtonIcon();
QIcon StopButtonIcon();
QIcon AboutButtonIcon();

}  // namespace plc::tarvo
