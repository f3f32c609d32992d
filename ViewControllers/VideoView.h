#pragma once
// The wall's view is in Wall/; the main window's files still include it by this name.
#include "ViewControllers/Wall/VideoView.h"
