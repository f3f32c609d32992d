#pragma once
// The wall's controller is in Wall/; the main window's files still include it by this name.
#include "ViewControllers/Wall/VideoViewController.h"
