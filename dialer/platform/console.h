// The dialer's console: the runtime's text console operations.
#pragma once
#include "rt/console.h"
