#pragma once

#include "client/low/b.h"
#include "client/high/c.h"
