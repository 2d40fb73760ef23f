#pragma once

// Resource and control ids of the request tool, defined once in res/resource.h, which
// the resource script shares.
#include "res/resource.h"
