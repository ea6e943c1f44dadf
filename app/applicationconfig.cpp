#include "app/applicationconfig.h"

// Constant initialisation: the defaults are in place before any code runs.
constinit ApplicationConfig g_applicationConfig{};
