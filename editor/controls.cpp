#include "editor/controls.h"
