#pragma once

#include "client/low/b.h"
