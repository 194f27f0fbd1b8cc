#pragma once
#include "edoc_core/base.h"
